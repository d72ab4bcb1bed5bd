// The tool's commands. Each adds itself, with its options, to the tool's command line;
// its run function returns the exit status and throws HostError/UsageError for
// failures, which main turns into one line on stderr.
#pragma once

#include "command_line.h"
#include "factory_sounds.h"

#include <string>
#include <vector>

namespace vhost
{
Command addInfoCommand (CLI::App& tool);
Command addParamCommand (CLI::App& tool);
Command addRenderCommand (CLI::App& tool);
Command addPresetsCommand (CLI::App& tool);

// The factory sound list installed with this tool, or the one of the source tree it was
// built from, and the sounds in it. Throw UsageError when there is none.
std::string factorySoundList();
std::vector<FactorySound> loadFactorySounds();

// The bundle built alongside this tool.
std::string defaultBundlePath();

// The one BUNDLE among positional words (or --bundle), else the default.
std::string pickBundle (std::vector<std::string>& words, const std::vector<std::string>& bundleOptions);

// --bundle PATH, which every command that loads the module takes.
void addBundleOption (CLI::App& command, std::vector<std::string>& bundles);
} // namespace vhost
