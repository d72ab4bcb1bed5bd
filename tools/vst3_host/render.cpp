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
void validateRenderShape (int numChannels, double sampleRate, int blockSize)
{
    if (blockSize <= 0)
        throw UsageError ("block size must be at least 1, got " + std::to_string (blockSize));
    if (! (sampleRate > 0) || ! std::isfinite (sampleRate))
        throw UsageError ("sample rate must be above 0, got " + std::to_string (sampleRate));
    if (numChannels < 1 || numChannels > 2)
        throw UsageError ("only mono and stereo input can be rendered, got " + std::to_string (numChannels) + " channels");
}

void loadPresetFile (PluginInstance& plugin, const PresetFile& preset)
{
    const auto ours = plugin.componentClass().cidHex();
    if (preset.classId != ours)
        throw UsageError ("the preset is for another plug-in (class " + preset.classId + ", not " + ours + ")");
    try
    {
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

RenderResult renderWithInstance (PluginInstance& plugin, const RenderRequest& request)
{
    const auto& input = request.input;
    validateRenderShape (input.getNumChannels(), request.sampleRate, request.blockSize);

    std::unique_lock<std::mutex> hostThread;
    if (request.hostThread != nullptr)
        hostThread = std::unique_lock<std::mutex> (*request.hostThread);

    if (request.state)
    {
        if (! startsWithXmlBlock (*request.state))
            throw UsageError ("the state file is not a state saved by this host");
        plugin.loadState (*request.state);
    }

    if (request.preset)
        loadPresetFile (plugin, *request.preset);

    RenderResult result;
    const auto parameters = plugin.parameters();
    // A parameter set twice (by a preset, then by hand) keeps the later value only: two
    // points at the same sample would leave the choice to the plug-in.
    std::vector<ResolvedSetting> resolved;
    for (const auto& setting : request.settings)
        resolved.push_back (resolveSetting (plugin, parameters, setting));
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

    const auto total = input.getNumSamples();
    result.output.setSize (2, total);
    result.output.clear();

    plugin.startProcessing ({ request.sampleRate, request.blockSize, request.processMode });
    if (hostThread.owns_lock())
        hostThread.unlock();

    // Blocks are copied in, so a mono file can feed both channels and the plug-in never
    // touches the caller's buffer.
    juce::AudioBuffer<float> blockIn (2, request.blockSize);
    const auto started = std::chrono::steady_clock::now();

    for (int position = 0; position < total; position += request.blockSize)
    {
        const auto count = std::min (request.blockSize, total - position);
        for (int channel = 0; channel < 2; ++channel)
            blockIn.copyFrom (channel, 0, input, std::min (channel, input.getNumChannels() - 1), position, count);

        const float* inputs[] = { blockIn.getReadPointer (0), blockIn.getReadPointer (1) };
        float* outputs[] = { result.output.getWritePointer (0, position), result.output.getWritePointer (1, position) };
        plugin.processStereoBlock (inputs, outputs, count, position == 0 ? &firstBlockChanges : nullptr);

        if (request.progress)
            request.progress (position + count, total);
    }

    result.processSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    if (request.hostThread != nullptr)
        hostThread.lock();
    plugin.stopProcessing();
    result.stateAfter = plugin.saveState();
    return result;
}

RenderResult renderThroughModule (const std::string& bundlePath, const RenderRequest& request)
{
    validateRenderShape (request.input.getNumChannels(), request.sampleRate, request.blockSize);
    auto module = Vst3Module::open (bundlePath);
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
    return renderThroughModule (bundlePath, request).output;
}
} // namespace vhost
