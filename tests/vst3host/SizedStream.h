#pragma once

// A memory stream that also tells its size, as most hosts' streams do: the module then
// reads it through its sized path. Reads can come in short pieces, the size it tells can
// be wrong, and it can claim more bytes read than it handed over.
#include "ComObjects.h"

#include <cstdint>
#include <vector>

namespace rawhost
{
class SizedStream final : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    explicit SizedStream (std::vector<std::uint8_t> bytes, Steinberg::int32 maxReadChunk = 0)
        : content (std::move (bytes), maxReadChunk) {}

    MemoryStream content;
    Steinberg::int64 sizeOffset = 0;       ///< added to the true size when asked for it
    Steinberg::int32 overstateReadsBy = 0; ///< added to the count of every read that gave bytes

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override
    {
        return content.write (buffer, numBytes, numBytesWritten);
    }
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        return content.seek (pos, mode, result);
    }
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override { return content.tell (pos); }

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override;
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64) override { return Steinberg::kNotImplemented; }
};
} // namespace rawhost
