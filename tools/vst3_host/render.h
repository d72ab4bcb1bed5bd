// Streams audio through a loaded effect the way a host renders a track: state, then
// settings (on the controller and as parameter changes at the start of the first block),
// processing set-up, activation, and process() block after block.
#pragma once

#include "parameter_settings.h"
#include "plugin_instance.h"
#include "preset_file.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vhost
{
// All a render needs but its audio.
struct RenderSetup
{
    double sampleRate = 48000;
    int blockSize = 512;                         // the last block may be shorter
    Steinberg::int32 processMode = Steinberg::Vst::kOffline;
    std::vector<ParameterSetting> settings;      // applied after the state
    std::optional<std::vector<char>> state;      // a stream saved by the component
    std::optional<PresetFile> preset;            // a .vstpreset, loaded before the settings
    // When instances render side by side: held for every call other than process(), as
    // a host makes those calls from its one UI thread.
    std::mutex* hostThread = nullptr;
};

struct RenderRequest : RenderSetup
{
    juce::AudioBuffer<float> input;              // one channel (fed to both) or two
};

// Where a streamed render's audio comes from, a block at a time.
class BlockSource
{
public:
    virtual ~BlockSource() = default;
    virtual long long totalFrames() const = 0;
    // The next `count` frames into both channels (a mono source feeds both).
    virtual void read (float* const* stereo, int count) = 0;
};

// Where a streamed render's output goes, a block at a time.
class BlockSink
{
public:
    virtual ~BlockSink() = default;
    virtual void write (const float* const* stereo, int count) = 0;
};

struct StreamResult
{
    std::vector<ResolvedSetting> applied;
    // After a state or preset: every parameter as the render starts with it (what the
    // state or preset set, then the settings), so that a summary can say what was heard.
    std::vector<ResolvedSetting> values;
    std::vector<char> stateAfter;                // the component's state after the last block
    double processSeconds = 0;                   // wall-clock time of the process() calls
};

struct RenderResult : StreamResult
{
    juce::AudioBuffer<float> output;             // two channels, as long as the input
};

// Both states of a preset file, as a host loads one. Throws UsageError when the file is
// for another class and HostError when the plug-in refuses a state.
void loadPresetFile (PluginInstance&, const PresetFile&);

// Throws UsageError for a bad request (block size, rate, settings, state) and HostError
// when the plug-in fails; whatever the source or sink throw passes through.
StreamResult renderStream (PluginInstance&, const RenderSetup&, BlockSource&, BlockSink&);

// The same for audio in memory; also refuses a channel count other than one or two.
RenderResult renderWithInstance (PluginInstance&, const RenderRequest&);

// Loads the module, makes one instance, renders, and unloads again.
RenderResult renderThroughModule (const std::string& bundlePath, const RenderRequest&);

juce::AudioBuffer<float> renderThroughModule (const std::string& bundlePath, const juce::AudioBuffer<float>& input,
                                              double sampleRate, int blockSize,
                                              const std::vector<ParameterSetting>& settings = {});

// Checks that do not need the module, so a bad command line fails before loading it.
void validateRenderShape (int numChannels, double sampleRate, int blockSize);
} // namespace vhost
