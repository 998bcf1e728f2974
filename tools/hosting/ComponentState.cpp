/*
 * Passes raw state bytes between a hosted VST3 plug-in's IComponent and memory, without JUCE's
 * host-side state wrapping. componentOf gets the IComponent from a JUCE instance through its
 * extensions visitor. setComponentState wraps the caller's bytes in a BlobStream for setState.
 * getComponentState lets getState write into an empty BlobStream and returns what was written.
 * BlobStream keeps one shared read/write position that never passes the end of its bytes.
 */
#include "ComponentState.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace kestrin::hosting
{
namespace
{
using namespace Steinberg;

// A memory stream with a size, like the streams hosts hand to setState and getState.
class BlobStream final : public IBStream, public ISizeableStream
{
public:
    BlobStream() = default;
    // MemoryBlock copies the caller's bytes, so the source buffer need not outlive the stream.
    BlobStream (const void* data, std::size_t size) : bytes (data, size) {}

    const juce::MemoryBlock& data() const { return bytes; }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, IBStream::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            *obj = static_cast<IBStream*> (this);
        else if (FUnknownPrivate::iidEqual (iid, ISizeableStream::iid))
            *obj = static_cast<ISizeableStream*> (this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }
        // A successful query hands out a new reference, so the count is raised here; the failure
        // path raises nothing.
        addRef();
        return kResultOk;
    }

    // Lives on the caller's stack; the count only has to stay balanced.
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override { return --refs; }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // The position never exceeds the size: seek refuses targets past the end, setStreamSize
        // clamps, and write grows the block. This subtraction therefore cannot wrap. Example: with
        // 10 bytes at position 6, a request for 8 gives n = 4. A read at the end gives 0 bytes and
        // still succeeds.
        const auto available = bytes.getSize() - position;
        const auto n = numBytes > 0 ? std::min (static_cast<std::size_t> (numBytes), available) : std::size_t { 0 };
        if (n > 0)
            std::memcpy (buffer, static_cast<const char*> (bytes.getData()) + position, n);
        position += n;
        if (numBytesRead != nullptr)
            *numBytesRead = static_cast<int32> (n);
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return kInvalidArgument;
        const auto n = static_cast<std::size_t> (numBytes);
        // Writing past the end grows the block first. A write in the middle overwrites in place
        // and never shrinks it.
        if (position + n > bytes.getSize())
            bytes.setSize (position + n);
        bytes.copyFrom (buffer, static_cast<int> (position), n);
        position += n;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const auto size = static_cast<int64> (bytes.getSize());
        // Example: on a 10-byte stream, kIBSeekEnd with pos -4 moves to 6. Pos 1 from the end
        // would give 11, so it is refused and the position stays where it was.
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? static_cast<int64> (position) : size;
        const auto target = base + pos;
        if (target < 0 || target > size)
            return kResultFalse;
        position = static_cast<std::size_t> (target);
        if (result != nullptr)
            *result = target;
        return kResultTrue;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos == nullptr)
            return kInvalidArgument;
        *pos = static_cast<int64> (position);
        return kResultTrue;
    }

    tresult PLUGIN_API getStreamSize (int64& size) override
    {
        size = static_cast<int64> (bytes.getSize());
        return kResultOk;
    }

    tresult PLUGIN_API setStreamSize (int64 size) override
    {
        if (size < 0)
            return kInvalidArgument;
        bytes.setSize (static_cast<std::size_t> (size));
        // Shrinking below the current position pulls the position back to the new end, so later
        // reads stay in bounds.
        position = std::min (position, bytes.getSize());
        return kResultOk;
    }

private:
    juce::MemoryBlock bytes;
    std::size_t position = 0;
    // Starts at 1 for the creator's own reference.
    std::atomic<uint32> refs { 1 };
};

Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
{
    struct Visitor final : juce::ExtensionsVisitor
    {
        Vst::IComponent* component = nullptr;
        // Only a VST3 instance calls this, so any other format leaves component null and both
        // public functions fail.
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
    } visitor;
    instance.getExtensions (visitor);
    return visitor.component;
}
} // namespace

bool setComponentState (juce::AudioPluginInstance& instance, const void* data, std::size_t size)
{
    auto* component = componentOf (instance);
    if (component == nullptr)
        return false;
    BlobStream stream (data, size);
    const auto result = component->setState (&stream);
    // Only kResultOk counts as success; kResultFalse and every error code give false.
    return result == kResultOk;
}

juce::MemoryBlock getComponentState (juce::AudioPluginInstance& instance)
{
    auto* component = componentOf (instance);
    if (component == nullptr)
        return {};
    BlobStream stream;
    // Whatever was written before a failure is dropped. An empty block therefore stands both for
    // failure and for a module that wrote nothing.
    if (component->getState (&stream) != kResultOk)
        return {};
    return stream.data();
}

} // namespace kestrin::hosting
