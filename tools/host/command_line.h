// The conventions every command of the tool shares on top of CLI11: how a command is
// added, the checks its typed options share, and what a refusal says (in the tool's own
// words where CLI11's would differ).
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vhost
{
// One subcommand, what runs when it is the one given, and the lines it prints in place
// of CLI11's for options that cannot be given together.
struct Command
{
    CLI::App* options = nullptr;
    std::function<int()> run;
    std::map<std::string, std::string> exclusionMessages;   // "A excludes B" → the tool's words
};

// The help lists what each option takes, as it did before options excluded each other;
// which ones do, the refusal says. Set on the tool before its commands are added.
void useToolHelpLayout (CLI::App& tool);

// A subcommand whose options may be given more than once (the last one counts), and
// whose unknown options are collected so that they can be reported in our own words.
CLI::App* addCommand (CLI::App& tool, const std::string& name, const std::string& description);

// An option taken as often as it is given, one value each time: --set a=1 --set b=2.
CLI::Option* addRepeatedOption (CLI::App& command, const std::string& name, std::vector<std::string>& values,
                                const std::string& description);

// `option` and `other` cannot be given together; when both are, `why` is the one line
// the user reads.
void refuseTogether (Command&, CLI::Option* option, CLI::Option* other, const std::string& why);

// Checks for typed options, each refusing in a whole sentence that names the option.
// Only the value that counts (the last) is checked, and an empty value passes, the same
// as not giving the option.
//
// A whole number in decimal as people type it (" 64", "+64"), rewritten as plain digits:
// CLI11 alone would read "010" as eight.
CLI::Validator wholeNumber (const std::string& option);
CLI::Validator atLeast (const std::string& option, int lowest);
// A number above 0 in any form a setting's value takes (spaces around it, an exponent),
// rewritten so that CLI11 reads back the same double.
CLI::Validator positiveNumber (const std::string& option);
// One of `names` ("--demo is music, noise or drums, got 'jazz'").
CLI::Validator oneOf (const std::string& option, const std::vector<std::string>& names);

// Throws UsageError for the first argument the command did not know.
void refuseUnknownArguments (const CLI::App& command);

// CLI11's complaint about the command's arguments, as the one line the tool prints.
std::string describeParseError (const CLI::ParseError&, const Command&);
} // namespace vhost
