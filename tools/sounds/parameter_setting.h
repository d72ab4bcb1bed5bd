// A parameter setting as a user types it ("hp_freq=120", "type=Warps Fold") or a
// factory sound lists it: a name and a value, both still text. Plain C++, so that the
// sound list can be read where no plug-in is loaded.
#pragma once

#include <optional>
#include <string>

namespace vhost
{
struct ParameterSetting
{
    std::string name;    // string ID, title, "Bypass"/"byps" or a VST3 ID number
    std::string value;   // in the parameter's units, a choice name or index, or on/off
};

// "ID=VALUE"; throws UsageError without '=' or with an empty side.
ParameterSetting parseSetting (const std::string& assignment);

// ASCII lower case, for names the user may type in any case.
std::string lowerCase (std::string text);

// Without the spaces and tabs around it.
std::string trimmed (const std::string& text);

// Strict number parsing: the whole text, finite. Empty optional otherwise.
std::optional<double> parseNumber (const std::string& text);
} // namespace vhost
