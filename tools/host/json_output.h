// The JSON the tool prints: keys in the order they were added, two-space indent, and
// text that is not valid UTF-8 (a plug-in's names) repaired rather than refused.
#pragma once

#include <nlohmann/json.hpp>

#include <ostream>

namespace vhost
{
using Json = nlohmann::ordered_json;

inline void printJson (const Json& json, std::ostream& out)
{
    out << json.dump (2, ' ', false, Json::error_handler_t::replace) << '\n';
}
} // namespace vhost
