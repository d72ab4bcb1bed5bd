// The tool's commands. Each returns the exit status and throws HostError/UsageError for
// failures, which main turns into one line on stderr.
#pragma once

#include <string>
#include <vector>

namespace vhost
{
int runInfo (const std::vector<std::string>& arguments);
int runParam (const std::vector<std::string>& arguments);
int runRender (const std::vector<std::string>& arguments);

const char* usageText();

// The bundle built alongside this tool.
std::string defaultBundlePath();

// The one BUNDLE among positional words (or --bundle), else the default.
std::string pickBundle (std::vector<std::string>& words, const std::vector<std::string>& bundleOptions);
} // namespace vhost
