/*
 * Tidies typed text for comparing names and reading numbers.
 */
#include "typed_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace vornelle::parameters
{
std::string lowerCase (std::string text)
{
    // Taken as unsigned char because std::tolower is undefined for the negative values a plain
    // char may hold.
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

std::optional<double> parseNumber (const std::string& text)
{
    const auto t = trimmed (text);
    if (t.empty())
        return std::nullopt;
    char* end = nullptr;
    const auto value = std::strtod (t.c_str(), &end);
    // "12 Hz" fails here because strtod stops before "Hz"; "inf" and "1e999" are consumed whole
    // but are not finite.
    if (*end != '\0' || ! std::isfinite (value))
        return std::nullopt;
    return value;
}
} // namespace vornelle::parameters
