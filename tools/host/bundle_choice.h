// Which plug-in a command loads: the BUNDLE among its words or its --bundle option, else
// the one installed with the tool or built with it.
#pragma once

#include "command_line.h"

#include <string>
#include <vector>

namespace vhost
{
// The bundle installed with this tool, or built with it, or in the usual places.
std::string defaultBundlePath();

// The one BUNDLE among positional words (or --bundle), else the default.
std::string pickBundle (std::vector<std::string>& words, const std::vector<std::string>& bundleOptions);

// --bundle PATH, which every command that loads the module takes.
void addBundleOption (CLI::App& command, std::vector<std::string>& bundles);
} // namespace vhost
