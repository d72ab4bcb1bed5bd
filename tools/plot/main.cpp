// vornelle-plot: renders test signals through the built VST3 bundle and draws what the
// effect does to them as PNG pictures (saturation.png, filters.png, motion.png).
//   vornelle-plot OUTDIR [--bundle PATH]
// Exit status: 0 written, 1 the module failed or a file could not be written, 2 bad arguments.
#include "measurements.h"
#include "plot_canvas.h"
#include "plots.h"

#include "host_error.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#ifndef VORNELLE_PLOT_DEFAULT_BUNDLE
 #define VORNELLE_PLOT_DEFAULT_BUNDLE ""
#endif

namespace
{
constexpr const char* usageLine = "usage: vornelle-plot OUTDIR [--bundle PATH]";

struct Arguments
{
    std::string outputFolder;
    std::string bundle;
};

// The command line as CLI11 reads it; what it cannot say in this tool's words (a second
// OUTDIR, an unknown option) is left over for parseArguments.
void addOptions (CLI::App& tool, Arguments& arguments)
{
    tool.add_option ("OUTDIR", arguments.outputFolder, "where the pictures go (made when missing)")->type_name ("");
    tool.add_option ("--bundle", arguments.bundle, "the plug-in: a .vst3 bundle or the .so inside it")
        ->type_name ("PATH")
        ->check (CLI::Validator ([] (const std::string& path) { return path.empty() ? "--bundle needs a path" : ""; }, ""));
    tool.option_defaults()->multi_option_policy (CLI::MultiOptionPolicy::TakeLast);
    tool.allow_extras();
}

void parseArguments (CLI::App& tool, Arguments& parsed, int argc, char** argv)
{
    try
    {
        tool.parse (argc, argv);
    }
    catch (const CLI::ArgumentMismatch&)   // --bundle, the one option with a value, given last without one
    {
        throw vhost::UsageError ("--bundle needs a path");
    }
    catch (const CLI::ValidationError& e)   // "--bundle: <our message>"
    {
        const std::string message = e.what();
        throw vhost::UsageError (message.substr (message.find (": ") + 2));
    }

    const auto extras = tool.remaining();
    if (! extras.empty())
    {
        const auto& first = extras.front();
        if (first.size() > 1 && first[0] == '-')
            throw vhost::UsageError ("unknown option '" + first + "'");
        throw vhost::UsageError ("more than one OUTDIR: " + parsed.outputFolder + " and " + first);
    }
    if (parsed.outputFolder.empty())
        throw vhost::UsageError ("no OUTDIR given");

    if (parsed.bundle.empty())
    {
        // The build hands over a path through the module's folder ("…/Contents/x86_64-linux/../../..").
        parsed.bundle = std::filesystem::path (VORNELLE_PLOT_DEFAULT_BUNDLE).lexically_normal().string();
        if (parsed.bundle.empty())
            throw vhost::UsageError ("no --bundle given and none built in");
    }
}

juce::File prepareFolder (const std::string& path)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (juce::CharPointer_UTF8 (path.c_str())));
    if (folder.existsAsFile())
        throw vhost::HostError ("cannot write into " + folder.getFullPathName().toStdString() + ": it is a file");
    if (const auto created = folder.createDirectory(); created.failed())
        throw vhost::HostError ("cannot create " + folder.getFullPathName().toStdString() + ": " + created.getErrorMessage().toStdString());
    return folder;
}
} // namespace

int main (int argc, char** argv)
{
    CLI::App tool ("Renders test signals through the VST3 bundle (by default the one built with this\n"
                   "tool) and writes saturation.png, filters.png and motion.png into OUTDIR.",
                   "vornelle-plot");
    Arguments arguments;
    addOptions (tool, arguments);

    try
    {
        // Text drawing needs JUCE's runtime, and its shutdown releases the font caches.
        const juce::ScopedJuceInitialiser_GUI juceRuntime;
        parseArguments (tool, arguments, argc, argv);
        const auto folder = prepareFolder (arguments.outputFolder);
        const vplot::ModuleRenderer renderer (arguments.bundle);

        const struct { const char* file; juce::Image (*plot) (const vplot::ModuleRenderer&); } pictures[] = {
            { "saturation.png", vplot::plotSaturation },
            { "filters.png", vplot::plotFilters },
            { "motion.png", vplot::plotMotion } };

        for (const auto& picture : pictures)
        {
            const auto file = folder.getChildFile (picture.file);
            const auto image = picture.plot (renderer);
            vplot::writePng (image, file);
            std::cout << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")" << std::endl;
        }
        return 0;
    }
    catch (const CLI::CallForHelp&)
    {
        std::cout << tool.help();
        return 0;
    }
    catch (const vhost::UsageError& e)
    {
        std::cerr << "vornelle-plot: " << e.what() << " (" << usageLine << ")" << std::endl;
        return 2;
    }
    catch (const std::exception& e)
    {
        std::cerr << "vornelle-plot: " << e.what() << std::endl;
        return 1;
    }
}
