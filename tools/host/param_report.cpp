// The two printings of `param`'s report: a line per value for people, JSON for scripts
// (its keys are listed beside the report, in param_report.h).
#include "param_report.h"

#include "json_output.h"
#include "vst3_strings.h"

#include <cstdio>

namespace vhost
{
// Prints one line per probe. The widths pad short fields but do not cut long ones, so a title over
// ten characters shifts its line to the right. Numbers carry eight significant digits: a third
// shows as 0.33333333. Units stand after the closing quote of the text, with their leading space
// left out when there are none.
void printParamText (const std::vector<ParameterProbe>& probes, std::ostream& out)
{
    for (const auto& p : probes)
    {
        char line[512];
        std::snprintf (line, sizeof (line), "%-10s %-10s normalized %-10.8g read back %-10.8g vst3-plain %-10.8g text \"%s\"%s%s  state value %s\n",
                       p.parameter.title.c_str(), hexWord (p.parameter.id).c_str(), p.normalized, p.readBack, p.plain,
                       p.text.c_str(), p.parameter.units.empty() ? "" : " ", p.parameter.units.c_str(),
                       p.stateValue.empty() ? "(none)" : p.stateValue.c_str());
        out << line;
    }
}

void printParamJson (const std::vector<ParameterProbe>& probes, std::ostream& out)
{
    // Starts as an array, so that an empty list of probes would print as [] and not null.
    // "requested" stays a string exactly as typed, while a state value of "80" becomes the number
    // 80 and an empty one null.
    auto changes = Json::array();
    for (const auto& p : probes)
        changes.push_back ({ { "id", p.parameter.id },
                             { "idHex", hexWord (p.parameter.id) },
                             { "title", p.parameter.title },
                             { "units", p.parameter.units },
                             { "requested", p.requested },
                             { "normalized", p.normalized },
                             { "readBack", p.readBack },
                             { "plain", p.plain },
                             { "text", p.text },
                             { "stateValue", numberOrText (p.stateValue) } });
    printJson ({ { "changes", changes } }, out);
}
} // namespace vhost
