// Sample-rate conversion through libsoxr.
#include "resample.h"

#include "host_error.h"

#include <soxr.h>

#include <cmath>
#include <limits>
#include <cstdio>
#include <vector>

namespace vhost
{
juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& input, double fromRate, double toRate)
{
    const auto channels = (unsigned) input.getNumChannels();
    const auto inFrames = (size_t) input.getNumSamples();
    if (! (fromRate > 0 && toRate > 0) || ! std::isfinite (fromRate / toRate))
        throw UsageError ("cannot resample from " + std::to_string (fromRate) + " Hz to " + std::to_string (toRate) + " Hz");
    // A file that claims a tiny rate would come out longer than a buffer can be.
    const auto expected = (double) inFrames * toRate / fromRate;
    if (expected > (double) std::numeric_limits<int>::max() / 2)
        throw UsageError ("too long once resampled to " + std::to_string ((long long) toRate) + " Hz");
    const auto outFrames = (size_t) std::llround (expected);
    juce::AudioBuffer<float> output ((int) channels, (int) outFrames);
    output.clear();
    if (inFrames == 0 || outFrames == 0)
        return output;

    // Channels stay in their own arrays on both sides ("split" in soxr's terms).
    std::vector<const float*> in (channels);
    std::vector<float*> out (channels);
    for (unsigned c = 0; c < channels; ++c)
    {
        in[c] = input.getReadPointer ((int) c);
        out[c] = output.getWritePointer ((int) c);
    }
    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (SOXR_HQ, 0);
    size_t used = 0, made = 0;
    const auto error = soxr_oneshot (fromRate, toRate, channels, (soxr_in_t) in.data(), inFrames, &used,
                                     (soxr_out_t) out.data(), outFrames, &made, &io, &quality, nullptr);
    if (error != nullptr)
        throw HostError (std::string ("resampling failed: ") + error);
    // soxr may round the length the other way; more than a frame short would be a gap.
    if (made + 1 < outFrames)
        throw HostError ("resampling made " + std::to_string (made) + " of " + std::to_string (outFrames) + " frames");
    output.setSize ((int) channels, (int) made, true);
    return output;
}

std::string describeResampling (double fromRate, double toRate)
{
    char text[96];
    std::snprintf (text, sizeof (text), "resampled from %.0f Hz to %.0f Hz (soxr, high quality)", fromRate, toRate);
    return text;
}

bool ratesDiffer (double a, double b)
{
    return std::abs (a - b) > 0.5;
}
} // namespace vhost
