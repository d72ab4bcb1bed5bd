// Settings as text, before any plug-in is asked what they mean.
#include "parameter_setting.h"

#include "host_error.h"

namespace vhost
{
// Splits typed text into a trimmed name and value, leaving their meaning unchecked.
ParameterSetting parseSetting (const std::string& assignment)
{
    // Only the first '=' splits, so "a=b=c" gives name "a" and value "b=c".
    const auto equals = assignment.find ('=');
    if (equals == std::string::npos)
        throw UsageError ("expected ID=VALUE, got '" + assignment + "'");
    ParameterSetting setting { trimmed (assignment.substr (0, equals)), trimmed (assignment.substr (equals + 1)) };
    if (setting.name.empty())
        throw UsageError ("no parameter name in '" + assignment + "'");
    if (setting.value.empty())
        throw UsageError ("no value for " + setting.name + " in '" + assignment + "'");
    return setting;
}
} // namespace vhost
