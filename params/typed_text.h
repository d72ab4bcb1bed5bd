// Text as people type it for a setting: names in any case, spaces around words and
// numbers, and only whole, finite numbers taken as numbers.
#pragma once

#include <optional>
#include <string>

namespace vornelle::parameters
{
// ASCII lower case, for names the user may type in any case.
std::string lowerCase (std::string text);

// Without the spaces and tabs around it.
std::string trimmed (const std::string& text);

// The whole text (spaces around it apart) as a finite number; nothing otherwise.
std::optional<double> parseNumber (const std::string& text);
} // namespace vornelle::parameters
