// Renders audio through a loaded effect block by block.
#include "render.h"

#include "host_error.h"
#include "parameter_changes.h"
#include "state_block.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vhost
{
// Pulls audio from a source, runs it through the plug-in in blocks and pushes the result to a
// sink, so one loop serves buffers in memory and other streams alike. A saved state goes in first,
// then a preset, then single settings, each overriding what came before, and all of it before
// processing starts. If a host mutex is given, it is held for preparation and closing but not
// during the block loop. The buffer-based functions wrap their audio in a source and a sink and
// end up in renderStream.
void validateRenderShape (int numChannels, double sampleRate, int blockSize)
{
    if (blockSize <= 0)
        throw UsageError ("block size must be at least 1, got " + std::to_string (blockSize));
    // The negated comparison also refuses NaN, for which sampleRate > 0 is false; isfinite then
    // catches infinity.
    if (! (sampleRate > 0) || ! std::isfinite (sampleRate))
        throw UsageError ("sample rate must be above 0, got " + std::to_string (sampleRate));
    if (numChannels < 1 || numChannels > 2)
        throw UsageError ("only mono and stereo input can be rendered, got " + std::to_string (numChannels) + " channels");
}

void loadPresetFile (PluginInstance& plugin, const PresetFile& preset)
{
    const auto ours = plugin.componentClass().cidHex();
    // Tested before any bytes are loaded, so a preset of another class leaves the plug-in's
    // settings as they were.
    if (preset.classId != ours)
        throw UsageError ("the preset is for another plug-in (class " + preset.classId + ", not " + ours + ")");
    try
    {
        // The component's state goes first because loadState also updates a separate controller
        // from it; the controller's own state then has the last word.
        plugin.loadState (preset.componentState);
        if (preset.controllerState)
            plugin.loadControllerState (*preset.controllerState);
    }
    catch (const HostError& e)
    {
        throw HostError (std::string ("the preset could not be loaded: ") + e.what());
    }
    // The plug-in takes any bytes without complaint and keeps its settings: a state that
    // is not the block it saves would render as if no preset had been given.
    if (! startsWithXmlBlock (preset.componentState))
        throw UsageError ("damaged preset: its component state is not one the plug-in saves");
}

StreamResult renderStream (PluginInstance& plugin, const RenderSetup& setup, BlockSource& source, BlockSink& sink)
{
    // The channel count is a fixed 2 because source and sink exchange stereo blocks; mono input is
    // widened by the source.
    validateRenderShape (2, setup.sampleRate, setup.blockSize);

    // Starts without a mutex, so owns_lock() is simply false when the caller supplied none.
    std::unique_lock<std::mutex> hostThread;
    if (setup.hostThread != nullptr)
        hostThread = std::unique_lock<std::mutex> (*setup.hostThread);

    if (setup.state)
    {
        if (! startsWithXmlBlock (*setup.state))
            throw UsageError ("the state file is not a state saved by this host");
        plugin.loadState (*setup.state);
    }

    if (setup.preset)
        loadPresetFile (plugin, *setup.preset);

    StreamResult result;
    const auto parameters = plugin.parameters();
    // A parameter set twice (by a preset, then by hand) keeps the later value only: two
    // points at the same sample would leave the choice to the plug-in.
    std::vector<ResolvedSetting> resolved;
    // Every setting is resolved before the first is applied, so a bad name or value throws before
    // any of them reaches the controller.
    for (const auto& setting : setup.settings)
        resolved.push_back (resolveSetting (plugin, parameters, setting));
    // An entry stays only if no later one has its ID: A=1, B=2, A=3 leaves B=2 and then A=3.
    for (auto it = resolved.begin(); it != resolved.end(); ++it)
        if (std::none_of (it + 1, resolved.end(), [&] (const ResolvedSetting& later) { return later.parameter.id == it->parameter.id; }))
            result.applied.push_back (*it);

    // Like a host: the controller learns the value (and, while nothing plays, passes it
    // on), and the processor gets it as a change at the first sample.
    ParameterChangeList firstBlockChanges;
    for (const auto& applied : result.applied)
    {
        plugin.setParameterOnController (applied.parameter.id, applied.normalized);
        Steinberg::int32 queueIndex = 0, pointIndex = 0;
        firstBlockChanges.addParameterData (applied.parameter.id, queueIndex)->addPoint (0, applied.normalized, pointIndex);
    }
    // Read after the settings were applied, so the values show the loaded state with the overrides
    // on top. Without a state or preset the list stays empty.
    if (setup.state || setup.preset)
        for (const auto& parameter : parameters)
        {
            const auto normalized = plugin.controller().getParamNormalized (parameter.id);
            result.values.push_back ({ parameter, { parameter.title, {} }, normalized, plugin.parameterText (parameter.id, normalized) });
        }

    plugin.startProcessing ({ setup.sampleRate, setup.blockSize, setup.processMode });
    // Lets other users of the mutex run during the long part. The test is needed because unlocking
    // a lock that owns nothing throws.
    if (hostThread.owns_lock())
        hostThread.unlock();

    // Blocks are copied in and out, so the plug-in never touches a caller's buffer.
    juce::AudioBuffer<float> blockIn (2, setup.blockSize), blockOut (2, setup.blockSize);
    const auto total = source.totalFrames();
    std::chrono::steady_clock::duration processing {};

    for (long long position = 0; position < total; position += setup.blockSize)
    {
        // The last block may be shorter: 1000 frames in blocks of 512 give 512 and then 488. With
        // a total of 0 the loop does not run and no block is processed.
        const auto count = (int) std::min<long long> (setup.blockSize, total - position);
        source.read (blockIn.getArrayOfWritePointers(), count);
        // Samples the plug-in leaves unwritten then come out as silence and not as the previous
        // block's audio.
        blockOut.clear();

        const float* inputs[] = { blockIn.getReadPointer (0), blockIn.getReadPointer (1) };
        float* outputs[] = { blockOut.getWritePointer (0), blockOut.getWritePointer (1) };
        // The clock runs around the plug-in call alone, so time spent in the source and sink is
        // not counted.
        const auto started = std::chrono::steady_clock::now();
        // The changes go with the first block only; sending them again would reset the parameters
        // at each block.
        plugin.processStereoBlock (inputs, outputs, count, position == 0 ? &firstBlockChanges : nullptr);
        processing += std::chrono::steady_clock::now() - started;

        sink.write (blockOut.getArrayOfReadPointers(), count);
    }

    result.processSeconds = std::chrono::duration<double> (processing).count();
    // Taken back before the plug-in is stopped and its state saved, which belong to the guarded
    // part again.
    if (setup.hostThread != nullptr)
        hostThread.lock();
    plugin.stopProcessing();
    result.stateAfter = plugin.saveState();
    return result;
}

namespace
{
class BufferSource final : public BlockSource
{
public:
    explicit BufferSource (const juce::AudioBuffer<float>& in) : input (in) {}
    long long totalFrames() const override { return input.getNumSamples(); }
    void read (float* const* stereo, int count) override
    {
        // For mono, min(1, 0) is 0, so channel 0 feeds both sides; stereo uses 0 and 1. The caller
        // must not ask for more frames than remain.
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::copy (
                stereo[channel], input.getReadPointer (std::min (channel, input.getNumChannels() - 1), position), count);
        position += count;
    }

private:
    // A reference, so the buffer has to outlive the source.
    const juce::AudioBuffer<float>& input;
    int position = 0;
};

class BufferSink final : public BlockSink
{
public:
    explicit BufferSink (juce::AudioBuffer<float>& out) : output (out) {}
    void write (const float* const* stereo, int count) override
    {
        // copyFrom does not enlarge its target, so the buffer needs two channels and the full
        // length beforehand.
        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, position, stereo[channel], count);
        position += count;
    }

private:
    juce::AudioBuffer<float>& output;
    int position = 0;
};
} // namespace

