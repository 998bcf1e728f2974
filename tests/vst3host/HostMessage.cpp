/*
 * Host-side pieces for plug-in messaging. HostAttributes stores ints and UTF-16 strings by
 * attribute id. AllocatedMessage deletes itself on its last release. MessagingHost creates such
 * messages on request, and RelayPoint forwards each notification to its peer and records every
 * answer in order.
 */
#include "HostMessage.h"

#include <algorithm>
#include <iterator>

namespace rawhost
{
using namespace Steinberg;

tresult HostAttributes::setInt (AttrID id, int64 value)
{
    if (id == nullptr)
        return kInvalidArgument;
    ints[id] = value;
    return kResultOk;
}

tresult HostAttributes::getInt (AttrID id, int64& value)
{
    // A null id counts as not found, so it gets kResultFalse here rather than the kInvalidArgument
    // that setInt returns.
    const auto found = id != nullptr ? ints.find (id) : ints.end();
    if (found == ints.end())
        return kResultFalse;
    value = found->second;
    return kResultOk;
}

tresult HostAttributes::setString (AttrID id, const Vst::TChar* string)
{
    if (id == nullptr || string == nullptr)
        return kInvalidArgument;
    strings[id] = std::u16string (reinterpret_cast<const char16_t*> (string));
    return kResultOk;
}

tresult HostAttributes::getString (AttrID id, Vst::TChar* string, uint32 sizeInBytes)
{
    const auto found = id != nullptr ? strings.find (id) : strings.end();
    // The capacity is counted in TChars, with one kept for the terminator. A 10-byte buffer holds
    // 5 TChars, so at most 4 are copied before the 0. Longer strings are cut short and the call
    // still returns kResultOk.
    const auto capacity = sizeInBytes / sizeof (Vst::TChar);
    if (found == strings.end() || string == nullptr || capacity == 0)
        return kResultFalse;
    const auto count = std::min<std::size_t> (found->second.size(), capacity - 1);
    std::copy_n (found->second.begin(), count, reinterpret_cast<char16_t*> (string));
    string[count] = 0;
    return kResultOk;
}

void HostMessage::setMessageID (FIDString newId)
{
    hasId = newId != nullptr;
    // A null id is kept as empty with hasId false, so an empty id can be told apart from no id.
    id = hasId ? newId : "";
}

uint32 AllocatedMessage::release()
{
    const auto left = HostMessage::release();
    // The object deletes itself only when the count the base class returns reaches zero.
    if (left == 0)
        delete this;
    return left;
}

tresult MessagingHost::getName (Vst::String128 name)
{
    const char text[] = "Kestrin raw host";
    std::copy (std::begin (text), std::end (text), name);
    return kResultOk;
}

tresult MessagingHost::createInstance (TUID cid, TUID interfaceId, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    // *obj is nulled first, so every refusal leaves it null. Only IMessage is made, and both ids
    // must name it.
    if (! FUnknownPrivate::iidEqual (cid, Vst::IMessage::iid) || ! FUnknownPrivate::iidEqual (interfaceId, Vst::IMessage::iid))
        return kNoInterface;
    *obj = static_cast<Vst::IMessage*> (new AllocatedMessage());
    return kResultOk;
}

tresult RelayPoint::notify (Vst::IMessage* message)
{
    const auto answer = peer.notify (message);
    // Answers are appended in call order, so a test can check each notify's result afterwards.
    answers.push_back (answer);
    return answer;
}
} // namespace rawhost
