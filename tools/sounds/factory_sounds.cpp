// Reads the factory sound list.
#include "factory_sounds.h"

#include "host_error.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#ifndef VORNELLE_HOST_SOURCE_SOUNDS
 // Finds the sound list, parses its JSON and looks sounds up by name. loadFactorySounds chains the
 // steps: the program's own path leads to a list file, and each entry becomes a FactorySound whose
 // values are text. A list beside the installed program wins over the source tree's. Failures to
 // find, read or parse the list surface as UsageError.
 #define VORNELLE_HOST_SOURCE_SOUNDS ""
#endif

namespace vhost
{
namespace fs = std::filesystem;

namespace
{

// Numbers become text that reads back as the same double, so that a sound and the
// same value typed after --set reach the controller as the same text.
std::string valueText (const nlohmann::ordered_json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number_integer())
        return std::to_string (value.get<long long>());
    char text[32];
    // 17 significant digits identify any double: 0.5 stays "0.5", 0.1 becomes
    // "0.10000000000000001". The longest result fits the buffer.
    std::snprintf (text, sizeof (text), "%.17g", value.get<double>());
    return text;
}

// A missing key or wrong type throws a JSON exception, which readFactorySounds translates. Values
// keep their order in the file.
FactorySound readSound (const nlohmann::ordered_json& entry)
{
    FactorySound sound;
    sound.name = entry.at ("name").get<std::string>();
    sound.description = entry.at ("description").get<std::string>();
    for (const auto& [id, value] : entry.at ("values").items())
    {
        // Rejects booleans, nulls, arrays and objects before valueText, which assumes a string or
        // number.
        if (! value.is_string() && ! value.is_number())
            throw UsageError ("the value of " + id + " in " + sound.name + " is neither a number nor a name");
        sound.values.push_back ({ id, valueText (value) });
    }
    return sound;
}
} // namespace

std::vector<FactorySound> readFactorySounds (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        throw UsageError ("cannot read the factory sound list: " + path);

    std::vector<FactorySound> sounds;
    try
    {
        const auto list = nlohmann::ordered_json::parse (in);
        for (const auto& entry : list.at ("sounds"))
            sounds.push_back (readSound (entry));
    }
    catch (const nlohmann::json::exception& e)
    {
        throw UsageError ("the factory sound list " + path + " is damaged: " + e.what());
    }
    return sounds;
}

std::string findFactorySoundList (const std::string& toolPath)
{
    // With an error code, a failed lookup counts as not found instead of throwing.
    std::error_code ignored;
    // A tool at /p/bin/tool leads to /p/share once the ".." is normalised away.
    const auto installed = fs::path (toolPath).parent_path() / ".." / "share" / "vornelle-filters" / "factory.json";
    if (fs::is_regular_file (installed, ignored))
        return installed.lexically_normal().string();
    if (fs::is_regular_file (VORNELLE_HOST_SOURCE_SOUNDS, ignored))
        return VORNELLE_HOST_SOURCE_SOUNDS;
    return {};
}

std::string factorySoundList()
{
    std::error_code ignored;
    const auto self = fs::read_symlink ("/proc/self/exe", ignored);
    const auto path = findFactorySoundList (self.string());
    if (path.empty())
        throw UsageError ("no factory sound list found (it installs to <prefix>/share/vornelle-filters/factory.json)");
    return path;
}

std::vector<FactorySound> loadFactorySounds()
{
    return readFactorySounds (factorySoundList());
}

// The result refers into sounds, so that vector must outlive it unchanged. Among names equal but
// for case, the first wins.
const FactorySound& findFactorySound (const std::vector<FactorySound>& sounds, const std::string& name)
{
    for (const auto& sound : sounds)
        if (lowerCase (sound.name) == lowerCase (name))
            return sound;

    std::string known;
    for (const auto& sound : sounds)
        known += (known.empty() ? "" : ", ") + sound.name;
    throw UsageError ("unknown preset '" + name + "' (factory sounds: " + known + ")");
}
} // namespace vhost
