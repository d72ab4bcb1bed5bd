// Loudness as engineers read it (EBU R 128 / ITU-R BS.1770): integrated loudness, loudness
// range and true peak, measured by libebur128.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vhost
{
struct Loudness
{
    // Empty when the signal is shorter than the measure needs: one 400 ms gating block
    // for the integrated loudness, one 3 s short-term window for the range.
    // Minus infinity (both) for silence, or a signal that never rises above the absolute gate.
    std::optional<double> integratedLufs, rangeLu;
    double truePeakDbtp = 0;   // the loudest channel; minus infinity for silence
};

// Measures a programme as it goes by, a piece at a time, in constant memory.
class LoudnessMeter
{
public:
    // Throws HostError when libebur128 refuses the rate or the channel count.
    LoudnessMeter (int numChannels, double sampleRate);
    ~LoudnessMeter();

    void add (const float* const* channels, int numFrames);
    Loudness result();   // of everything added so far

private:
    void measurePending();

    struct State;
    std::unique_ptr<State> state;
    int channels;
    size_t chunkFrames, pendingFrames = 0, totalFrames = 0;
    std::vector<float> pending;   // interleaved, as libebur128 takes frames
};

// Every channel of the buffer, as a programme of that many channels. Throws HostError when
// libebur128 refuses the rate or the channel count.
Loudness measureLoudness (const juce::AudioBuffer<float>&, double sampleRate);

// "-18.1 LUFS", "-inf LUFS", "too short"; the unit follows the number.
std::string loudnessText (const std::optional<double>& value, const char* unit);
std::string truePeakText (double dbtp);
} // namespace vhost
