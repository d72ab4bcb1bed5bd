// The .vstpreset container VST3 hosts read and write: a 48-byte header ('VST3', format
// version 1, the component's class ID as 32 hex characters, the offset of the chunk
// list), the chunks, then the list ('List', a count, and per chunk a four-character ID,
// a 64-bit offset and a 64-bit size). All numbers are little-endian. Chunks: 'Comp',
// 'Cont' and 'Info'; others are skipped.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vhost
{
struct PresetFile
{
    std::string classId;                               // 32 hex digits, as ClassInfo::cidHex
    std::vector<char> componentState;                  // 'Comp': IComponent::getState
    std::optional<std::vector<char>> controllerState;  // 'Cont': IEditController::getState
    std::optional<std::string> metaInfo;               // 'Info': the meta-information XML
};

std::vector<char> encodePresetFile (const PresetFile&);

// The 'Info' chunk hosts read for their preset browsers: the preset's name, the plug-in's
// name and its category (its class's sub-categories, "Fx"), in the SDK's MetaInfo XML.
std::string presetMetaInfo (const std::string& presetName, const std::string& pluginName, const std::string& category);

// Throws UsageError with one line naming `path` when the bytes are not a complete
// preset file: wrong header, a chunk list or chunk outside the file, no 'Comp' chunk.
PresetFile decodePresetFile (const std::vector<char>& bytes, const std::string& path);

bool looksLikePresetFile (const std::string& nameOrPath);   // ends in .vstpreset
} // namespace vhost
