// The conventions every command of the tool shares on top of CLI11: how a command is
// added, what an unknown option or a missing value says, and the strict conversions
// of option values.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

namespace vhost
{
// One subcommand and what runs when it is the one given.
struct Command
{
    CLI::App* options = nullptr;
    std::function<int()> run;
};

// A subcommand whose options may be given more than once (the last one counts), and
// whose unknown options are collected so that they can be reported in our own words.
CLI::App* addCommand (CLI::App& tool, const std::string& name, const std::string& description);

// An option taken as often as it is given, one value each time: --set a=1 --set b=2.
CLI::Option* addRepeatedOption (CLI::App& command, const std::string& name, std::vector<std::string>& values,
                                const std::string& description);

// Throws UsageError for the first argument the command did not know.
void refuseUnknownArguments (const CLI::App& command);

// CLI11's complaint, as the one line the tool prints.
std::string describeParseError (const CLI::ParseError&);

// Whether a word names a plug-in (a .vst3 bundle, a .so module or any folder) rather
// than an audio file.
bool looksLikeBundle (const std::string& word);
// By its name alone: ends in .vst3 or .so (a trailing slash aside).
bool looksLikeBundleName (const std::string& word);

// Strict conversions for option values; throw UsageError naming the option.
int parseWholeNumber (const std::string& text, const std::string& what);
double parsePositiveNumber (const std::string& text, const std::string& what);
} // namespace vhost
