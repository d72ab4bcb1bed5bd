// The tool's commands. Each adds itself, with its options, to the tool's command line;
// its run function returns the exit status and throws HostError/UsageError for
// failures, which main turns into one line on stderr.
#pragma once

#include "bundle_choice.h"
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

} // namespace vhost
