// vornelle-plot: renders test signals through the built VST3 bundle and draws what the
// effect does to them as PNG pictures (saturation.png, filters.png, motion.png).
//   vornelle-plot OUTDIR [--bundle PATH]
// Exit status: 0 written, 1 the module failed or a file could not be written, 2 bad arguments.
#include "measurements.h"
#include "plot_canvas.h"
#include "plots.h"

#include "host_error.h"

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

Arguments parseArguments (const std::vector<std::string>& args)
{
    Arguments parsed;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        if (arg == "--bundle")
        {
            if (i + 1 >= args.size() || args[i + 1].empty())
                throw vhost::UsageError ("--bundle needs a path");
            parsed.bundle = args[++i];
        }
        else if (arg.size() > 1 && arg[0] == '-')
        {
            throw vhost::UsageError ("unknown option '" + arg + "'");
        }
        else if (! parsed.outputFolder.empty())
        {
            throw vhost::UsageError ("more than one OUTDIR: " + parsed.outputFolder + " and " + arg);
        }
        else
        {
            parsed.outputFolder = arg;
        }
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
    return parsed;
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
    const std::vector<std::string> args (argv + 1, argv + argc);
    for (const auto& a : args)
        if (a == "--help" || a == "-h")
        {
            std::cout << usageLine << "\n\nRenders test signals through the VST3 bundle (by default the one built with this\n"
                                      "tool) and writes saturation.png, filters.png and motion.png into OUTDIR.\n";
            return 0;
        }

    try
    {
        // Text drawing needs JUCE's runtime, and its shutdown releases the font caches.
        const juce::ScopedJuceInitialiser_GUI juceRuntime;
        const auto arguments = parseArguments (args);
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
