// Sample-rate conversion through libsoxr.
#include "resample.h"

#include "host_error.h"

#include <soxr.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace vhost
{
juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& input, double fromRate, double toRate)
{
    const auto channels = (unsigned) input.getNumChannels();
    const auto inFrames = (size_t) input.getNumSamples();
    // Audio lives between about 1 kHz and 768 kHz; a header claiming 2 Hz is damaged, and
    // converting it to 48 kHz would stretch every sample into thousands.
    const auto ratio = toRate / fromRate;
    if (! (fromRate >= 1000 && toRate >= 1000) || ! std::isfinite (ratio) || ratio > 256 || ratio < 1.0 / 256)
        throw UsageError ("cannot resample from " + std::to_string ((long long) fromRate) + " Hz to "
                          + std::to_string ((long long) toRate) + " Hz (rates below 1000 Hz, or more than 256 times "
                          "apart, are not audio)");
    // A file that claims a tiny rate would come out longer than a buffer can be.
    const auto expected = (double) inFrames * toRate / fromRate;
    if (expected > (double) std::numeric_limits<int>::max() / 2)
        throw UsageError ("too long once resampled to " + std::to_string ((long long) toRate) + " Hz");
    const auto outFrames = (size_t) std::llround (expected);
    juce::AudioBuffer<float> output ((int) channels, (int) outFrames);
    output.clear();
    if (inFrames == 0 || outFrames == 0)
        return output;

    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    std::unique_ptr<soxr, decltype (&soxr_delete)> converter (
        soxr_create (fromRate, toRate, channels, &error, &io, &quality, nullptr), &soxr_delete);
    if (error != nullptr || converter == nullptr)
        throw HostError (std::string ("resampling failed: ") + (error != nullptr ? error : "no converter"));

    // Channels stay in their own arrays on both sides ("split" in soxr's terms). The
    // whole input goes in at once; then empty input flushes what the filters still hold,
    // until soxr has nothing more or the output is full.
    std::vector<const float*> in (channels);
    std::vector<float*> out (channels);
    size_t made = 0;
    for (bool inputGiven = false;;)
    {
        for (unsigned c = 0; c < channels; ++c)
        {
            in[c] = input.getReadPointer ((int) c);
            out[c] = output.getWritePointer ((int) c) + made;
        }
        size_t used = 0, done = 0;
        error = soxr_process (converter.get(), inputGiven ? nullptr : (soxr_in_t) in.data(), inputGiven ? 0 : inFrames,
                              &used, (soxr_out_t) out.data(), outFrames - made, &done);
        if (error != nullptr)
            throw HostError (std::string ("resampling failed: ") + error);
        made += done;
        if ((inputGiven && done == 0) || made == outFrames)
            break;
        inputGiven = true;
    }
    // soxr may round the length the other way by a frame; what it did not make stays silent.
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
