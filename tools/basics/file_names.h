// File names as users type them: extensions compared without regard to case.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace vhost
{
// Whether the name ends in this extension (".wav" matches "Take.WAV").
inline bool hasExtension (const std::string& name, const std::string& extension)
{
    if (name.size() < extension.size())
        return false;
    return std::equal (extension.begin(), extension.end(), name.end() - (std::ptrdiff_t) extension.size(),
                       [] (char a, char b) { return std::tolower ((unsigned char) a) == std::tolower ((unsigned char) b); });
}
} // namespace vhost