RenderResult renderWithInstance (PluginInstance& plugin, const RenderRequest& request)
{
    validateRenderShape (request.input.getNumChannels(), request.sampleRate, request.blockSize);
    RenderResult result;
    // Two channels even for mono input, as the sink writes both, and the full length up front.
    result.output.setSize (2, request.input.getNumSamples());
    result.output.clear();
    BufferSource source (request.input);
    BufferSink sink (result.output);
    // Assigns just the base part of the result, so the output that the sink has filled during the
    // call is kept.
    static_cast<StreamResult&> (result) = renderStream (plugin, request, source, sink);
    return result;
}

RenderResult renderThroughModule (const std::string& bundlePath, const RenderRequest& request)
{
    // Checked here as well, so that a bad request fails before a module is loaded.
    validateRenderShape (request.input.getNumChannels(), request.sampleRate, request.blockSize);
    auto module = Vst3Module::open (bundlePath);
    // Declared after the module and so destroyed before it: the plug-in's terminate and release
    // calls need the module's code still loaded.
    PluginInstance plugin (*module);
    return renderWithInstance (plugin, request);
}

juce::AudioBuffer<float> renderThroughModule (const std::string& bundlePath, const juce::AudioBuffer<float>& input,
                                              double sampleRate, int blockSize,
                                              const std::vector<ParameterSetting>& settings)
{
    RenderRequest request;
    request.input = input;
    request.sampleRate = sampleRate;
    request.blockSize = blockSize;
    request.settings = settings;
    // Passes on the audio alone; timing, applied settings and the final state are dropped.
    return renderThroughModule (bundlePath, request).output;
}
} // namespace vhost
