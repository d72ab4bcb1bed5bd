// Which plug-in a command loads: the BUNDLE among its words or its --bundle option, else
// the one installed with the tool or built with it.
#pragma once

#include "command_line.h"

#include <string>
#include <vector>

namespace vhost
{
// The plug-in as the command line named it.
struct BundleArguments
{
    std::vector<std::string> options;   // --bundle PATH, as often as given
    std::vector<std::string> words;     // the command's words that name a plug-in
    std::vector<std::string> given;     // all of the command's words, in the order given
};

// Whether a word names a plug-in (a .vst3 bundle, a .so module or any folder) rather
// than an audio file.
bool looksLikeBundle (const std::string& word);
// By its name alone: ends in .vst3 or .so (a trailing slash aside).
bool looksLikeBundleName (const std::string& word);

// The bundle installed with this tool, or built with it, or in the usual places.
std::string defaultBundlePath();

// The one BUNDLE given, else the default. Throws UsageError for more than one.
std::string pickBundle (const BundleArguments&);

// --bundle PATH, which every command that loads the module takes.
void addBundleOption (CLI::App& command, BundleArguments&);

// The command's words: those that name a plug-in go to `bundles.words`, the rest to
// `words`, in the order given.
CLI::Option* addWordsBesideBundle (CLI::App& command, const std::string& name, std::vector<std::string>& words,
                                   BundleArguments& bundles, const std::string& description);
} // namespace vhost
