// The standalone app: the plug-in in a window of its own, playing through the system's
// audio device, and saying so plainly when no device or no display could be opened.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <iostream>

namespace
{
const char* const appName = "Vornelle Filters";

class VornelleStandaloneApp final : public juce::JUCEApplication
{
public:
    VornelleStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = appName;
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
       #endif
        settings.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return appName; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override
    {
        if (answeredFromTheCommandLine (commandLine))
            return;

        // Before the sound device is opened: without a window nobody could unmute the
        // input or choose a device, so running on unseen would only hold the device.
        if (const auto missing = whyNoDisplay(); missing.isNotEmpty())
        {
            std::cerr << "vornelle-filters: " << missing << std::endl;
            setApplicationReturnValue (1);
            quit();
            return;
        }

        auto holder = std::make_unique<juce::StandalonePluginHolder> (settings.getUserSettings(), false);
        auto& devices = holder->deviceManager;

        const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        window = std::make_unique<juce::StandaloneFilterWindow> (appName, background, std::move (holder));
        window->setVisible (true);
        reportMissingDevice (devices);
    }

    void shutdown() override
    {
        window = nullptr;
        settings.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();
        quit();
    }

private:
    // The app takes no arguments; --help and --version answer on stdout and quit before
    // any window or audio device is opened.
    bool answeredFromTheCommandLine (const juce::String& commandLine)
    {
        const auto arguments = juce::StringArray::fromTokens (commandLine, true);
        if (arguments.isEmpty())
            return false;

        const auto& first = arguments[0];
        if (first == "--help" || first == "-h")
        {
            // The unmute path names JUCE's own labels in its standalone window, word for word.
            std::cout << "Usage: vornelle-filters [--help | --version]\n"
                         "Vornelle Filters by Tormi Lab in a window of its own: drive, resonant high-pass and\n"
                         "low-pass filters, dry/wet mix and stereo width on the audio input of the system's\n"
                         "sound device, with a slow LFO. Choose the device with the window's Options button,\n"
                         "then \"Audio/MIDI Settings...\".\n"
                         "The input starts muted, so that a microphone cannot feed the speakers back into\n"
                         "itself (the window says \"Audio input is muted to avoid feedback loop\"). To hear it:\n"
                         "Options > \"Audio/MIDI Settings...\" > untick \"Mute audio input\" (the banner's\n"
                         "\"Settings...\" button opens the same window). The settings and the plug-in's state\n"
                         "are kept in ~/.config/Vornelle Filters.settings.\n"
                         "  --help       print this help and exit\n"
                         "  --version    print the version and exit\n"
                         "Any other argument is ignored, with a warning. The app needs a display: without one\n"
                         "it says so in one line and exits with status 1. Otherwise the exit status is 0.\n";
            std::cout.flush();
            quit();
            return true;
        }
        if (first == "--version" || first == "-V")
        {
            std::cout << appName << " " << JucePlugin_VersionString << " (Tormi Lab)" << std::endl;
            quit();
            return true;
        }
        // A launcher or session manager may pass words of its own: said, and then the app
        // starts as usual rather than refusing to.
        std::cerr << "vornelle-filters: ignoring the argument '" << first << "' (see vornelle-filters --help)" << std::endl;
        return false;
    }

    // Why no window can be opened, or nothing when one can. JUCE draws through X alone
    // (XWayland under Wayland), and with DISPLAY unset it would try ":0.0" by itself: in a
    // session with neither variable, any server there is someone else's.
    static juce::String whyNoDisplay()
    {
        const auto xDisplay = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
       #if JUCE_LINUX || JUCE_BSD
        if (xDisplay.isEmpty() && juce::SystemStats::getEnvironmentVariable ("WAYLAND_DISPLAY", {}).isEmpty())
            return "no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set";
       #endif
        // JUCE lists no screen when its connection to the display failed.
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            return "no display to open the window on: cannot connect to the X display "
                   + (xDisplay.isNotEmpty() ? xDisplay : juce::String (":0.0 (DISPLAY is not set)"));
        return {};
    }

    // JUCE's window only shows "<< none >>" deep in its settings; tell the user up front.
    static void reportMissingDevice (juce::AudioDeviceManager& devices)
    {
        if (devices.getCurrentAudioDevice() != nullptr)
            return;

        const juce::String message = "No audio device could be opened, so nothing will play. "
                                     "Connect or free a sound device, then choose it under Settings.";
        std::cerr << appName << ": " << message << std::endl;
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "No audio device", message);
    }

    juce::ApplicationProperties settings;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new VornelleStandaloneApp();
}
