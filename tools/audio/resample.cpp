// Sample-rate conversion through libsoxr.
#include "resample.h"

#include "host_error.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace vhost
{
namespace
{
// Audio lives between about 1 kHz and 768 kHz; a header claiming 2 Hz is damaged, and
// converting it to 48 kHz would stretch every sample into thousands. Returns the output's length.
size_t checkedOutputLength (size_t inFrames, double fromRate, double toRate)
{
    const auto ratio = toRate / fromRate;
    if (! (fromRate >= 1000 && toRate >= 1000) || ! std::isfinite (ratio) || ratio > 256 || ratio < 1.0 / 256)
        throw UsageError ("cannot resample from " + std::to_string ((long long) fromRate) + " Hz to "
                          + std::to_string ((long long) toRate) + " Hz (rates below 1000 Hz, or more than 256 times "
                          "apart, are not audio)");
    return (size_t) std::llround ((double) inFrames * toRate / fromRate);
}

using SoxrPointer = std::unique_ptr<soxr, decltype (&soxr_delete)>;

SoxrPointer makeConverter (unsigned channels, double fromRate, double toRate)
{
    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    SoxrPointer converter (soxr_create (fromRate, toRate, channels, &error, &io, &quality, nullptr), &soxr_delete);
    if (error != nullptr || converter == nullptr)
        throw HostError (std::string ("resampling failed: ") + (error != nullptr ? error : "no converter"));
    return converter;
}
} // namespace

juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& input, double fromRate, double toRate)
{
    const auto channels = (unsigned) input.getNumChannels();
    const auto inFrames = (size_t) input.getNumSamples();
    const auto outFrames = checkedOutputLength (inFrames, fromRate, toRate);
    // Held whole, the result must fit a buffer; streamed, any length converts.
    if (outFrames > (size_t) std::numeric_limits<int>::max() / 2)
        throw UsageError ("too long once resampled to " + std::to_string ((long long) toRate) + " Hz");
    juce::AudioBuffer<float> output ((int) channels, (int) outFrames);
    output.clear();
    if (inFrames == 0 || outFrames == 0)
        return output;

    const auto converter = makeConverter (channels, fromRate, toRate);
    soxr_error_t error = nullptr;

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

struct StreamingResampler::Converter
{
    SoxrPointer soxr;
};

StreamingResampler::StreamingResampler (int numChannels, double fromRate, double toRate, long long inputFrames)
    : channels (numChannels),
      noInput ((size_t) std::max (numChannels, 1), nullptr),
      outputLength ((long long) checkedOutputLength ((size_t) inputFrames, fromRate, toRate))
{
    // Given the whole input and room for the whole output at once, soxr takes only the
    // input that output needs (its own rule, below) and the rest is never heard: cut at
    // the same frame, so that the pieces add up to the same result.
    const auto inputPerOutput = fromRate / toRate;
    inputToUse = std::min (inputFrames, (long long) std::ceil ((double) outputLength * inputPerOutput));
    if (inputFrames > 0 && outputLength > 0)
        converter.reset (new Converter { makeConverter ((unsigned) channels, fromRate, toRate) });
    else
        filtersEmpty = true;
}

StreamingResampler::~StreamingResampler() = default;

int StreamingResampler::collect (const float* const* in, size_t numFrames, bool flushing, float* const* out, int room)
{
    const auto wanted = (size_t) std::min<long long> (room, outputLength - made);
    size_t done = 0;
    // Channels stay in their own arrays on both sides ("split" in soxr's terms); no input
    // pointer asks soxr to flush what its filters hold.
    const auto error = soxr_process (converter->soxr.get(), flushing ? nullptr : (soxr_in_t) in, numFrames, nullptr,
                                     (soxr_out_t) out, wanted, &done);
    if (error != nullptr)
        throw HostError (std::string ("resampling failed: ") + error);
    made += (long long) done;
    return (int) done;
}

int StreamingResampler::convert (const float* const* in, int numFrames, float* const* out, int room)
{
    if (converter == nullptr)
        return 0;
    const auto taken = std::min<long long> (numFrames, inputToUse - inputUsed);
    inputUsed += taken;
    return collect (taken > 0 ? in : noInput.data(), (size_t) taken, false, out, room);
}

int StreamingResampler::finish (float* const* out, int room)
{
    if (! filtersEmpty)
    {
        const auto done = made < outputLength ? collect (nullptr, 0, true, out, room) : 0;
        if (done > 0)
            return done;
        filtersEmpty = true;
    }
    // soxr may round the length the other way by a frame; what it did not make stays silent.
    const auto silent = (int) std::min<long long> (room, outputLength - made);
    for (int c = 0; c < channels; ++c)
        std::fill (out[c], out[c] + silent, 0.0f);
    made += silent;
    return silent;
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
