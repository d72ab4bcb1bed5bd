// One effect instance: component and controller, created, connected and driven.
#include "plugin_instance.h"

#include "byte_stream.h"
#include "host_error.h"
#include "parameter_changes.h"
#include "vst3_strings.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <cstring>

namespace vhost
{
using namespace Steinberg;

namespace
{
// Construction goes component, controller, connection, and a failure at any of these steps ends in
// the same shutDown that the destructor uses, which reads the flags and pointers left behind to
// see what must be undone. Audio, buses and the main state go through the component and its
// processor interface; parameter lists, texts and edits go through the controller. When the two
// are separate objects, state loaded into the component is handed to the controller as well, so
// both agree. Audio needs startProcessing before processStereoBlock, and one ProcessContext
// carries the transport position from block to block until stopProcessing.
template <typename Interface>
Interface* queryOwned (FUnknown* object)
{
    void* result = nullptr;
    // A successful queryInterface adds a reference, so a non-null result has to be released by the
    // caller. A null object and a missing interface both come back as null.
    if (object == nullptr || object->queryInterface (Interface::iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

// Takes the pointer by reference so the member itself becomes null. Members that were never filled
// are skipped, which lets shutDown run after a half-finished construction.
template <typename Interface>
void releaseAndClear (Interface*& pointer)
{
    if (pointer != nullptr)
        pointer->release();
    pointer = nullptr;
}

// FIDString is a character pointer, but the factory reads the 16 raw bytes of the TUID behind it,
// not a terminated string.
FIDString asFid (const TUID& id) { return reinterpret_cast<FIDString> (id); }

void setFactoryHostContext (IPluginFactory& factory)
{
    // IPluginFactory3 is an optional extension: an older factory gives null here and simply gets
    // no host context.
    if (auto* factory3 = queryOwned<IPluginFactory3> (&factory))
    {
        factory3->setHostContext (&hostContext());
        factory3->release();
    }
}
} // namespace

PluginInstance::PluginInstance (Vst3Module& module)
{
    // The destructor does not run for an object whose constructor throws, so whatever was created
    // up to the failure must be given back here before the exception travels on.
    try
    {
        setFactoryHostContext (module.factory());
        createComponent (module);
        createController (module);
        connect();
    }
    catch (...)
    {
        shutDown();
        throw;
    }
}

void PluginInstance::createComponent (Vst3Module& module)
{
    auto& factory = module.factory();
    bool found = false;
    // The first effect class in the factory's order is taken, and a module with several effects is
    // not searched further.
    for (const auto& info : readClassInfos (factory))
    {
        if (info.category == kVstAudioEffectClass)
        {
            componentInfo = info;
            found = true;
            break;
        }
    }
    if (! found)
        throw HostError ("the module has no audio effect class (\"" + std::string (kVstAudioEffectClass) + "\")");

    void* object = nullptr;
    const auto created = factory.createInstance (asFid (componentInfo.cid), asFid (Vst::IComponent_iid), &object);
    if (created != kResultOk || object == nullptr)
        throw HostError ("the factory could not create the component " + componentInfo.cidHex() + " ("
                         + resultName (created) + ")");
    // createInstance hands over one reference, owned by this member from here on. Storing it
    // before initialize means that a refusal below still ends in a release.
    componentPtr = static_cast<Vst::IComponent*> (object);

    const auto initialised = componentPtr->initialize (&hostContext());
    if (initialised != kResultOk)
        throw HostError ("the component refused to initialise (" + resultName (initialised) + ")");
    // Set only after initialize succeeded: shutDown calls terminate when this is true and merely
    // releases a component that refused.
    componentInitialised = true;

    // This is a second reference to the component object, counted separately, so shutDown has to
    // release both pointers.
    processorPtr = queryOwned<Vst::IAudioProcessor> (componentPtr);
    if (processorPtr == nullptr)
        throw HostError ("the component has no IAudioProcessor interface");
}

void PluginInstance::createController (Vst3Module& module)
{
    // A component may be its own controller; otherwise it names the controller's class.
    if ((controllerPtr = queryOwned<Vst::IEditController> (componentPtr)) != nullptr)
        return;

    TUID controllerId {};
    if (componentPtr->getControllerClassId (controllerId) != kResultTrue)
        throw HostError ("the component names no edit controller class");

    void* object = nullptr;
    const auto created = module.factory().createInstance (asFid (controllerId), asFid (Vst::IEditController_iid), &object);
    if (created != kResultOk || object == nullptr)
        throw HostError ("the factory could not create the edit controller " + classIdHex (controllerId) + " ("
                         + resultName (created) + ")");
    controllerPtr = static_cast<Vst::IEditController*> (object);
    // Raised before initialize, because it describes how the controller came about;
    // controllerInitialised below records whether terminate is due.
    separateController = true;

    const auto initialised = controllerPtr->initialize (&hostContext());
    if (initialised != kResultOk)
        throw HostError ("the edit controller refused to initialise (" + resultName (initialised) + ")");
    controllerInitialised = true;
}

void PluginInstance::connect()
{
    if (separateController)
    {
        // Connected directly, without a proxy: both live in this process and thread.
        componentConnection = queryOwned<Vst::IConnectionPoint> (componentPtr);
        controllerConnection = queryOwned<Vst::IConnectionPoint> (controllerPtr);
        // Connection points are optional. If either side lacks one, neither is connected, and a
        // pointer that was obtained stays held until shutDown releases it.
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            // connect tells one side about its peer, so messages in both directions take both
            // calls.
            componentConnection->connect (controllerConnection);
            controllerConnection->connect (componentConnection);
            connected = true;
        }
    }

    // Installed before the state is passed on, so a restart the controller requests while reading
    // it finds a handler. The handler is a member of this object, hence shutDown must withdraw it.
    controllerPtr->setComponentHandler (&handler);

    // A host brings a new controller up to date with the component's state.
    if (separateController)
    {
        // saveState throws when the component gives no state, so such a plug-in fails construction
        // here.
        ByteStream stream (saveState());
        controllerPtr->setComponentState (&stream);
    }
}

PluginInstance::~PluginInstance()
{
    shutDown();
}

// Each step tests a flag or pointer and clears it afterwards, so the method works from any point
// that construction reached. The order matters: processing ends while the processor is still held,
// and the peers let go of each other before either is terminated.
void PluginInstance::shutDown()
{
    stopProcessing();

    if (connected)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
        connected = false;
    }
    releaseAndClear (componentConnection);
    releaseAndClear (controllerConnection);

    // Without this the controller could keep a pointer to a handler that is about to be destroyed
    // with this object.
    if (controllerPtr != nullptr)
        controllerPtr->setComponentHandler (nullptr);
    // False when the component is its own controller; the shared object then gets its one
    // terminate call through componentPtr below.
    if (controllerInitialised)
        controllerPtr->terminate();
    controllerInitialised = false;
    releaseAndClear (controllerPtr);

    releaseAndClear (processorPtr);
    if (componentInitialised)
        componentPtr->terminate();
    componentInitialised = false;
    releaseAndClear (componentPtr);
}

std::vector<BusEntry> PluginInstance::buses() const
{
    std::vector<BusEntry> result;
    for (auto type : { Vst::kAudio, Vst::kEvent })
    {
        for (auto direction : { Vst::kInput, Vst::kOutput })
        {
            const auto count = componentPtr->getBusCount (type, direction);
            for (int32 i = 0; i < count; ++i)
            {
                Vst::BusInfo info {};
                // A bus the component will not describe is left out, so the result can be shorter
                // than the counts suggest. The index stays the component's own: if bus 1 of 0, 1
                // and 2 fails, the entries carry 0 and 2.
                if (componentPtr->getBusInfo (type, direction, i, info) != kResultTrue)
                    continue;
                BusEntry entry;
                entry.mediaType = info.mediaType;
                entry.direction = info.direction;
                entry.index = i;
                entry.name = toUtf8 (info.name);
                entry.channelCount = info.channelCount;
                entry.busType = info.busType;
                entry.flags = info.flags;
                result.push_back (entry);
            }
        }
    }
    return result;
}

std::vector<ParameterEntry> PluginInstance::parameters() const
{
    std::vector<ParameterEntry> result;
    const auto count = controllerPtr->getParameterCount();
    for (int32 i = 0; i < count; ++i)
    {
        Vst::ParameterInfo info {};
        // A gap is an error here, unlike in buses(), so a returned list has one entry for each
        // index the controller counted.
        if (controllerPtr->getParameterInfo (i, info) != kResultTrue)
            throw HostError ("the controller gives no info for parameter " + std::to_string (i));
        ParameterEntry entry;
        entry.index = i;
        entry.id = info.id;
        entry.title = toUtf8 (info.title);
        entry.shortTitle = toUtf8 (info.shortTitle);
        entry.units = toUtf8 (info.units);
        entry.stepCount = info.stepCount;
        entry.defaultNormalized = info.defaultNormalizedValue;
        entry.flags = info.flags;
        entry.unitId = info.unitId;
        result.push_back (entry);
    }
    return result;
}

std::optional<ParameterEntry> PluginInstance::parameterById (Vst::ParamID id) const
{
    // Rebuilds the whole list from the controller on each call, so code with many lookups does
    // better to keep one parameters() result. With duplicate IDs the first entry wins.
    for (const auto& entry : parameters())
        if (entry.id == id)
            return entry;
    return std::nullopt;
}

tresult PluginInstance::setBusArrangements (Vst::SpeakerArrangement input, Vst::SpeakerArrangement output, bool noInput)
{
    // With noInput the count is 0, so the input arrangement passed alongside describes no bus.
    return processorPtr->setBusArrangements (&input, noInput ? 0 : 1, &output, 1);
}

std::string PluginInstance::parameterText (Vst::ParamID id, double normalized) const
{
    Vst::String128 text {};
    // An empty string stands for a value the controller cannot put into text.
    if (controllerPtr->getParamStringByValue (id, normalized, text) != kResultTrue)
        return {};
    return toUtf8 (text);
}

std::optional<double> PluginInstance::normalizedFromText (Vst::ParamID id, const std::string& text) const
{
    auto wide = toUtf16 (text);
    Vst::ParamValue value = 0;
    // The interface wants a non-const pointer, hence the cast; wide owns the characters and
    // outlives the call. Failure gives nullopt because 0 is itself a valid normalized value.
    if (controllerPtr->getParamValueByString (id, const_cast<Vst::TChar*> (reinterpret_cast<const Vst::TChar*> (wide.c_str())),
                                              value) != kResultTrue)
        return std::nullopt;
    return value;
}

void PluginInstance::setParameterOnController (Vst::ParamID id, double normalized)
{
    controllerPtr->setParamNormalized (id, normalized);
}

std::vector<char> PluginInstance::saveState() const
{
    ByteStream stream;
    const auto result = componentPtr->getState (&stream);
    if (result != kResultTrue)
        throw HostError ("the component would not save its state (" + resultName (result) + ")");
    return stream.data();
}

void PluginInstance::loadState (const std::vector<char>& stateBytes)
{
    ByteStream stream (stateBytes);
    const auto result = componentPtr->setState (&stream);
    if (result != kResultTrue)
        throw HostError ("the component refused the state (" + resultName (result) + ")");

    // A combined object has already received these bytes through setState, so only a separate
    // controller needs them.
    if (separateController)
    {
        // setState moved the read position. Without going back to the start, the controller would
        // begin reading where the component stopped.
        stream.rewind();
        controllerPtr->setComponentState (&stream);
    }
}

std::vector<char> PluginInstance::saveControllerState() const
{
    ByteStream stream;
    const auto result = controllerPtr->getState (&stream);
    // kNotImplemented means that the controller has no state of its own, which is common and not a
    // failure; anything else but success throws.
    if (result != kResultTrue && result != kNotImplemented)
        throw HostError ("the edit controller would not save its state (" + resultName (result) + ")");
    return stream.data();
}

void PluginInstance::loadControllerState (const std::vector<char>& stateBytes)
{
    ByteStream stream (stateBytes);
    const auto result = controllerPtr->setState (&stream);
    // Accepts kNotImplemented for the same reason as saveControllerState, so a preset with
    // controller data still loads when the controller keeps none.
    if (result != kResultTrue && result != kNotImplemented)
        throw HostError ("the edit controller refused its state (" + resultName (result) + ")");
}

void PluginInstance::startProcessing (const ProcessSettings& newSettings)
{
    // Arrangements and set-up may change only while the component is inactive, so an earlier run
    // ends first. It must also come before the assignment below, since the closing flush still
    // uses the old processMode.
    stopProcessing();
    settings = newSettings;

    const auto arranged = setBusArrangements (Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo);
    if (arranged != kResultTrue)
        throw HostError ("the plug-in refuses stereo in and out (" + resultName (arranged) + ")");

    // JUCE's wrapper treats a bus as off until the host switches it on, and then hands the
    // processor silence.
    for (auto direction : { Vst::kInput, Vst::kOutput })
        for (int32 i = 0; i < componentPtr->getBusCount (Vst::kAudio, direction); ++i)
            componentPtr->activateBus (Vst::kAudio, direction, i, true);

    Vst::ProcessSetup setup {};
    setup.processMode = settings.processMode;
    setup.symbolicSampleSize = Vst::kSample32;
    // A promise to the plug-in, which may size its buffers by it. processStereoBlock does not
    // compare numSamples with this limit, so callers have to keep to it.
    setup.maxSamplesPerBlock = settings.maxBlockSize;
    setup.sampleRate = settings.sampleRate;
    const auto setUp = processorPtr->setupProcessing (setup);
    if (setUp != kResultTrue)
        throw HostError ("the plug-in refused the processing set-up (" + resultName (setUp) + ")");

    const auto activated = componentPtr->setActive (true);
    if (activated != kResultOk)
        throw HostError ("the plug-in refused to activate (" + resultName (activated) + ")");
    // Kept apart from processing: if setProcessing is refused below, a later stopProcessing still
    // deactivates the component but sends no flush.
    active = true;

    // Some plug-ins answer kNotImplemented here; only an outright refusal is an error.
    const auto started = processorPtr->setProcessing (true);
    if (started != kResultOk && started != kNotImplemented)
        throw HostError ("the plug-in refused to start processing (" + resultName (started) + ")");
    processing = true;

    // Each run starts again at sample 0 and beat 0, with a fixed 120 bpm in 4/4. The Valid bits
    // tell the plug-in which fields it may read.
    context = {};
    context.sampleRate = settings.sampleRate;
    context.tempo = 120.0;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;
    context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid
                  | Vst::ProcessContext::kTimeSigValid | Vst::ProcessContext::kProjectTimeMusicValid;
}

void PluginInstance::stopProcessing()
{
    if (processing)
    {
        // The transport stops: one call without audio and without kPlaying, as hosts send
        // when they only flush parameters. JUCE's controller stops passing its edits on to
        // the processor while the last context said "playing", so without this the
        // instance would ignore setParamNormalized from now on.
        context.state &= ~static_cast<Steinberg::uint32> (Vst::ProcessContext::kPlaying);
        // Zero initialisation leaves the sample and bus counts at 0, so no audio buffer is
        // involved. The call has to precede setProcessing(false), while the plug-in still accepts
        // process calls.
        Vst::ProcessData flush {};
        flush.processMode = settings.processMode;
        flush.symbolicSampleSize = Vst::kSample32;
        flush.processContext = &context;
        processorPtr->process (flush);

        processorPtr->setProcessing (false);
    }
    processing = false;
    if (active)
        componentPtr->setActive (false);
    active = false;
}

void PluginInstance::processStereoBlock (const float* const* input, float* const* output, int numSamples,
                                         ParameterChangeList* inputChanges)
{
    if (! processing)
        throw HostError ("internal: processStereoBlock before startProcessing");

    // The caller's pointers are passed on without copying, so input and output must each hold two
    // channels of at least numSamples samples.
    Vst::AudioBusBuffers inBus {}, outBus {};
    inBus.numChannels = 2;
    inBus.channelBuffers32 = const_cast<Vst::Sample32**> (input);
    outBus.numChannels = 2;
    outBus.channelBuffers32 = const_cast<Vst::Sample32**> (output);

    // Gives the processor somewhere to report its own parameter changes. The list lives for this
    // call and its contents are dropped.
    ParameterChangeList outputChanges;

    Vst::ProcessData data {};
    data.processMode = settings.processMode;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = inputChanges;
    data.outputParameterChanges = &outputChanges;
    data.processContext = &context;

    const auto result = processorPtr->process (data);
    if (result != kResultTrue)
        throw HostError ("the plug-in failed to process a block (" + resultName (result) + ")");

    // The transport moves on only after a block succeeded. Musical time is recomputed from the
    // total sample count, so rounding errors do not add up: 24000 samples at 48000 Hz are 0.5 s,
    // and 0.5 * 120 / 60 gives 1.0 quarter note.
    context.projectTimeSamples += numSamples;
    context.projectTimeMusic = (double) context.projectTimeSamples / settings.sampleRate * context.tempo / 60.0;
}

} // namespace vhost
