// What the plots show, measured on audio rendered by the built module through the VST3
// host core: transfer curves of the drive shapes, filter magnitude responses from
// impulses, and the level over time while the motion LFO sweeps a target.
#pragma once

#include "module_loader.h"
#include "parameter_settings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace vplot
{
using Settings = std::vector<vhost::ParameterSetting>;

// Loads the module once; each render gets a fresh instance, so nothing carries over.
class ModuleRenderer
{
public:
    // Throws vhost::HostError when the bundle cannot be loaded.
    explicit ModuleRenderer (const std::string& bundlePath);
    ~ModuleRenderer();

    // One or two input channels; the result always has two.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, const Settings&) const;

    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 512;

private:
    std::unique_ptr<vhost::Vst3Module> module;
};

struct Curve
{
    std::vector<double> x, y;
};

// The drive stage alone (filters off, mix 1, no gain, no width, no motion): the output
// for a ramp of `points` samples from -1 to +1. An even count keeps an exact 0 out of the
// ramp: the module takes a zero input for silence and mutes a loud output there (its
// guard against runaway filters), which would cut a spike into Warps Fold's curve.
Curve measureTransfer (const ModuleRenderer&, const std::string& shape, double drive, int points = 1000);

// The chain's magnitude response in dB at each frequency, from an impulse rendered with
// the drive shape "Clean" at drive 0 plus `filterSettings`. The impulse is small so that
// no stage clips and the guard against runaway filters stays out; when either acts all
// the same, std::runtime_error is thrown instead of giving a wrong curve.
std::vector<double> measureMagnitudeDb (const ModuleRenderer&, const Settings& filterSettings,
                                        const std::vector<double>& frequencies);

// Windowed RMS level (dB) over `seconds` of `input` rendered with `settings`; with
// sideChannel the level of (left - right) / 2, else of the left channel.
Curve measureLevelOverTime (const ModuleRenderer&, const juce::AudioBuffer<float>& input,
                            const Settings&, bool sideChannel);

// Test signals; a mono one feeds both channels.
juce::AudioBuffer<float> sine (int samples, double frequency, float peak);
// A sine on the left and a cosine on the right: a steady side signal for the width stage.
juce::AudioBuffer<float> quadratureSines (int samples, double frequency, float peak);
} // namespace vplot
