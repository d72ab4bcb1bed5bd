// How both fuzz targets read their input, so that one seed corpus means the same to
// each: an input whose first byte is odd is XML text, wrapped here in the header the
// processor writes (magic, little-endian length, text, NUL), so that the fuzzer spends
// its time in the tree and value handling rather than on the magic number; any other
// input is the state's bytes as they stand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<char> stateBytesFromFuzzInput (const std::uint8_t* data, size_t size)
{
    if (size == 0 || (data[0] & 1) == 0)
        return { data, data + size };

    std::vector<char> block { '\x56', '\x43', '\x32', '\x21' };
    const auto textLength = (std::uint32_t) (size - 1);
    for (int shift = 0; shift < 32; shift += 8)
        block.push_back ((char) ((textLength >> shift) & 0xff));
    block.insert (block.end(), data + 1, data + size);
    block.push_back ('\0');
    return block;
}
