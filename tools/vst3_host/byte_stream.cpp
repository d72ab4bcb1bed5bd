// A growable in-memory IBStream with ISizeableStream.
#include "byte_stream.h"

#include <algorithm>
#include <cstring>

namespace vhost
{
using namespace Steinberg;

// Keeps the stream as a byte vector plus one cursor that reads and writes share and advance. The
// cursor is never negative but may lie past the end: reading there succeeds with zero bytes, and
// writing there fills the gap with zeros. Byte counts are reported only through non-null pointers.
tresult PLUGIN_API ByteStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return kInvalidArgument;

    const auto available = std::max<int64> (0, (int64) bytes.size() - cursor);
    const auto count = (int32) std::min<int64> (numBytes, available);
    if (count > 0)
        std::memcpy (buffer, bytes.data() + cursor, (size_t) count);
    cursor += count;

    if (numBytesRead != nullptr)
        *numBytesRead = count;
    return kResultTrue;
}

tresult PLUGIN_API ByteStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return kInvalidArgument;

    // Overwrites in place and grows only past the current end. Even an empty write extends the
    // stream if the cursor lies beyond it.
    const auto end = (size_t) cursor + (size_t) numBytes;
    if (end > bytes.size())
        bytes.resize (end);
    if (numBytes > 0)
        std::memcpy (bytes.data() + cursor, buffer, (size_t) numBytes);
    cursor = (int64) end;

    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultTrue;
}

tresult PLUGIN_API ByteStream::seek (int64 pos, int32 mode, int64* result)
{
    int64 target = 0;
    switch (mode)
    {
        case kIBSeekSet: target = pos; break;
        case kIBSeekCur: target = cursor + pos; break;
        case kIBSeekEnd: target = (int64) bytes.size() + pos; break;
        default: return kInvalidArgument;
    }
    // Refused before the cursor changes, so a failed seek leaves the position alone. There is no
    // upper limit.
    if (target < 0)
        return kResultFalse;

    cursor = target;
    if (result != nullptr)
        *result = cursor;
    return kResultTrue;
}

tresult PLUGIN_API ByteStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = cursor;
    return kResultTrue;
}

tresult PLUGIN_API ByteStream::getStreamSize (int64& size)
{
    size = (int64) bytes.size();
    return kResultTrue;
}

tresult PLUGIN_API ByteStream::setStreamSize (int64 size)
{
    if (size < 0)
        return kInvalidArgument;
    bytes.resize ((size_t) size);
    // Shrinking pulls the cursor back to the new end; growing leaves it.
    cursor = std::min<int64> (cursor, size);
    return kResultTrue;
}

tresult PLUGIN_API ByteStream::queryInterface (const TUID queriedIid, void** obj)
{
    // Both interfaces derive from FUnknown, so the cast goes through IBStream to name one base
    // unambiguously.
    QUERY_INTERFACE (queriedIid, obj, FUnknown::iid, IBStream)
    QUERY_INTERFACE (queriedIid, obj, IBStream::iid, IBStream)
    QUERY_INTERFACE (queriedIid, obj, ISizeableStream::iid, ISizeableStream)
    *obj = nullptr;
    return kNoInterface;
}
} // namespace vhost
