// Loudness measurement through libebur128.
#include "loudness.h"

#include "host_error.h"

#include <ebur128.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace vhost
{
namespace
{
constexpr double gatingBlockSeconds = 0.4, shortTermSeconds = 3.0;

// Lets unique_ptr own the C state, so it is also freed when the constructor throws.
struct StateDeleter
{
    // ebur128_destroy takes the address of the pointer and sets it to null; here that is only the
    // by-value parameter.
    void operator() (ebur128_state* state) const { ebur128_destroy (&state); }
};

// Amplitude ratio to dB: 1.0 gives 0, 0.5 about -6.02. Zero, whose logarithm is undefined, becomes
// minus infinity.
double decibels (double linear)
{
    return linear > 0 ? 20.0 * std::log10 (linear) : -INFINITY;
}
} // namespace

struct LoudnessMeter::State
{
    std::unique_ptr<ebur128_state, StateDeleter> meter;
    unsigned long rate;
};

LoudnessMeter::LoudnessMeter (int numChannels, double sampleRate) : channels (numChannels)
{
    const auto rate = (unsigned long) std::lround (sampleRate);
    state.reset (new State { std::unique_ptr<ebur128_state, StateDeleter> (
                                 ebur128_init ((unsigned) channels, rate,
                                               EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK)),
                             rate });
    // Checked before the buffer is sized below: a negative count cast to size_t would ask for an
    // enormous one.
    if (state->meter == nullptr || channels <= 0)
        throw HostError ("cannot measure loudness at " + std::to_string (rate) + " Hz with "
                         + std::to_string (channels) + " channels");
    // Handed to libebur128 a second at a time, however the samples arrive, so that a
    // programme measures the same whether it came whole or in pieces.
    chunkFrames = (size_t) rate;
    // Room for one chunk of interleaved samples: 48000 Hz in stereo makes 96000 floats.
    pending.resize (chunkFrames * (size_t) channels);
}

LoudnessMeter::~LoudnessMeter() = default;

// Passes on a full chunk from add() or the partial one left at result(). With nothing pending it
// changes nothing, so result() may be called twice in a row.
void LoudnessMeter::measurePending()
{
    if (pendingFrames > 0 && ebur128_add_frames_float (state->meter.get(), pending.data(), pendingFrames) != EBUR128_SUCCESS)
        throw HostError ("loudness measurement failed");
    totalFrames += pendingFrames;
    pendingFrames = 0;
}

void LoudnessMeter::add (const float* const* samples, int numFrames)
{
    for (int i = 0; i < numFrames; ++i)
    {
        // Interleaves: in stereo, channel 1 of pending frame 5 lands at 5 * 2 + 1 = 11.
        for (int c = 0; c < channels; ++c)
            pending[pendingFrames * (size_t) channels + (size_t) c] = samples[c][i];
        // Emptying the chunk as soon as it fills keeps the next frame's index inside the buffer.
        if (++pendingFrames == chunkFrames)
            measurePending();
    }
}

Loudness LoudnessMeter::result()
{
    // The last partial chunk must go in first, or the length and the measures below would miss it.
    measurePending();
    auto* meter = state->meter.get();
    Loudness result;
    const auto seconds = (double) totalFrames / (double) state->rate;
    double value = 0;
    // At 48000 Hz, 19200 frames are 0.4 s and get a value; 19199 leave it empty.
    if (seconds >= gatingBlockSeconds && ebur128_loudness_global (meter, &value) == EBUR128_SUCCESS)
        result.integratedLufs = std::isfinite (value) ? value : -INFINITY;
    if (seconds >= shortTermSeconds && ebur128_loudness_range (meter, &value) == EBUR128_SUCCESS)
        result.rangeLu = value;
    // Nothing above the absolute gate has no range either, rather than a range of 0 LU.
    if (result.rangeLu && result.integratedLufs && std::isinf (*result.integratedLufs))
        result.rangeLu = -INFINITY;

    // Linear, and zero until a channel exceeds it, so silence comes out as minus infinity.
    double peak = 0;
    for (int c = 0; c < channels; ++c)
        if (ebur128_true_peak (meter, (unsigned) c, &value) == EBUR128_SUCCESS)
            peak = std::max (peak, value);
    result.truePeakDbtp = decibels (peak);
    return result;
}

Loudness measureLoudness (const juce::AudioBuffer<float>& samples, double sampleRate)
{
    LoudnessMeter meter (samples.getNumChannels(), sampleRate);
    meter.add (samples.getArrayOfReadPointers(), samples.getNumSamples());
    return meter.result();
}

std::string loudnessText (const std::optional<double>& value, const char* unit)
{
    if (! value)
        return "too short";
    if (std::isinf (*value))
        return std::string ("-inf ") + unit;
    char text[32];
    // A value just under zero reads 0.0, not -0.0.
    std::snprintf (text, sizeof (text), "%.1f %s", *value > -0.05 && *value < 0.0 ? 0.0 : *value, unit);
    return text;
}

std::string truePeakText (double dbtp)
{
    // A plain double always fills the optional, so "too short" cannot appear here.
    return loudnessText (dbtp, "dBTP");
}
} // namespace vhost
