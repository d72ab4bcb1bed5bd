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

std::string pickBundle (const BundleArguments& given)
{
    std::vector<std::string> found = given.options;
    found.insert (found.end(), given.words.begin(), given.words.end());
    if (found.size() > 1)
        throw UsageError ("more than one BUNDLE given: " + found[0] + " and " + found[1]);
    if (! found.empty())
        return found.front();
    if (defaultBundlePath().empty())
        throw UsageError ("no BUNDLE given and none built in");
    return defaultBundlePath();
}

void addBundleOption (CLI::App& command, BundleArguments& bundles)
{
    addRepeatedOption (command, "--bundle", bundles.options, "the plug-in: a .vst3 bundle or the .so inside it")->type_name ("PATH");
}

CLI::Option* addWordsBesideBundle (CLI::App& command, const std::string& name, std::vector<std::string>& words,
                                   BundleArguments& bundles, const std::string& description)
{
    const auto sort = [&words, &bundles] (const std::vector<std::string>& given)
    {
        for (const auto& word : given)
        {
            (looksLikeBundle (word) ? bundles.words : words).push_back (word);
            bundles.given.push_back (word);
        }
    };
    return command.add_option_function<std::vector<std::string>> (name, sort, description)->type_name ("");
}
} // namespace vhost
