// Writes and reads the .vstpreset container.
#include "preset_file.h"

#include "file_names.h"
#include "host_error.h"
#include "little_endian.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace vhost
{
namespace
{
// Encoding gathers the chunks as pointers, sums their sizes to learn where the list will start,
// and then appends header, data and list in a single pass. Decoding goes the other way and checks
// each offset and size against the bytes at hand before reading through it. A malformed file
// raises UsageError, since it came from the user, while a class ID of the wrong length on the
// writing side raises HostError. The XML helper makes text that a caller can store as metaInfo.
constexpr size_t classIdSize = 32;
// Magic, version, class ID and list offset: 4 + 4 + 32 + 8 = 48, which is also where the first
// chunk begins.
constexpr size_t headerSize = 4 + 4 + classIdSize + 8;
constexpr size_t listEntrySize = 4 + 8 + 8;
constexpr std::int32_t formatVersion = 1;

void putBytes (std::vector<char>& out, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    out.insert (out.end(), bytes, bytes + size);
}

std::uint64_t getLittleEndian (const std::vector<char>& in, size_t at, int size)
{
    // Nothing is checked here, so callers must first make sure that at + size lies within the
    // vector.
    return readLittleEndian (in.data() + at, size);
}

struct Chunk
{
    // Four characters without a terminating zero, so this has to be written by length and not used
    // as a C string.
    char id[4];
    // Borrowed, so the vector must stay alive and unchanged until encoding is done.
    const std::vector<char>* data;
};
} // namespace

std::vector<char> encodePresetFile (const PresetFile& preset)
{
    // The field has a fixed width; any other length would shift everything behind it and make the
    // offsets wrong.
    if (preset.classId.size() != classIdSize)
        throw HostError ("internal: a class ID has 32 hex digits, got '" + preset.classId + "'");

    std::vector<Chunk> chunks { { { 'C', 'o', 'm', 'p' }, &preset.componentState } };
    if (preset.controllerState)
        chunks.push_back ({ { 'C', 'o', 'n', 't' }, &*preset.controllerState });
    // Declared outside the if because the chunk keeps a pointer to it that is used further down.
    std::vector<char> metaInfo;
    if (preset.metaInfo)
    {
        metaInfo.assign (preset.metaInfo->begin(), preset.metaInfo->end());
        chunks.push_back ({ { 'I', 'n', 'f', 'o' }, &metaInfo });
    }

    std::vector<char> out;
    putBytes (out, "VST3", 4);
    appendLittleEndian (out, (std::uint32_t) formatVersion, 4);
    putBytes (out, preset.classId.data(), classIdSize);
    // The list comes after all the data, so its position follows from the sizes: chunks of 100 and
    // 20 bytes put it at 48 + 100 + 20 = 168.
    size_t listOffset = headerSize;
    for (const auto& chunk : chunks)
        listOffset += chunk.data->size();
    appendLittleEndian (out, listOffset, 8);

    std::vector<std::uint64_t> offsets;
    for (const auto& chunk : chunks)
    {
        // The current length is the chunk's absolute position in the file, 48 for the first one.
        offsets.push_back (out.size());
        putBytes (out, chunk.data->data(), chunk.data->size());
    }

    putBytes (out, "List", 4);
    appendLittleEndian (out, chunks.size(), 4);
    for (size_t i = 0; i < chunks.size(); ++i)
    {
        putBytes (out, chunks[i].id, 4);
        appendLittleEndian (out, offsets[i], 8);
        appendLittleEndian (out, chunks[i].data->size(), 8);
    }
    return out;
}

PresetFile decodePresetFile (const std::vector<char>& bytes, const std::string& path)
{
    const auto damaged = [&path] (const std::string& what) { return UsageError ("damaged preset file " + path + ": " + what); };

    // The size test comes first, so memcmp and the header reads below stay inside the data.
    if (bytes.size() < headerSize || std::memcmp (bytes.data(), "VST3", 4) != 0)
        throw UsageError ("not a VST3 preset file (no 'VST3' header): " + path);
    if ((std::int32_t) getLittleEndian (bytes, 4, 4) != formatVersion)
        throw damaged ("format version " + std::to_string ((std::int32_t) getLittleEndian (bytes, 4, 4)) + ", not 1");

    PresetFile preset;
    preset.classId.assign (bytes.data() + 8, classIdSize);
    // The lambda takes unsigned char because isxdigit is undefined for negative values, which
    // bytes above 127 can be as plain char.
    if (! std::all_of (preset.classId.begin(), preset.classId.end(), [] (unsigned char c) { return std::isxdigit (c); }))
        throw damaged ("the class ID is not 32 hex digits");
    // Gives the ID one spelling, since loadPresetFile compares it as text.
    std::transform (preset.classId.begin(), preset.classId.end(), preset.classId.begin(),
                    [] (unsigned char c) { return (char) std::toupper (c); });

    const auto listOffset = getLittleEndian (bytes, 8 + classIdSize, 8);
    // The order keeps the unsigned subtraction from wrapping: it runs only once listOffset is
    // known not to exceed the size. The 8 bytes are the list's tag and count.
    if (listOffset < headerSize || listOffset > bytes.size() || bytes.size() - listOffset < 8)
        throw damaged ("the chunk list lies outside the file");
    if (std::memcmp (bytes.data() + listOffset, "List", 4) != 0)
        throw damaged ("no chunk list where the header says");

    const auto count = getLittleEndian (bytes, listOffset + 4, 4);
    // Dividing the remaining room avoids multiplying an unchecked count. With 50 bytes left after
    // the tag and count, 50 / 20 allows at most 2 entries.
    if (count > (bytes.size() - listOffset - 8) / listEntrySize)
        throw damaged ("the chunk list is cut short");

    bool haveComponent = false;
    for (std::uint64_t i = 0; i < count; ++i)
    {
        const auto entry = listOffset + 8 + i * listEntrySize;
        const auto offset = getLittleEndian (bytes, entry + 4, 8);
        const auto size = getLittleEndian (bytes, entry + 12, 8);
        const std::string id (bytes.data() + entry, 4);
        // A chunk must end at or before the list, and subtracting avoids the overflow that offset
        // + size could have. With the list at 168, offset 148 with size 20 passes and size 21 does
        // not.
        if (offset > listOffset || size > listOffset - offset)
            throw damaged ("chunk '" + id + "' lies outside the file's data");

        std::vector<char> data (bytes.begin() + (std::ptrdiff_t) offset, bytes.begin() + (std::ptrdiff_t) (offset + size));
        // A repeated ID replaces the data read earlier.
        if (id == "Comp")
        {
            preset.componentState = std::move (data);
            haveComponent = true;
        }
        else if (id == "Cont")
        {
            preset.controllerState = std::move (data);
        }
        else if (id == "Info")
        {
            preset.metaInfo = std::string (data.begin(), data.end());
        }
    }
    // Tracks presence and not content, so a Comp chunk of zero bytes is accepted at this point.
    if (! haveComponent)
        throw damaged ("no component state ('Comp' chunk)");
    return preset;
}

namespace
{
std::string escapedForXml (const std::string& text)
{
    std::string escaped;
    for (const auto c : text)
    {
        // Each source character is looked at once and the replacements go to a new string, so the
        // ampersand of an inserted entity is not escaped again.
        switch (c)
        {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            default: escaped += c; break;
        }
    }
    return escaped;
}
} // namespace

std::string presetMetaInfo (const std::string& presetName, const std::string& pluginName, const std::string& category)
{
    const auto attribute = [] (const char* id, const std::string& value)
    {
        // The value is escaped because it can be any name; the id goes in as it is, since the
        // calls below pass plain literals.
        return "\t<Attribute id=\"" + std::string (id) + "\" value=\"" + escapedForXml (value)
               + "\" type=\"string\" flags=\"writeProtected\"/>\n";
    };
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MetaInfo>\n" + attribute ("MediaType", "VstPreset")
           + attribute ("PlugInName", pluginName) + attribute ("PlugInCategory", category) + attribute ("Name", presetName)
           + "</MetaInfo>\n";
}

bool looksLikePresetFile (const std::string& nameOrPath)
{
    return hasExtension (nameOrPath, ".vstpreset");
}
} // namespace vhost
