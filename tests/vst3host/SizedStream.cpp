/*
 * Passes reads, writes, seeks and tells to the wrapped MemoryStream and distorts only what it
 * reports: the size getStreamSize tells and the count a read returns. queryInterface hands out
 * IBStream or ISizeableStream without counting references.
 */
#include "SizedStream.h"

namespace rawhost
{
using namespace Steinberg;

tresult PLUGIN_API SizedStream::queryInterface (const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IBStream::iid))
        *obj = static_cast<IBStream*> (this);
    else if (FUnknownPrivate::iidEqual (iid, ISizeableStream::iid))
        *obj = static_cast<ISizeableStream*> (this);
    else
    {
        *obj = nullptr;
        return kNoInterface;
    }
    return kResultOk;
}

tresult PLUGIN_API SizedStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    int32 count = 0;
    const auto result = content.read (buffer, numBytes, &count);
    if (numBytesRead != nullptr)
        *numBytesRead = count > 0 ? count + overstateReadsBy : count;
    return result;
}

tresult PLUGIN_API SizedStream::getStreamSize (int64& size)
{
    // sizeOffset may be negative, making the told size smaller than the content.
    size = static_cast<int64> (content.bytes.size()) + sizeOffset;
    return kResultOk;
}
} // namespace rawhost
