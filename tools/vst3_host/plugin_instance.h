// One instance of a module's audio effect as a host holds it: the component (IComponent +
// IAudioProcessor) and its edit controller, created through the factory, initialised with
// the host context and connected to each other, then driven through the VST3 interfaces.
#pragma once

#include "factory_info.h"
#include "host_context.h"
#include "module_loader.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vhost
{
class ParameterChangeList;

struct BusEntry
{
    Steinberg::Vst::MediaType mediaType = Steinberg::Vst::kAudio;
    Steinberg::Vst::BusDirection direction = Steinberg::Vst::kInput;
    int index = 0;
    std::string name;
    int channelCount = 0;
    Steinberg::Vst::BusType busType = Steinberg::Vst::kMain;
    std::uint32_t flags = 0;
};

struct ParameterEntry
{
    int index = 0;
    Steinberg::Vst::ParamID id = 0;
    std::string title, shortTitle, units;
    int stepCount = 0;
    double defaultNormalized = 0;
    std::int32_t flags = 0;
    Steinberg::Vst::UnitID unitId = 0;
};

struct ProcessSettings
{
    double sampleRate = 48000;
    int maxBlockSize = 512;
    Steinberg::int32 processMode = Steinberg::Vst::kOffline;
};

class PluginInstance
{
public:
    // Creates the first "Audio Module Class" of the module. Throws HostError when the
    // module has none or a step of creating, initialising or connecting fails.
    explicit PluginInstance (Vst3Module&);
    ~PluginInstance();
    PluginInstance (const PluginInstance&) = delete;
    PluginInstance& operator= (const PluginInstance&) = delete;

    const ClassInfo& componentClass() const noexcept { return componentInfo; }
    Steinberg::Vst::IComponent& component() const noexcept { return *componentPtr; }
    Steinberg::Vst::IAudioProcessor& audioProcessor() const noexcept { return *processorPtr; }
    Steinberg::Vst::IEditController& controller() const noexcept { return *controllerPtr; }
    bool controllerIsSeparate() const noexcept { return separateController; }
    bool isConnected() const noexcept { return connected; }
    // What the controller has asked this host to re-read so far: the flags of each
    // IComponentHandler::restartComponent call, in order.
    std::vector<Steinberg::int32> restartsAskedFor() const { return handler.restartsAskedFor(); }

    std::vector<BusEntry> buses() const;                 // audio then event; inputs then outputs
    std::vector<ParameterEntry> parameters() const;      // in the controller's order
    std::optional<ParameterEntry> parameterById (Steinberg::Vst::ParamID) const;

    // One input and one output bus with these arrangements (or no input bus when
    // noInput); only while inactive.
    Steinberg::tresult setBusArrangements (Steinberg::Vst::SpeakerArrangement input,
                                           Steinberg::Vst::SpeakerArrangement output, bool noInput = false);

    // The controller's own conversions, as a host's generic editor uses them.
    std::string parameterText (Steinberg::Vst::ParamID, double normalized) const;
    std::optional<double> normalizedFromText (Steinberg::Vst::ParamID, const std::string& text) const;

    // Sets a value the way a host does when the user moves a control: on the controller
    // (which, as long as nothing plays, also reaches the processor).
    void setParameterOnController (Steinberg::Vst::ParamID, double normalized);

    // The component's full state stream (getState) and back (setState, then the
    // controller's setComponentState with the same bytes).
    std::vector<char> saveState() const;
    void loadState (const std::vector<char>& stateBytes);

    // The controller's own state (IEditController::getState/setState), which preset
    // files carry beside the component's.
    std::vector<char> saveControllerState() const;
    void loadControllerState (const std::vector<char>& stateBytes);

    // Stereo buses, bus activation, setupProcessing, setActive(true), setProcessing(true).
    void startProcessing (const ProcessSettings&);
    // setProcessing(false), setActive(false). Safe to call when not started.
    void stopProcessing();
    bool isProcessing() const noexcept { return processing; }

    // One block from two input channels into two output channels. Parameter changes are
    // optional and apply within this block.
    void processStereoBlock (const float* const* input, float* const* output, int numSamples,
                             ParameterChangeList* inputChanges);

private:
    void createComponent (Vst3Module&);
    void createController (Vst3Module&);
    void connect();
    void shutDown();   // undoes whatever of the above happened, in reverse order

    ComponentHandler handler;
    ClassInfo componentInfo;
    Steinberg::Vst::IComponent* componentPtr = nullptr;
    Steinberg::Vst::IAudioProcessor* processorPtr = nullptr;
    Steinberg::Vst::IEditController* controllerPtr = nullptr;
    Steinberg::Vst::IConnectionPoint* componentConnection = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerConnection = nullptr;
    bool componentInitialised = false, controllerInitialised = false;
    bool separateController = false, connected = false;
    bool active = false, processing = false;
    ProcessSettings settings;
    Steinberg::Vst::ProcessContext context {};
};

} // namespace vhost
