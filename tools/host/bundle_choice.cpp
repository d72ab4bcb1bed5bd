// Finds the plug-in a command loads.
#include "bundle_choice.h"

#include "host_error.h"

#include <cstdlib>
#include <filesystem>

#ifndef VORNELLE_HOST_DEFAULT_BUNDLE
 #define VORNELLE_HOST_DEFAULT_BUNDLE ""
#endif

namespace vhost
{
std::string defaultBundlePath()
{
    // The build hands over a path through the module's folder ("…/Contents/x86_64-linux/../../..").
    const auto built = std::filesystem::path (VORNELLE_HOST_DEFAULT_BUNDLE).lexically_normal();

    // An installed tool uses the bundle installed with it (<prefix>/bin beside
    // <prefix>/lib/vst3, ~/.local/bin beside ~/.vst3), even where its build tree is still
    // there; a tool in the build tree, the bundle built with it; else the usual places.
    std::error_code ignored;
    const auto toolFolder = std::filesystem::read_symlink ("/proc/self/exe", ignored).parent_path();
    std::vector<std::filesystem::path> candidates;
    if (! toolFolder.empty())
    {
        candidates.push_back (toolFolder.parent_path() / "lib" / "vst3" / built.filename());
        if (toolFolder.filename() == "bin" && toolFolder.parent_path().filename() == ".local")
            candidates.push_back (toolFolder.parent_path().parent_path() / ".vst3" / built.filename());
    }
    candidates.push_back (built);
    if (const char* home = std::getenv ("HOME"))
        candidates.push_back (std::filesystem::path (home) / ".vst3" / built.filename());
    candidates.push_back (std::filesystem::path ("/usr/local/lib/vst3") / built.filename());
    candidates.push_back (std::filesystem::path ("/usr/lib/vst3") / built.filename());

    for (const auto& candidate : candidates)
        if (! candidate.empty() && std::filesystem::is_directory (candidate))
            return candidate.string();
    return built.string();
}

std::string pickBundle (std::vector<std::string>& words, const std::vector<std::string>& bundleOptions)
{
    std::vector<std::string> found = bundleOptions;
    for (auto it = words.begin(); it != words.end();)
    {
        if (looksLikeBundle (*it))
        {
            found.push_back (*it);
            it = words.erase (it);
        }
        else
        {
            ++it;
        }
    }
    if (found.size() > 1)
        throw UsageError ("more than one BUNDLE given: " + found[0] + " and " + found[1]);
    if (! found.empty())
        return found.front();
    if (defaultBundlePath().empty())
        throw UsageError ("no BUNDLE given and none built in");
    return defaultBundlePath();
}

void addBundleOption (CLI::App& command, std::vector<std::string>& bundles)
{
    addRepeatedOption (command, "--bundle", bundles, "the plug-in: a .vst3 bundle or the .so inside it")->type_name ("PATH");
}
} // namespace vhost
