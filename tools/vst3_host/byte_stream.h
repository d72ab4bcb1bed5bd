// A growable in-memory IBStream that also tells its size (ISizeableStream), as a host's
// project storage does; plug-ins read and write their state through it.
#pragma once

#include "pluginterfaces/base/ibstream.h"

#include <atomic>
#include <vector>

namespace vhost
{
class ByteStream final : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    ByteStream() = default;
    explicit ByteStream (std::vector<char> initialBytes) : bytes (std::move (initialBytes)) {}

    const std::vector<char>& data() const noexcept { return bytes; }
    void rewind() noexcept { cursor = 0; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override;
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    // Lives on the caller's stack for the length of one call; plug-ins may take references
    // during that call only.
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

private:
    std::vector<char> bytes;
    Steinberg::int64 cursor = 0;
    std::atomic<Steinberg::uint32> references { 1 };
};
} // namespace vhost
