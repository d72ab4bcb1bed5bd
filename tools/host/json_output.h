// The JSON the tool prints: keys in the order they were added, two-space indent, and
// text that is not valid UTF-8 (a plug-in's names) repaired rather than refused.
#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

namespace vhost
{
using Json = nlohmann::ordered_json;

// A value kept as text (a state attribute, a setting as typed): a JSON number when the
// whole text is a finite number, null when empty, the text otherwise ("Warps Fold").
inline Json numberOrText (const std::string& text)
{
    if (text.empty())
        return nullptr;
    char* end = nullptr;
    const auto number = std::strtod (text.c_str(), &end);
    if (*end != '\0' || ! std::isfinite (number) || std::isspace ((unsigned char) text.front()))
        return text;
    if (! (number - std::floor (number) > 0.0) && std::abs (number) < 1.0e15)
        return (long long) number;   // 80, not 80.0
    return number;
}

inline void printJson (const Json& json, std::ostream& out)
{
    out << json.dump (2, ' ', false, Json::error_handler_t::replace) << '\n';
}
} // namespace vhost
