#pragma once

// Messages between a plug-in's connection points as a host sees them: a message of the
// host's own, so that a test can send what no plug-in would (unknown ids, no attribute
// list, an integer attribute that the plug-in may take for a pointer); messages the host
// allocates for the plug-in; and stand-ins that relay messages, as hosts that keep
// component and controller apart put between them.
#include "ComObjects.h"
#include <pluginterfaces/vst/ivstattributes.h>

#include <map>
#include <string>
#include <vector>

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

class HostMessage : public HostObject<Steinberg::Vst::IMessage>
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

/** A message the host allocates for the plug-in (IHostApplication::createInstance): the
    plug-in releases it, and the last release deletes it. */
class AllocatedMessage final : public HostMessage
{
public:
    AllocatedMessage() : HostMessage (nullptr) {}
    Steinberg::uint32 PLUGIN_API release() override;
};

/** A host application that allocates messages, as hosts that relay them must. */
class MessagingHost final : public HostObject<Steinberg::Vst::IHostApplication>
{
public:
    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID cid, Steinberg::TUID interfaceId, void** obj) override;
};

/** The host's stand-in for a plug-in object's connection point: what is sent to it goes
    on to that object, and the answers are recorded. */
class RelayPoint final : public HostObject<Steinberg::Vst::IConnectionPoint>
{
public:
    explicit RelayPoint (Steinberg::Vst::IConnectionPoint& target) : peer (target) {}

    std::vector<Steinberg::tresult> answers;

    Steinberg::tresult PLUGIN_API connect (IConnectionPoint*) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API disconnect (IConnectionPoint*) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API notify (Steinberg::Vst::IMessage* message) override;

private:
    Steinberg::Vst::IConnectionPoint& peer;
};
} // namespace rawhost
