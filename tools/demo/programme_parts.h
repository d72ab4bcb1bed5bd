// What the built-in programmes are made of: a stereo mix bus, a few instruments they
// share, and the last step that sets a programme's peak. Internal to tools/demo.
#pragma once

#include "demo_signal.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vhost::programme
{
constexpr double pi = 3.14159265358979323846;

double midiToHz (int note);

// Band-limited step correction, so saws and pulses do not alias into a wash of noise.
double polyBlep (double t, double dt);

// White noise in -1..1 from a fixed-seed linear congruential generator.
double nextNoise (std::uint32_t& seed);

class Mix
{
public:
    Mix (double rate, int length) : sampleRate (rate), left ((size_t) length), right ((size_t) length) {}

    // pan -1 (left) .. 1 (right), equal power. Samples past either end are dropped.
    void add (int index, double value, double pan);

    int samplesFor (double seconds) const;

    const double sampleRate;
    std::vector<double> left, right;
};

// Two saws a few cents apart through a one-pole low-pass that closes after the attack.
void addPluck (Mix& mix, double start, double seconds, double hz, double pan, double gain);

// A sine whose pitch falls from 150 Hz to 45 Hz.
void addKick (Mix& mix, double start, double gain);

// White noise differentiated twice to leave the top end, fading with the given time
// constant over `seconds`.
void addHat (Mix& mix, double start, double pan, double gain, std::uint32_t& seed, double decaySeconds = 0.018,
             double seconds = 0.08);

// Both channels scaled so the louder one peaks at peakDb, as floats; the last
// fadeSeconds fade out so a programme never ends on a step.
ChannelSamples finish (const Mix& mix, double peakDb, double fadeSeconds);
} // namespace vhost::programme
