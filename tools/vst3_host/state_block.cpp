// Reads the plug-in block and the framework trailer of a saved component state.
#include "state_block.h"

#include "little_endian.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vhost
{
namespace
{
// Takes a saved component state apart from its end. splitState looks for the closing mark, steps
// back over the size and the private data, and keeps what lies in front as the plug-in block;
// parameterValuesInState then works on that block alone and reads the XML in it. A stream that
// does not fit the trailer layout comes back whole, with hasTrailer false.
constexpr char trailerMark[] = "JUCEPrivateData";
// Leaves out the literal's NUL: 15 bytes are compared.
constexpr size_t trailerMarkSize = sizeof (trailerMark) - 1;
constexpr std::uint32_t xmlBlockMagic = 0x21324356;

} // namespace

StateParts splitState (const std::vector<char>& stream)
{
    StateParts parts;
    parts.pluginBlock = stream;

    // Layout from the end: mark, 64-bit size of the private data, the private data, a
    // 64-bit zero, then the plug-in block in front.
    const auto size = stream.size();
    // The size test comes first, as a stream under 31 bytes would put the pointers below before
    // its start.
    if (size < trailerMarkSize + 16
        || std::memcmp (stream.data() + size - trailerMarkSize, trailerMark, trailerMarkSize) != 0)
        return parts;

    const auto privateSize = readLittleEndian (stream.data() + size - trailerMarkSize - 8, 8);
    // Compared with what is left rather than added up, so a huge stored size cannot wrap round and
    // pass.
    if (privateSize > size - trailerMarkSize - 16)
        return parts;

    // In a 100-byte stream with 20 private bytes, the private data starts at 57 and the plug-in
    // block ends at 49.
    const auto privateStart = size - trailerMarkSize - 8 - (size_t) privateSize;
    const auto blockEnd = privateStart - 8;
    parts.hasTrailer = true;
    parts.pluginBlock.assign (stream.begin(), stream.begin() + (std::ptrdiff_t) blockEnd);

    if (privateSize > 0)
    {
        const auto tree = juce::ValueTree::readFromData (stream.data() + privateStart, (size_t) privateSize);
        if (tree.hasProperty ("Bypass"))
            parts.bypass = (bool) tree.getProperty ("Bypass");
    }
    return parts;
}

bool startsWithXmlBlock (const std::vector<char>& stream)
{
    return stream.size() > 8 && readLittleEndian (stream.data(), 4) == xmlBlockMagic;
}

std::optional<std::map<std::string, std::string>> parameterValuesInState (const std::vector<char>& stream)
{
    const auto block = splitState (stream).pluginBlock;
    if (! startsWithXmlBlock (block))
        return std::nullopt;

    // Read as signed, so a length with its top bit set is refused along with zero.
    const auto declared = (std::int32_t) readLittleEndian (block.data() + 4, 4);
    if (declared <= 0)
        return std::nullopt;
    // A declared length beyond the block is cut to the bytes present, and the text ends earlier at
    // a NUL.
    const auto textSize = std::min<size_t> ((size_t) declared, block.size() - 8);
    const auto text = juce::String::fromUTF8 (block.data() + 8, (int) strnlen (block.data() + 8, textSize));

    const auto root = juce::XmlDocument::parse (text);
    if (root == nullptr)
        return std::nullopt;

    std::map<std::string, std::string> values;
    // If an id occurs twice, the later child's value wins.
    for (auto* child : root->getChildIterator())
        if (child->hasAttribute ("id"))
            values[child->getStringAttribute ("id").toStdString()] = child->getStringAttribute ("value").toStdString();
    return values;
}
} // namespace vhost
