// What `param` found for each value it set: the text and the JSON are two printings of
// this one report (param_report.cpp).
#pragma once

#include "plugin_instance.h"

#include <ostream>
#include <string>
#include <vector>

namespace vhost
{
struct ParameterProbe
{
    ParameterEntry parameter;
    std::string requested;
    double normalized = 0, readBack = 0, plain = 0;
    std::string text, stateValue;
};

// The keys of `param --json`, as `vornelle-host --help` lists them: scripts rely on them,
// so a key changes here and in the JSON printer together.
inline constexpr const char* paramJsonKeys = R"(  changes[]         {id, idHex, title, units, requested, normalized, readBack,
                    plain (normalizedParamToPlain), text, stateValue (a
                    number; null when the state holds none)}
)";

void printParamText (const std::vector<ParameterProbe>&, std::ostream&);
void printParamJson (const std::vector<ParameterProbe>&, std::ostream&);
} // namespace vhost
