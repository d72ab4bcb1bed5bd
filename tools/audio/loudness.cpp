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

struct StateDeleter
{
    void operator() (ebur128_state* state) const { ebur128_destroy (&state); }
};

double decibels (double linear)
{
    return linear > 0 ? 20.0 * std::log10 (linear) : -INFINITY;
}
} // namespace

Loudness measureLoudness (const juce::AudioBuffer<float>& samples, double sampleRate)
{
    const auto channels = (unsigned) samples.getNumChannels();
    const auto rate = (unsigned long) std::lround (sampleRate);
    std::unique_ptr<ebur128_state, StateDeleter> state (
        ebur128_init (channels, rate, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK));
    if (state == nullptr || channels == 0)
        throw HostError ("cannot measure loudness at " + std::to_string (rate) + " Hz with "
                         + std::to_string (channels) + " channels");

    // libebur128 takes interleaved frames; a second at a time keeps the copy small.
    const auto frames = (size_t) samples.getNumSamples();
    const auto chunk = (size_t) rate;
    std::vector<float> interleaved (chunk * channels);
    for (size_t start = 0; start < frames; start += chunk)
    {
        const auto count = std::min (chunk, frames - start);
        for (size_t i = 0; i < count; ++i)
            for (unsigned c = 0; c < channels; ++c)
                interleaved[i * channels + c] = samples.getSample ((int) c, (int) (start + i));
        if (ebur128_add_frames_float (state.get(), interleaved.data(), count) != EBUR128_SUCCESS)
            throw HostError ("loudness measurement failed");
    }

    Loudness result;
    const auto seconds = (double) frames / (double) rate;
    double value = 0;
    if (seconds >= gatingBlockSeconds && ebur128_loudness_global (state.get(), &value) == EBUR128_SUCCESS)
        result.integratedLufs = std::isfinite (value) ? value : -INFINITY;
    if (seconds >= shortTermSeconds && ebur128_loudness_range (state.get(), &value) == EBUR128_SUCCESS)
        result.rangeLu = value;
    // Nothing above the absolute gate has no range either, rather than a range of 0 LU.
    if (result.rangeLu && result.integratedLufs && std::isinf (*result.integratedLufs))
        result.rangeLu = -INFINITY;

    double peak = 0;
    for (unsigned c = 0; c < channels; ++c)
        if (ebur128_true_peak (state.get(), c, &value) == EBUR128_SUCCESS)
            peak = std::max (peak, value);
    result.truePeakDbtp = decibels (peak);
    return result;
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
    return loudnessText (dbtp, "dBTP");
}
} // namespace vhost
