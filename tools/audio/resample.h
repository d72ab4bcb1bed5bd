// Changes an input's sample rate when the user asks to process at another one, with
// libsoxr's high-quality setting: the result plays at the same pitch and speed.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace vhost
{
// Every channel from `fromRate` to `toRate`; the length scales with the rates. Throws
// UsageError for rates below 1000 Hz or more than 256 times apart, or a result too long
// for a buffer, HostError when libsoxr fails.
juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& input, double fromRate, double toRate);

// The same conversion a piece at a time: the frames that come out, joined, are exactly
// what resample() makes of the whole input, however it is cut.
class StreamingResampler
{
public:
    // `inputFrames` is the whole input's length, which fixes the output's. Throws as
    // resample(), but for length: a stream may be as long as it likes.
    StreamingResampler (int numChannels, double fromRate, double toRate, long long inputFrames);
    ~StreamingResampler();

    long long outputFrames() const { return outputLength; }

    // Takes `numFrames` more input frames (none just collects what is ready) and writes up
    // to `room` converted frames to `out`; returns how many. What does not fit waits for
    // the next call, so a caller that takes output before giving input keeps memory small.
    int convert (const float* const* in, int numFrames, float* const* out, int room);

    // Once all input is in: what the filters still hold, then silence up to the output's
    // length, up to `room` frames a call. Returns how many; 0 once the output is complete.
    int finish (float* const* out, int room);

private:
    int collect (const float* const* in, size_t numFrames, bool flushing, float* const* out, int room);

    struct Converter;
    std::unique_ptr<Converter> converter;
    int channels;
    std::vector<const float*> noInput;   // what soxr is handed with no new frames
    long long inputToUse, inputUsed = 0, outputLength, made = 0;
    bool filtersEmpty = false;
};

// The summary's words for it ("resampled from 48000 Hz to 44100 Hz (soxr, high quality)").
std::string describeResampling (double fromRate, double toRate);

// Whether two rates differ by enough to need resampling (file headers store whole Hz).
bool ratesDiffer (double a, double b);
} // namespace vhost
