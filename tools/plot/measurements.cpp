// Renders test signals through the module and turns the output into curves.
#include "measurements.h"

#include "plugin_instance.h"
#include "render.h"
#include "signal_analysis.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vplot
{
namespace
{
// A fresh instance starts at these anyway; naming them keeps each measurement readable
// on its own and safe against a change of default.
Settings neutralChain()
{
    return { { "drive", "0" }, { "type", "Clean" }, { "gain", "0" }, { "mix", "1" }, { "wide", "0" },
             { "motion", "0" }, { "hp_freq", "0" }, { "hp_res", "0" }, { "lp_freq", "22000" }, { "lp_res", "0" } };
}

// Takes base by value, so the caller's list stays as it was. A name already present is changed in
// place and a new one is added at the end: with neutralChain() as base, "motion" is replaced while
// "resonator" becomes an eleventh entry. An added entry is searched too, so if overrides repeats a
// name the last value wins.
Settings withOverrides (Settings base, const Settings& overrides)
{
    for (const auto& o : overrides)
    {
        bool replaced = false;
        for (auto& b : base)
            if (b.name == o.name)
            {
                b.value = o.value;
                replaced = true;
            }
        if (! replaced)
            base.push_back (o);
    }
    return base;
}

// Copies the samples out, so the result stays valid after a temporary buffer from render() is
// gone.
std::vector<float> channelSamples (const juce::AudioBuffer<float>& buffer, int channel)
{
    const auto* data = buffer.getReadPointer (channel);
    return { data, data + buffer.getNumSamples() };
}

// responseTo() divides this height out again, so it sets how hard the chain is driven, not the
// scale of the result.
constexpr float impulseHeight = 0.1f;
constexpr int impulseLength = 16384;      // far longer than the slowest decay plotted
// At 44.1 kHz a window spans about 23 ms and the hop about 6 ms, so neighbouring windows share
// three quarters of their samples.
constexpr int rmsWindow = 1024;
constexpr int rmsHop = 256;
} // namespace

ModuleRenderer::ModuleRenderer (const std::string& bundlePath)
    : module (vhost::Vst3Module::open (bundlePath))
{
}

ModuleRenderer::~ModuleRenderer() = default;

// The instance lives for this one call, so filter and LFO state cannot leak from one measurement
// into the next. Input longer than blockSize is spread over several blocks: a ramp of 1000 samples
// needs two.
juce::AudioBuffer<float> ModuleRenderer::render (const juce::AudioBuffer<float>& input, const Settings& settings) const
{
    vhost::PluginInstance instance (*module);
    vhost::RenderRequest request;
    request.input = input;
    request.sampleRate = sampleRate;
    request.blockSize = blockSize;
    request.settings = settings;
    return vhost::renderWithInstance (instance, request).output;
}

// Output sample i is paired with input sample i, so the curve holds only while the chain adds no
// delay.
Curve measureTransfer (const ModuleRenderer& renderer, const std::string& shape, double drive, int points)
{
    // A single point would make the divisor points - 1 below zero.
    if (points < 2)
        throw std::invalid_argument ("a transfer curve needs at least two points");

    juce::AudioBuffer<float> ramp (1, points);
    Curve curve;
    for (int i = 0; i < points; ++i)
    {
        // With 201 points, i = 125 gives -1 + 250 / 200 = 0.25. With 1000 points the two middle
        // samples are about -0.001 and +0.001, so none is exactly 0.
        const auto x = -1.0f + 2.0f * (float) i / (float) (points - 1);
        ramp.setSample (0, i, x);
        curve.x.push_back (x);
    }

    const auto output = renderer.render (ramp, withOverrides (neutralChain(), { { "type", shape }, { "drive", juce::String (drive).toStdString() } }));
    for (int i = 0; i < points; ++i)
        curve.y.push_back (output.getSample (0, i));
    return curve;
}

std::vector<double> measureMagnitudeDb (const ModuleRenderer& renderer, const Settings& filterSettings,
                                        const std::vector<double>& frequencies)
{
    // The overrides may name any setting, not just filters; a "gain" given here replaces the
    // neutral 0.
    const auto settings = withOverrides (neutralChain(), filterSettings);
    // Renders an impulse of the given height and scales the left output back to what a unit
    // impulse would give. The later DFT is not normalised, so this division is what puts an
    // unchanged signal at 0 dB.
    const auto responseTo = [&renderer, &settings] (float height)
    {
        juce::AudioBuffer<float> impulse (1, impulseLength);
        impulse.clear();
        impulse.setSample (0, 0, height);
        auto response = channelSamples (renderer.render (impulse, settings), 0);
        for (auto& sample : response)
            sample /= height;
        return response;
    };

    // While the chain is linear, a quarter of the impulse gives a quarter of the output,
    // and with a power of two the float arithmetic scales exactly. A stage that clips, or
    // the module's guard against runaway filters (which zeroes a loud output after the
    // input has gone silent), breaks that, since both act at fixed levels.
    const auto response = responseTo (impulseHeight);
    const auto check = responseTo (impulseHeight / 4.0f);
    float peak = 0, largestDifference = 0;
    for (size_t n = 0; n < response.size(); ++n)
    {
        peak = std::max (peak, std::abs (response[n]));
        largestDifference = std::max (largestDifference, std::abs (response[n] - check[n]));
    }
    // The limit is relative to the peak: a response peaking at 1.0 may differ by 0.0001. An
    // all-zero response passes, since 0 is not greater than 0.
    if (largestDifference > 1e-4f * peak)
        throw std::runtime_error ("the impulse response depends on the impulse's height: a stage clipped, or the module's "
                                  "guard against runaway filters cut the response short");

    std::vector<double> decibels;
    for (const auto magnitude : dftMagnitudes (response, ModuleRenderer::sampleRate, frequencies))
        decibels.push_back (toDecibels (magnitude));
    return decibels;
}

Curve measureLevelOverTime (const ModuleRenderer& renderer, const juce::AudioBuffer<float>& input,
                            const Settings& settings, bool sideChannel)
{
    const auto output = renderer.render (input, withOverrides (neutralChain(), settings));
    auto measured = channelSamples (output, 0);
    // Overwrites the left channel's copy with the side signal: left 0.3 and right -0.1 give 0.2.
    // Identical channels give 0 throughout.
    if (sideChannel)
        for (int n = 0; n < output.getNumSamples(); ++n)
            measured[(size_t) n] = (output.getSample (0, n) - output.getSample (1, n)) * 0.5f;

    // Only full windows count, so input shorter than rmsWindow gives an empty curve.
    const auto trace = windowedRms (measured, ModuleRenderer::sampleRate, rmsWindow, rmsHop);
    Curve curve;
    curve.x = trace.seconds;
    // The floor keeps silence at -120 dB, where the logarithm of 0 would have no finite value to
    // plot.
    for (const auto rms : trace.rms)
        curve.y.push_back (toDecibels (rms, -120.0));
    return curve;
}

juce::AudioBuffer<float> sine (int samples, double frequency, float peak)
{
    juce::AudioBuffer<float> s (1, samples);
    // The phase is computed afresh as step * n, so rounding errors do not add up over a long
    // signal.
    const auto step = 2.0 * juce::MathConstants<double>::pi * frequency / ModuleRenderer::sampleRate;
    for (int n = 0; n < samples; ++n)
        s.setSample (0, n, peak * (float) std::sin (step * n));
    return s;
}

juce::AudioBuffer<float> quadratureSines (int samples, double frequency, float peak)
{
    juce::AudioBuffer<float> sines (2, samples);
    const auto step = 2.0 * juce::MathConstants<double>::pi * frequency / ModuleRenderer::sampleRate;
    for (int n = 0; n < samples; ++n)
    {
        // Half the difference of these two is again a sine, at peak / sqrt(2): a peak of 0.3 gives
        // a side amplitude of about 0.212 and an RMS of 0.15.
        sines.setSample (0, n, peak * (float) std::sin (step * n));
        sines.setSample (1, n, peak * (float) std::cos (step * n));
    }
    return sines;
}
} // namespace vplot
