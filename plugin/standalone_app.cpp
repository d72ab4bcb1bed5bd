// The standalone app: the plug-in in a window of its own, playing through the system's
// audio device, and saying so plainly when no device could be opened.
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

        auto holder = std::make_unique<juce::StandalonePluginHolder> (settings.getUserSettings(), false);
        auto& devices = holder->deviceManager;

        // Without a screen there is no window, but the audio still runs.
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            headlessHolder = std::move (holder);
            reportMissingDevice (devices, false);
            return;
        }

        const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        window = std::make_unique<juce::StandaloneFilterWindow> (appName, background, std::move (holder));
        window->setVisible (true);
        reportMissingDevice (devices, true);
    }

    void shutdown() override
    {
        headlessHolder = nullptr;
        window = nullptr;
        settings.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (headlessHolder != nullptr)
            headlessHolder->savePluginState();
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
            std::cout << "Usage: vornelle-filters [--help | --version]\n"
                         "Vornelle Filters by Tormi Lab in a window of its own: drive, resonant high-pass and\n"
                         "low-pass filters, dry/wet mix and stereo width on the audio input of the system's\n"
                         "sound device, with a slow LFO. Choose the device under Settings; the settings and\n"
                         "the plug-in's state are kept in ~/.config/Vornelle Filters.settings.\n"
                         "  --help       print this help and exit\n"
                         "  --version    print the version and exit\n"
                         "Any other argument is ignored, with a warning. Exit status: 0.\n";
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

    // JUCE's window only shows "<< none >>" deep in its settings; tell the user up front.
    static void reportMissingDevice (juce::AudioDeviceManager& devices, bool withWindow)
    {
        if (devices.getCurrentAudioDevice() != nullptr)
            return;

        const juce::String message = "No audio device could be opened, so nothing will play. "
                                     "Connect or free a sound device, then choose it under Settings.";
        std::cerr << appName << ": " << message << std::endl;
        if (withWindow)
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "No audio device", message);
    }

    juce::ApplicationProperties settings;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<juce::StandalonePluginHolder> headlessHolder;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new VornelleStandaloneApp();
}
