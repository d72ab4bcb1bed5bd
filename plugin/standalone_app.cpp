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

    void initialise (const juce::String&) override
    {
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
