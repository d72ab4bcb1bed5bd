// Numbers stored least significant byte first, as JUCE's state trailer and the VST3
// preset container keep them, whatever the machine's own byte order.
#pragma once

#include <cstdint>
#include <vector>

namespace vhost
{
inline std::uint64_t readLittleEndian (const char* bytes, int size)
{
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | (unsigned char) bytes[i];
    return value;
}

inline void writeLittleEndian (char* bytes, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[i] = (char) ((value >> (8 * i)) & 0xff);
}

inline void appendLittleEndian (std::vector<char>& out, std::uint64_t value, int size)
{
    out.resize (out.size() + (size_t) size);
    writeLittleEndian (out.data() + out.size() - (size_t) size, value, size);
}
} // namespace vhost
