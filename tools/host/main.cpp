// vornelle-host: a command-line VST3 host for the Vornelle Filters bundle (or any
// stereo effect), driving the module through its VST3 interfaces only.
#include "commands.h"

#include "command_line.h"
#include "host_error.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#ifndef VORNELLE_HOST_DEFAULT_BUNDLE
 #define VORNELLE_HOST_DEFAULT_BUNDLE ""
#endif

namespace vhost
{
std::string defaultBundlePath()
{
    // The build hands over a path through the module's folder ("…/Contents/x86_64-linux/../../..").
    const auto built = std::filesystem::path (VORNELLE_HOST_DEFAULT_BUNDLE).lexically_normal();

    // An installed tool may outlive the build tree; then the places the bundle installs to.
    std::vector<std::filesystem::path> candidates { built };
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

const char* usageText()
{
    return R"(usage: vornelle-host COMMAND [ARGUMENTS]

A VST3 host for the command line. It loads the bundle through the VST3 interfaces
(ModuleEntry, GetPluginFactory, IComponent, IAudioProcessor, IEditController), as
a DAW does. BUNDLE is a .vst3 folder or the .so inside it; without one, the bundle
built with this tool is used, or else the installed one (~/.vst3, /usr/local/lib/vst3,
/usr/lib/vst3). A word that ends in .vst3 or .so, or names a folder, is taken as
BUNDLE; --bundle PATH says so explicitly.

Commands

  info [BUNDLE] [--json]
      The factory, its classes, the compatibility class, the buses, the result of
      setBusArrangements for several layouts, and every parameter with its default.

  param [BUNDLE] [--plain] [--json] ID=VALUE ...
      Sets each VALUE on the controller (setParamNormalized) and reads back the
      normalized value, the controller's plain value (normalizedParamToPlain), its
      text (getParamStringByValue) and the value the processor saves in its state.
      VALUE is on the host's 0..1 scale; with --plain it is written as for --set.

  render [INPUT] OUTPUT [options] [BUNDLE]
      Streams INPUT (WAV, AIFF, FLAC or Ogg Vorbis; mono feeds both channels) through
      the plug-in into OUTPUT, a WAV file, and prints a summary. Without INPUT a
      built-in six-second demo (chords, bass, drums) is rendered.
        --set ID=VALUE     a parameter setting; may be repeated. ID is the string ID
                           (hp_freq, type, ...), the title ("HP FREQ"), Bypass/byps,
                           or the VST3 ID number. VALUE is in the parameter's units
                           (Hz, dB, ...), a choice name ("Warps Fold") or index, or
                           on/off for Bypass.
        --state FILE       load a state saved with --save-state before rendering;
                           --set settings are applied after it
        --save-state FILE  save the component state after rendering
        --block N          samples per process() call (default 512)
        --rate HZ          processing rate (default: the input's, 48000 for the
                           demo); samples are not resampled
        --float            write 32-bit float WAV (default 24-bit integer)
        --realtime         set up processing as kRealtime (default kOffline)
      OUTPUT (and the state file) are written to a hidden file beside the target and
      renamed over it only when everything succeeded.

Exit status: 0 on success, 1 when the module or plug-in fails, 2 for bad arguments
or input. Every error is one line on stderr.

JSON of `info --json` (keys are stable):
  module            {bundle, file, moduleInfoJson, exports: {GetPluginFactory,
                    ModuleEntry, ModuleExit, InitDll, ExitDll, bundleEntry,
                    bundleExit}}
  factory           {vendor, url, email, flags, flagNames[], factory2, factory3}
  classes[]         {index, cid (32 hex digits), cidWords[4] ("0x..."), category,
                    subCategories, name, vendor, version, sdkVersion, cardinality,
                    classFlags, unicode: {name, subCategories, vendor, version,
                    sdkVersion} or null}
  compatibility     {classPresent, interfaceAvailable, result, json}
  component         {controllerClass, separateController, connected, canProcess32,
                    canProcess64, latencySamples, tailSamples}
  buses[]           {mediaType, direction, index, name, channelCount, busType,
                    flags, defaultActive}
  busArrangements   {trials[]: {input, output, result, accepted}, inputAfter,
                    outputAfter}
  parameters[]      {index, id, idHex, title, shortTitle, units, stepCount,
                    defaultNormalized, defaultText, flags, flagNames[], unitId}
JSON of `param --json`:
  changes[]         {id, idHex, title, units, requested, normalized, readBack,
                    plain, text, stateValue}
)";
}
} // namespace vhost

int main (int argc, char** argv)
{
    std::vector<std::string> arguments (argv + 1, argv + argc);
    if (arguments.empty())
    {
        std::fputs (vhost::usageText(), stderr);
        return 2;
    }

    const auto command = arguments.front();
    arguments.erase (arguments.begin());

    const auto wantsHelp = [&arguments]
    {
        for (const auto& a : arguments)
            if (a == "--help" || a == "-h")
                return true;
        return false;
    };

    try
    {
        if (command == "--help" || command == "-h" || command == "help" || wantsHelp())
        {
            std::fputs (vhost::usageText(), stdout);
            return 0;
        }
        if (command == "info")
            return vhost::runInfo (arguments);
        if (command == "param")
            return vhost::runParam (arguments);
        if (command == "render")
            return vhost::runRender (arguments);
        throw vhost::UsageError ("unknown command '" + command + "' (info, param, render; see --help)");
    }
    catch (const vhost::UsageError& e)
    {
        std::fprintf (stderr, "vornelle-host: %s\n", e.what());
        return 2;
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "vornelle-host: %s\n", e.what());
        return 1;
    }
}
