// The conventions every command shares on top of CLI11.
#include "command_line.h"

#include "host_error.h"
#include "parameter_settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace vhost
{
CLI::App* addCommand (CLI::App& tool, const std::string& name, const std::string& description)
{
    auto* command = tool.add_subcommand (name, description);
    command->set_help_flag ("-h,--help", "print this help");   // the tool's own flag is not inherited
    command->footer ("Exit status: 0 on success, 1 when the module or plug-in fails, 2 for bad arguments or input.");
    command->allow_extras();   // refuseUnknownArguments reports them, in one line
    command->option_defaults()->multi_option_policy (CLI::MultiOptionPolicy::TakeLast);
    return command;
}

CLI::Option* addRepeatedOption (CLI::App& command, const std::string& name, std::vector<std::string>& values,
                                const std::string& description)
{
    // Without allow_extra_args(false) CLI11 lets one occurrence swallow the words after
    // it, and an OUTPUT file would become a setting.
    return command.add_option (name, values, description)
        ->allow_extra_args (false)
        ->multi_option_policy (CLI::MultiOptionPolicy::TakeAll);
}

void refuseUnknownArguments (const CLI::App& command)
{
    const auto extras = command.remaining();
    if (extras.empty())
        return;
    const auto& first = extras.front();
    if (first.size() > 1 && first[0] == '-')
        throw UsageError ("unknown option " + first.substr (0, first.find ('=')) + " for " + command.get_name()
                          + " (see --help)");
    throw UsageError ("unexpected argument '" + first + "' for " + command.get_name() + " (see --help)");
}

std::string describeParseError (const CLI::ParseError& error)
{
    std::string message = error.what();
    // "--block: 1 required N missing": an option given last, without its value.
    if (dynamic_cast<const CLI::ArgumentMismatch*> (&error) != nullptr && message.find (" missing") != std::string::npos)
        if (const auto colon = message.find (':'); colon != std::string::npos && message.rfind ("-", 0) == 0)
            return message.substr (0, colon) + " needs a value";
    for (auto& c : message)
        if (c == '\n' || c == '\r')
            c = ' ';
    return message;
}

bool looksLikeBundleName (const std::string& word)
{
    auto trimmed = word;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const auto endsWith = [&] (const std::string& suffix)
    {
        return trimmed.size() >= suffix.size() && trimmed.compare (trimmed.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    return endsWith (".vst3") || endsWith (".so");
}

bool looksLikeBundle (const std::string& word)
{
    // A folder can be neither INPUT nor OUTPUT, so any folder is taken as the bundle.
    std::error_code ignored;
    return looksLikeBundleName (word) || std::filesystem::is_directory (word, ignored);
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
