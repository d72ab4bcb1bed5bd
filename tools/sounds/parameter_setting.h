// A parameter setting as a user types it ("hp_freq=120", "type=Warps Fold") or a
// factory sound lists it: a name and a value, both still text. Plain C++, so that the
// sound list can be read where no plug-in is loaded.
#pragma once

#include "typed_text.h"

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

// The plug-in's own rules for typed text, under the names the tools use.
using vornelle::parameters::lowerCase;
using vornelle::parameters::parseNumber;
using vornelle::parameters::trimmed;
} // namespace vhost
