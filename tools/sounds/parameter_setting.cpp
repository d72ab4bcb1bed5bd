// Settings as text, before any plug-in is asked what they mean.
#include "parameter_setting.h"

#include "host_error.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace vhost
{
std::string lowerCase (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return text;
}

std::string trimmed (const std::string& text)
{
    const auto first = text.find_first_not_of (" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of (" \t");
    return text.substr (first, last - first + 1);
}

ParameterSetting parseSetting (const std::string& assignment)
{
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

std::optional<double> parseNumber (const std::string& text)
{
    const auto t = trimmed (text);
    if (t.empty())
        return std::nullopt;
    char* end = nullptr;
    const auto value = std::strtod (t.c_str(), &end);
    if (*end != '\0' || ! std::isfinite (value))
        return std::nullopt;
    return value;
}
} // namespace vhost
