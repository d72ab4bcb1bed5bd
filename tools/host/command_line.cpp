// The conventions every command shares on top of CLI11.
#include "command_line.h"

#include "host_error.h"
#include "parameter_settings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace vhost
{
namespace
{
// CLI11's own layout of an option's help line, less the "Needs:" and "Excludes:" it adds.
class ToolHelpLayout : public CLI::Formatter
{
public:
    std::string make_option_opts (const CLI::Option* option) const override
    {
        if (! option->get_option_text().empty())
            return " " + option->get_option_text();

        std::stringstream out;
        if (option->get_type_size() != 0)
        {
            if (! option->get_type_name().empty())
                out << " " << get_label (option->get_type_name());
            if (! option->get_default_str().empty())
                out << "=" << option->get_default_str();
            if (option->get_expected_max() == CLI::detail::expected_max_vector_size)
                out << " ...";
            else if (option->get_expected_min() > 1)
                out << " x " << option->get_expected();
            if (option->get_required())
                out << " " << get_label ("REQUIRED");
        }
        if (! option->get_envname().empty())
            out << " (" << get_label ("Env") << ":" << option->get_envname() << ")";
        return out.str();
    }
};

// A check that sees only the value that counts: with the last of several taken, the
// earlier ones come first with negative indices.
CLI::Validator lastValueCheck (std::function<std::string (std::string&)> check)
{
    return CLI::Validator (std::move (check), "").application_index (0);
}
} // namespace

void useToolHelpLayout (CLI::App& tool)
{
    tool.formatter (std::make_shared<ToolHelpLayout>());
}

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

void refuseTogether (Command& command, CLI::Option* option, CLI::Option* other, const std::string& why)
{
    option->excludes (other);
    // CLI11 names first whichever of the two the command added first.
    command.exclusionMessages[option->get_name() + " excludes " + other->get_name()] = why;
    command.exclusionMessages[other->get_name() + " excludes " + option->get_name()] = why;
}

CLI::Validator wholeNumber (const std::string& option)
{
    return lastValueCheck ([option] (std::string& text)
    {
        if (text.empty())
            return std::string();
        errno = 0;
        char* end = nullptr;
        const auto value = std::strtol (text.c_str(), &end, 10);
        if (*end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
            return option + " must be a whole number, got '" + text + "'";
        text = std::to_string (value);
        return std::string();
    });
}

CLI::Validator atLeast (const std::string& option, int lowest)
{
    return lastValueCheck ([option, lowest] (const std::string& text)
    {
        // Plain digits by now: wholeNumber runs first.
        if (text.empty() || std::stol (text) >= lowest)
            return std::string();
        return option + " must be at least " + std::to_string (lowest) + ", got " + text;
    });
}

CLI::Validator positiveNumber (const std::string& option)
{
    return lastValueCheck ([option] (std::string& text)
    {
        if (text.empty())
            return std::string();
        const auto value = parseNumber (text);
        if (! value)
            return option + " must be a number, got '" + text + "'";
        if (*value <= 0)
            return option + " must be above 0, got '" + text + "'";
        char exact[32];
        std::snprintf (exact, sizeof (exact), "%.17g", *value);
        text = exact;
        return std::string();
    });
}

CLI::Validator oneOf (const std::string& option, const std::vector<std::string>& names)
{
    std::string list;
    for (size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    const CLI::Validator member = CLI::IsMember (names);
    return lastValueCheck ([option, list, member] (std::string& text)
    {
        if (text.empty() || member (text).empty())
            return std::string();
        return option + " is " + list + ", got '" + text + "'";
    });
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

std::string describeParseError (const CLI::ParseError& error, const Command& command)
{
    std::string message = error.what();
    // "--block: 1 required N missing": an option given last, without its value.
    if (dynamic_cast<const CLI::ArgumentMismatch*> (&error) != nullptr && message.find (" missing") != std::string::npos)
        if (const auto colon = message.find (':'); colon != std::string::npos && message.rfind ("-", 0) == 0)
            return message.substr (0, colon) + " needs a value";
    // "--block: <the check's sentence>": the sentence names the option already.
    if (dynamic_cast<const CLI::ValidationError*> (&error) != nullptr)
        if (const auto colon = message.find (": "); colon != std::string::npos)
            return message.substr (colon + 2);
    if (dynamic_cast<const CLI::ExcludesError*> (&error) != nullptr)
        if (const auto own = command.exclusionMessages.find (message); own != command.exclusionMessages.end())
            return own->second;
    for (auto& c : message)
        if (c == '\n' || c == '\r')
            c = ' ';
    return message;
}
} // namespace vhost
