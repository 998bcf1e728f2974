#pragma once

// A message a host hands to a plug-in's connection point: its own, not one the
// plug-in allocated, so that a test can send what no plug-in would (unknown ids,
// no attribute list, an integer attribute that the plug-in may take for a pointer).
#include "ComObjects.h"
#include <pluginterfaces/vst/ivstattributes.h>

#include <map>
#include <string>

namespace rawhost
{
/** Integer and string attributes; everything else is absent. */
class HostAttributes final : public HostObject<Steinberg::Vst::IAttributeList>
{
public:
    std::map<std::string, Steinberg::int64> ints;
    std::map<std::string, std::u16string> strings;

    Steinberg::tresult PLUGIN_API setInt (AttrID id, Steinberg::int64 value) override;
    Steinberg::tresult PLUGIN_API getInt (AttrID id, Steinberg::int64& value) override;
    Steinberg::tresult PLUGIN_API setFloat (AttrID, double) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API getFloat (AttrID, double&) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API setString (AttrID id, const Steinberg::Vst::TChar* string) override;
    Steinberg::tresult PLUGIN_API getString (AttrID id, Steinberg::Vst::TChar* string, Steinberg::uint32 sizeInBytes) override;
    Steinberg::tresult PLUGIN_API setBinary (AttrID, const void*, Steinberg::uint32) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API getBinary (AttrID, const void*&, Steinberg::uint32&) override { return Steinberg::kResultFalse; }
};

class HostMessage final : public HostObject<Steinberg::Vst::IMessage>
{
public:
    explicit HostMessage (const char* messageId, bool withAttributes = true)
        : id (messageId != nullptr ? messageId : ""), hasId (messageId != nullptr), hasAttributes (withAttributes) {}

    HostAttributes attributes;

    Steinberg::FIDString PLUGIN_API getMessageID() override { return hasId ? id.c_str() : nullptr; }
    void PLUGIN_API setMessageID (Steinberg::FIDString newId) override;
    Steinberg::Vst::IAttributeList* PLUGIN_API getAttributes() override { return hasAttributes ? &attributes : nullptr; }

private:
    std::string id;
    bool hasId;
    bool hasAttributes;
};
} // namespace rawhost
