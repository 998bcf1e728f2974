/*
 * Host-side COM objects for driving a VST3 module directly. HostApplication gives the host name
 * and creates nothing. ComponentHandler records edits, restart flags and program-list changes in
 * order, for later inspection. MemoryStream is a seekable byte buffer whose reads can be capped
 * per call, to test chunked reading. ParameterChanges holds one ParameterQueue per id, and each
 * queue appends points unsorted. toAscii narrows TChar strings for messages.
 */
#include "ComObjects.h"

#include <algorithm>
#include <cstring>

namespace rawhost
{
using namespace Steinberg;

tresult PLUGIN_API HostApplication::getName (Vst::String128 name)
{
    const char* text = "Kestrin raw host";
    std::size_t i = 0;
    // At most 127 characters are copied, leaving room for the terminator in the 128-element
    // String128.
    for (; text[i] != 0 && i < 127; ++i)
        name[i] = static_cast<Vst::TChar> (text[i]);
    name[i] = 0;
    return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance (TUID, TUID, void** obj)
{
    *obj = nullptr;
    return kNotImplemented;
}

tresult PLUGIN_API ComponentHandler::performEdit (Vst::ParamID id, Vst::ParamValue value)
{
    edits.push_back ({ id, value });
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent (int32 flags)
{
    restarts.push_back (flags);
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::queryInterface (const TUID wanted, void** obj)
{
    // Only IUnitHandler is answered here. It is addRef'd as COM requires for any returned
    // interface, and other ids go to HostObject.
    if (FUnknownPrivate::iidEqual (wanted, Vst::IUnitHandler::iid))
    {
        addRef();
        *obj = static_cast<Vst::IUnitHandler*> (this);
        return kResultOk;
    }
    return HostObject::queryInterface (wanted, obj);
}

tresult PLUGIN_API ComponentHandler::notifyProgramListChange (Vst::ProgramListID listId, int32 program)
{
    programListChanges.push_back ({ listId, program });
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    // A negative count, or a null buffer with a nonzero count, is rejected.
    if (numBytes < 0 || (numBytes > 0 && buffer == nullptr))
        return kInvalidArgument;

    auto count = static_cast<int64> (numBytes);
    if (maxReadChunk > 0)
        count = std::min<int64> (count, maxReadChunk);
    // Seek may place position past the end. The max keeps count at 0 there. For example, 5 bytes,
    // chunk 2, position 4 and a request of 8 gives min(8, 2) = 2, then min(2, 1) = 1.
    count = std::max<int64> (0, std::min<int64> (count, static_cast<int64> (bytes.size()) - position));

    if (count > 0)
        std::memcpy (buffer, bytes.data() + position, static_cast<std::size_t> (count));
    position += count;

    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<int32> (count);
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0 || (numBytes > 0 && buffer == nullptr))
        return kInvalidArgument;

    const auto end = static_cast<std::size_t> (position) + static_cast<std::size_t> (numBytes);
    // Writing past the end grows the buffer, and the resize zero-fills any gap left by an earlier
    // seek.
    if (end > bytes.size())
        bytes.resize (end);
    if (numBytes > 0)
        std::memcpy (bytes.data() + position, buffer, static_cast<std::size_t> (numBytes));
    position = static_cast<int64> (end);

    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek (int64 pos, int32 mode, int64* result)
{
    // Any mode other than set or current counts from the end. A negative target is rejected and
    // leaves position unchanged.
    const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : static_cast<int64> (bytes.size());
    const auto target = base + pos;
    if (target < 0)
        return kInvalidArgument;

    position = target;
    if (result != nullptr)
        *result = position;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = position;
    return kResultOk;
}

tresult PLUGIN_API ParameterQueue::getPoint (int32 index, int32& offset, Vst::ParamValue& value)
{
    if (index < 0 || index >= getPointCount())
        return kResultFalse;
    offset = points[static_cast<std::size_t> (index)].offset;
    value = points[static_cast<std::size_t> (index)].value;
    return kResultOk;
}

tresult PLUGIN_API ParameterQueue::addPoint (int32 offset, Vst::ParamValue value, int32& index)
{
    // Points are appended without sorting or merging, and index is the new point's position.
    index = getPointCount();
    points.push_back ({ offset, value });
    return kResultOk;
}

void ParameterChanges::add (Vst::ParamID id, int32 offset, Vst::ParamValue value)
{
    int32 index = 0;
    int32 pointIndex = 0;
    addParameterData (id, index)->addPoint (offset, value, pointIndex);
}

// Returns the newest point of the first queue with this id that has points, or nullptr when there
// is none.
const ParameterQueue::Point* ParameterChanges::last (Vst::ParamID id) const
{
    for (auto& queue : queues)
        if (queue.id == id && ! queue.points.empty())
            return &queue.points.back();
    return nullptr;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    if (index < 0 || index >= getParameterCount())
        return nullptr;
    return &queues[static_cast<std::size_t> (index)];
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    // An existing queue for the id is reused, so each id has at most one queue.
    for (std::size_t i = 0; i < queues.size(); ++i)
    {
        if (queues[i].id == id)
        {
            index = static_cast<int32> (i);
            return &queues[i];
        }
    }

    index = getParameterCount();
    queues.emplace_back (id);
    return &queues.back();
}

std::string toAscii (const Vst::TChar* text)
{
    std::string result;
    // Characters outside ASCII become '?', and a null pointer gives an empty string.
    for (; text != nullptr && *text != 0; ++text)
        result += *text < 128 ? static_cast<char> (*text) : '?';
    return result;
}
} // namespace rawhost
