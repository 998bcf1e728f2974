#pragma once

// Getting and letting go of the module's objects through their interfaces, for every
// part of the raw host that does it by hand.
#include "SdkHeaders.h"

namespace rawhost
{
/** A new object of class `cid` from the factory, as `Interface`; nullptr when refused. */
template <typename Interface>
Interface* create (Steinberg::IPluginFactory& factory, const Steinberg::TUID cid)
{
    void* object = nullptr;
    if (factory.createInstance (cid, Interface::iid, &object) != Steinberg::kResultOk)
        return nullptr;
    return static_cast<Interface*> (object);
}

/** `object` as `Interface` (a reference of its own); nullptr when it has none. */
template <typename Interface>
Interface* queryFrom (Steinberg::FUnknown* object)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, &result) != Steinberg::kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

template <typename Interface>
void releaseAndClear (Interface*& object)
{
    if (object != nullptr)
        object->release();
    object = nullptr;
}
} // namespace rawhost
