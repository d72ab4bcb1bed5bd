// A built-in test signal, so a render needs no input file: six seconds of a four-chord
// progression of detuned saw plucks over a bass line, a kick and noise hi-hats, spread
// across the stereo field. Deterministic: the same rate always gives the same samples.
#pragma once

#include <vector>

namespace vhost
{
// Each channel's samples, left first. Plain C++: the programmes build without JUCE.
using ChannelSamples = std::vector<std::vector<float>>;

constexpr double demoSignalSeconds = 6.0;

// Two channels, demoSignalSeconds long, peak at -3 dBFS.
ChannelSamples makeDemoSignal (double sampleRate);

// A programme of another kind, for judging the sounds on more than one song: eight
// seconds of pink noise between 80 Hz and 6 kHz, partly correlated between the channels,
// whose level swells from 24 dB down to full and back every five seconds. No tones, no
// transients. Deterministic, sample peak at -6 dBFS.
constexpr double noiseProgrammeSeconds = 8.0;
ChannelSamples makeNoiseProgramme (double sampleRate);

// A percussive programme, the kind of mix a wah, a band-pass or a tape sound goes on:
// three bars at 100 BPM (7.2 seconds) of kick, snare and hats with a rim shot on the
// first beat of the last two bars (the loudest moments, 5 dB above any other), a
// string-plucked bass riff, short chord stabs and organ-like tones held through each bar.
// Deterministic, sample peak at -4 dBFS.
constexpr double drumsProgrammeSeconds = 7.2;
ChannelSamples makeDrumsProgramme (double sampleRate);
} // namespace vhost
