// Splits a command's arguments into options and positional words.
#include "command_line.h"

#include "host_error.h"
#include "parameter_settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace vhost
{
ParsedArguments::ParsedArguments (const std::vector<std::string>& arguments, const OptionSpec& optionSpec,
                                  const std::string& command)
{
    bool onlyWords = false;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        if (onlyWords || argument.size() < 2 || argument[0] != '-')
        {
            words.push_back (argument);
            continue;
        }
        if (argument == "--")
        {
            onlyWords = true;
            continue;
        }

        auto name = argument;
        std::optional<std::string> inlineValue;
        if (const auto equals = argument.find ('='); equals != std::string::npos && argument.rfind ("--", 0) == 0)
        {
            name = argument.substr (0, equals);
            inlineValue = argument.substr (equals + 1);
        }

        if (optionSpec.flags.count (name) > 0 && ! inlineValue)
        {
            flagsSeen.insert (name);
        }
        else if (optionSpec.valued.count (name) > 0)
        {
            if (inlineValue)
                values[name].push_back (*inlineValue);
            else if (i + 1 < arguments.size())
                values[name].push_back (arguments[++i]);
            else
                throw UsageError (name + " needs a value");
        }
        else
        {
            throw UsageError ("unknown option " + name + " for " + command + " (see --help)");
        }
    }
}

std::optional<std::string> ParsedArguments::last (const std::string& option) const
{
    const auto it = values.find (option);
    if (it == values.end() || it->second.empty())
        return std::nullopt;
    return it->second.back();
}

std::vector<std::string> ParsedArguments::all (const std::string& option) const
{
    const auto it = values.find (option);
    return it == values.end() ? std::vector<std::string>() : it->second;
}

bool looksLikeBundle (const std::string& word)
{
    auto trimmed = word;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const auto endsWith = [&] (const std::string& suffix)
    {
        return trimmed.size() >= suffix.size() && trimmed.compare (trimmed.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    // A folder can be neither INPUT nor OUTPUT, so any folder is taken as the bundle.
    std::error_code ignored;
    return endsWith (".vst3") || endsWith (".so") || std::filesystem::is_directory (word, ignored);
}

int parseWholeNumber (const std::string& text, const std::string& what)
{
    errno = 0;
    char* end = nullptr;
    const auto value = std::strtol (text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        throw UsageError (what + " must be a whole number, got '" + text + "'");
    return (int) value;
}

double parsePositiveNumber (const std::string& text, const std::string& what)
{
    const auto value = parseNumber (text);
    if (! value)
        throw UsageError (what + " must be a number, got '" + text + "'");
    if (*value <= 0)
        throw UsageError (what + " must be above 0, got '" + text + "'");
    return *value;
}
} // namespace vhost
