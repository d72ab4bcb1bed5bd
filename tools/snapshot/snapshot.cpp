// vornelle-snapshot: renders the plug-in window off screen into a PNG file.
//   vornelle-snapshot OUTPUT.png [--scale 1|2]
// Exit status: 0 written, 1 the file could not be written, 2 bad arguments.
#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/processor.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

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

// Only the two scales a display can have in practice; anything else is a typo.
std::optional<float> parseScale (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed == "1" || trimmed == "1.0")
        return 1.0f;
    if (trimmed == "2" || trimmed == "2.0")
        return 2.0f;
    return std::nullopt;
}

struct Arguments
{
    juce::File output;
    float scale = 1.0f;
};

std::optional<Arguments> parseArguments (const juce::StringArray& args, juce::String& problem)
{
    Arguments parsed;
    juce::String outputPath;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        if (arg == "--scale")
        {
            if (i + 1 >= args.size())
            {
                problem = "--scale needs a value";
                return std::nullopt;
            }
            const auto scale = parseScale (args[++i]);
            if (! scale)
            {
                problem = "scale must be 1 or 2, not '" + args[i] + "'";
                return std::nullopt;
            }
            parsed.scale = *scale;
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
        {
            problem = "unknown option '" + arg + "'";
            return std::nullopt;
        }
        else if (outputPath.isNotEmpty())
        {
            problem = "more than one output path";
            return std::nullopt;
        }
        else
        {
            outputPath = arg;
        }
    }

    if (outputPath.trim().isEmpty())
    {
        problem = "no output path";
        return std::nullopt;
    }

    parsed.output = juce::File::getCurrentWorkingDirectory().getChildFile (outputPath);
    return parsed;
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
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String (juce::CharPointer_UTF8 (argv[i])));

    juce::String problem;
    const auto parsed = parseArguments (args, problem);
    if (! parsed)
        return usage (problem);

    const auto& file = parsed->output;
    if (! file.getParentDirectory().isDirectory())
        return fail (1, "cannot write " + file.getFullPathName() + ": its folder does not exist");

    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    const auto image = renderEditor (parsed->scale);
    if (! image.isValid())
        return fail (1, "the editor rendered no image");

    if (const auto error = writePng (image, file); error.isNotEmpty())
        return fail (1, "cannot write " + file.getFullPathName() + ": " + error);

    std::cout << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")" << std::endl;
    return 0;
}
