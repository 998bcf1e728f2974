#pragma once

// What the entry-point tables share: the interfaces of an instance by name, and the
// indices a hostile host tries around a count the module announced.
#include "RawHost.h"

#include <climits>
#include <stdexcept>
#include <string>

namespace rawhost
{
/** The object's interface; the object keeps its own reference, so none is held here. */
template <typename Interface>
Interface& as (Steinberg::FUnknown& object)
{
    void* result = nullptr;
    if (object.queryInterface (Interface::iid, &result) != Steinberg::kResultOk || result == nullptr)
        throw std::runtime_error ("the object lacks an interface the module announces");
    auto* found = static_cast<Interface*> (result);
    found->release();
    return *found;
}

/** Where an index lies relative to the count the module announced: never inside. */
enum class Beyond { minusOne, count, countPlusOne, intMax, intMin };

inline Steinberg::int32 indexBeyond (Beyond where, Steinberg::int32 count)
{
    switch (where)
    {
        case Beyond::minusOne:     return -1;
        case Beyond::count:        return count;
        case Beyond::countPlusOne: return count + 1;
        case Beyond::intMax:       return INT_MAX;
        case Beyond::intMin:       return INT_MIN;
    }
    return -1;
}

inline std::string nameOf (Beyond where)
{
    switch (where)
    {
        case Beyond::minusOne:     return "MinusOne";
        case Beyond::count:        return "Count";
        case Beyond::countPlusOne: return "CountPlusOne";
        case Beyond::intMax:       return "IntMax";
        case Beyond::intMin:       return "IntMin";
    }
    return "Unknown";
}

constexpr Beyond everyBeyond[] = { Beyond::minusOne, Beyond::count, Beyond::countPlusOne, Beyond::intMax, Beyond::intMin };

/** A call the module must refuse: anything but kResultOk (which is kResultTrue). */
inline bool refused (Steinberg::tresult result) { return result != Steinberg::kResultOk; }
} // namespace rawhost
