// vornelle-snapshot: renders the plug-in window off screen into a PNG file.
//   vornelle-snapshot OUTPUT.png [--scale 1|2]
// Exit status: 0 written, 1 the file could not be written, 2 bad arguments.
#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/processor.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr const char* toolName = "vornelle-snapshot";

int fail (int status, const juce::String& message)
{
    std::cerr << toolName << ": " << message << std::endl;
    return status;
}

int usage (const juce::String& problem)
{
    return fail (2, problem + " (usage: " + toolName + " OUTPUT.png [--scale 1|2])");
}

struct Arguments
{
    std::string output;
    float scale = 1.0f;
};

// Only the two scales a display can have in practice; anything else is a typo.
CLI::Validator oneOrTwo()
{
    const auto trim = [] (const std::string& text) { return juce::String (text).trim().toStdString(); };
    const CLI::Validator member = CLI::IsMember (std::vector<std::string> { "1", "1.0", "2", "2.0" }, trim);
    // A modifying check: the member found replaces the text (" 2" becomes "2") before it is read as a number.
    return CLI::Validator ([member] (std::string& text)
                           {
                               const auto given = text;
                               return member (text).empty() ? std::string() : "scale must be 1 or 2, not '" + given + "'";
                           },
                           "");
}

void addOptions (CLI::App& tool, Arguments& arguments)
{
    tool.add_option ("OUTPUT.png", arguments.output, "the picture to write")->type_name ("");
    tool.add_option ("--scale", arguments.scale, "1 or 2: pixels per point (default 1)")
        ->type_name ("1|2")
        ->transform (oneOrTwo());
    tool.option_defaults()->multi_option_policy (CLI::MultiOptionPolicy::TakeLast);
    tool.allow_extras();   // reported in this tool's words
}

// Empty when the command line is good, otherwise what is wrong with it.
juce::String parseArguments (CLI::App& tool, Arguments& parsed, int argc, char** argv)
{
    try
    {
        tool.parse (argc, argv);
    }
    catch (const CLI::ArgumentMismatch&)   // --scale, the one option with a value, given last without one
    {
        return "--scale needs a value";
    }
    catch (const CLI::ValidationError& e)   // "--scale: <our message>"
    {
        const std::string message = e.what();
        return message.substr (message.find (": ") + 2);
    }

    const auto extras = tool.remaining();
    if (! extras.empty())
        return extras.front().size() > 1 && extras.front()[0] == '-' ? "unknown option '" + extras.front() + "'"
                                                                     : "more than one output path";
    if (juce::String (parsed.output).trim().isEmpty())
        return "no output path";
    return {};
}

juce::Image renderEditor (float scale)
{
    VornelleFiltersAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    if (editor == nullptr)
        return {};
    return editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
}

// Returns an empty string on success, otherwise why the file could not be written.
juce::String writePng (const juce::Image& image, const juce::File& file)
{
    if (file.isDirectory())
        return "it is a folder";

    juce::FileOutputStream stream (file);
    if (! stream.openedOk())
        return stream.getStatus().getErrorMessage();

    stream.setPosition (0);
    stream.truncate();
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, stream))
        return "PNG encoding failed";
    stream.flush();
    if (stream.getStatus().failed())
        return stream.getStatus().getErrorMessage();
    return {};
}
} // namespace

int main (int argc, char** argv)
{
    CLI::App tool ("Renders the plug-in window off screen into a PNG file.", toolName);
    Arguments parsed;
    addOptions (tool, parsed);
    try
    {
        if (const auto problem = parseArguments (tool, parsed, argc, argv); problem.isNotEmpty())
            return usage (problem);
    }
    catch (const CLI::CallForHelp&)
    {
        std::cout << tool.help();
        return 0;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (juce::CharPointer_UTF8 (parsed.output.c_str())));
    if (! file.getParentDirectory().isDirectory())
        return fail (1, "cannot write " + file.getFullPathName() + ": its folder does not exist");

    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    const auto image = renderEditor (parsed.scale);
    if (! image.isValid())
        return fail (1, "the editor rendered no image");

    if (const auto error = writePng (image, file); error.isNotEmpty())
        return fail (1, "cannot write " + file.getFullPathName() + ": " + error);

    std::cout << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")" << std::endl;
    return 0;
}
