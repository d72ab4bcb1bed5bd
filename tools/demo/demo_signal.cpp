// The built-in test signal: chords, bass, kick and hats at 120 BPM.
#include "demo_signal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vhost
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double beatSeconds = 0.5;     // 120 BPM
constexpr int beatsPerChord = 3;

double midiToHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

// Band-limited step correction, so the saws do not alias into a wash of noise.
double polyBlep (double t, double dt)
{
    if (t < dt)
    {
        const auto x = t / dt;
        return x + x - x * x - 1.0;
    }
    if (t > 1.0 - dt)
    {
        const auto x = (t - 1.0) / dt;
        return x * x + x + x + 1.0;
    }
    return 0.0;
}

class Mix
{
public:
    Mix (double rate, int length) : sampleRate (rate), left ((size_t) length), right ((size_t) length) {}

    // pan -1 (left) .. 1 (right), equal power.
    void add (int index, double value, double pan)
    {
        if (index < 0 || index >= (int) left.size())
            return;
        const auto angle = (pan + 1.0) * pi / 4.0;
        left[(size_t) index] += value * std::cos (angle);
        right[(size_t) index] += value * std::sin (angle);
    }

    int samplesFor (double seconds) const { return (int) std::lround (seconds * sampleRate); }

    const double sampleRate;
    std::vector<double> left, right;
};

// Two saws a few cents apart through a one-pole low-pass that closes after the attack.
void addPluck (Mix& mix, double start, double seconds, double hz, double pan, double gain)
{
    const auto first = mix.samplesFor (start);
    const auto count = mix.samplesFor (seconds);
    const double detune[] = { std::pow (2.0, -7.0 / 1200.0), std::pow (2.0, 7.0 / 1200.0) };
    double phase[] = { 0.0, 0.37 };
    double lowpass = 0.0;

    for (int i = 0; i < count; ++i)
    {
        const auto t = i / mix.sampleRate;
        double saw = 0.0;
        for (int v = 0; v < 2; ++v)
        {
            const auto dt = hz * detune[v] / mix.sampleRate;
            saw += 2.0 * phase[v] - 1.0 - polyBlep (phase[v], dt);
            phase[v] += dt;
            if (phase[v] >= 1.0)
                phase[v] -= 1.0;
        }
        const auto cutoff = 350.0 + 5200.0 * std::exp (-t / 0.12);
        lowpass += (1.0 - std::exp (-2.0 * pi * cutoff / mix.sampleRate)) * (0.5 * saw - lowpass);

        const auto attack = std::min (1.0, t / 0.004);
        const auto release = std::min (1.0, (seconds - t) / 0.03);
        const auto envelope = attack * release * (0.3 + 0.7 * std::exp (-t / 0.18));
        mix.add (first + i, gain * envelope * lowpass, pan);
    }
}

// A sine with a little saw for definition, plucked.
void addBass (Mix& mix, double start, double seconds, double hz, double gain)
{
    const auto first = mix.samplesFor (start);
    const auto count = mix.samplesFor (seconds);
    double phase = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const auto t = i / mix.sampleRate;
        const auto dt = hz / mix.sampleRate;
        const auto tone = std::sin (2.0 * pi * phase) + 0.25 * (2.0 * phase - 1.0 - polyBlep (phase, dt));
        phase += dt;
        if (phase >= 1.0)
            phase -= 1.0;
        const auto envelope = std::min (1.0, t / 0.003) * std::min (1.0, (seconds - t) / 0.02) * std::exp (-t / 0.35);
        mix.add (first + i, gain * envelope * tone, 0.0);
    }
}

// A sine whose pitch falls from 150 Hz to 45 Hz.
void addKick (Mix& mix, double start, double gain)
{
    const auto first = mix.samplesFor (start);
    const auto count = mix.samplesFor (0.35);
    double phase = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const auto t = i / mix.sampleRate;
        phase += (45.0 + 105.0 * std::exp (-t / 0.04)) / mix.sampleRate;
        const auto envelope = std::min (1.0, t / 0.001) * std::exp (-t / 0.09);
        mix.add (first + i, gain * envelope * std::sin (2.0 * pi * phase), 0.0);
    }
}

// White noise in -1..1 from a fixed-seed linear congruential generator.
double nextNoise (std::uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return (double) (seed >> 8) / (double) (1u << 24) * 2.0 - 1.0;
}

// Pink noise (-3 dB per octave, Paul Kellet's three-pole filter) from Gaussian white
// noise, between a 80 Hz high-pass and a 6 kHz low-pass, each of second order.
class PinkBand
{
public:
    explicit PinkBand (double rate) : highPass (coefficients (rate, 80.0, true)), lowPass (coefficients (rate, 6000.0, false)) {}

    double next (std::uint32_t& seed)
    {
        // Box-Muller from two uniform draws in (0, 1].
        const auto u1 = (nextNoise (seed) + 1.0) * 0.5 + 1.0e-12, u2 = (nextNoise (seed) + 1.0) * 0.5;
        const auto white = std::sqrt (-2.0 * std::log (u1)) * std::cos (2.0 * pi * u2);
        pink[0] = 0.99765 * pink[0] + white * 0.0990460;
        pink[1] = 0.96300 * pink[1] + white * 0.2965164;
        pink[2] = 0.57000 * pink[2] + white * 1.0526913;
        const auto shaped = pink[0] + pink[1] + pink[2] + white * 0.1848;
        return lowPass.process (highPass.process (shaped));
    }

private:
    struct Biquad
    {
        double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double process (double x)
        {
            const auto y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1; x1 = x; y2 = y1; y1 = y;
            return y;
        }
    };

    // Butterworth (Q = 1/sqrt 2) by the bilinear transform, as in the audio EQ cookbook.
    static Biquad coefficients (double rate, double hz, bool high)
    {
        const auto w = 2.0 * pi * hz / rate, alpha = std::sin (w) / (2.0 * std::sqrt (0.5)), c = std::cos (w);
        const auto a0 = 1.0 + alpha;
        const auto edge = high ? (1.0 + c) / 2.0 : (1.0 - c) / 2.0;
        return { edge / a0, (high ? -2.0 * edge : 2.0 * edge) / a0, edge / a0, -2.0 * c / a0, (1.0 - alpha) / a0 };
    }

    Biquad highPass, lowPass;
    double pink[3] = {};
};

// White noise from a fixed-seed generator, differentiated twice to leave the top end.
void addHat (Mix& mix, double start, double pan, double gain, std::uint32_t& seed)
{
    const auto first = mix.samplesFor (start);
    const auto count = mix.samplesFor (0.08);
    double previous = 0.0, previousDifference = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const auto noise = nextNoise (seed);
        const auto difference = noise - previous;
        const auto bright = 0.5 * (difference - previousDifference);
        previous = noise;
        previousDifference = difference;
        const auto t = i / mix.sampleRate;
        mix.add (first + i, gain * std::exp (-t / 0.018) * bright, pan);
    }
}
} // namespace

ChannelSamples makeDemoSignal (double sampleRate)
{
    const auto length = (int) std::lround (demoSignalSeconds * sampleRate);
    Mix mix (sampleRate, length);

    // Am, F, C, G: MIDI notes of each chord, and the bass root two octaves down.
    const int chords[][3] = { { 57, 60, 64 }, { 53, 57, 60 }, { 60, 64, 67 }, { 55, 59, 62 } };
    const int roots[] = { 45, 41, 48, 43 };
    const double voicePans[] = { -0.6, 0.0, 0.6 };

    std::uint32_t seed = 0x5eed1234u;
    const auto chordSeconds = beatSeconds * beatsPerChord;

    for (int c = 0; c < 4; ++c)
    {
        const auto chordStart = c * chordSeconds;
        for (int beat = 0; beat < beatsPerChord; ++beat)
        {
            const auto beatStart = chordStart + beat * beatSeconds;
            const auto accent = beat == 0 ? 1.0 : 0.7;
            for (int v = 0; v < 3; ++v)   // a slight strum: each voice 12 ms after the last
                addPluck (mix, beatStart + 0.012 * v, beatSeconds - 0.012 * v, midiToHz (chords[c][v]), voicePans[v], 0.22 * accent);

            addBass (mix, beatStart, beatSeconds * 0.5, midiToHz (roots[c] - 12), 0.45);
            addBass (mix, beatStart + beatSeconds * 0.5, beatSeconds * 0.5, midiToHz (roots[c] - (beat == 2 ? 5 : 0)), 0.35);

            if (beat == 0)
                addKick (mix, beatStart, 0.7);
            addHat (mix, beatStart, -0.5, 0.25, seed);
            addHat (mix, beatStart + beatSeconds * 0.5, 0.5, 0.4, seed);
        }
    }

    double peak = 0.0;
    for (int i = 0; i < length; ++i)
        peak = std::max ({ peak, std::abs (mix.left[(size_t) i]), std::abs (mix.right[(size_t) i]) });
    const auto scale = peak > 0.0 ? std::pow (10.0, -3.0 / 20.0) / peak : 0.0;

    ChannelSamples buffer (2, std::vector<float> ((size_t) length));
    const auto fade = mix.samplesFor (0.05);
    for (int i = 0; i < length; ++i)
    {
        const auto tailGain = std::min (1.0, (double) (length - i) / fade);
        buffer[0][(size_t) i] = (float) (mix.left[(size_t) i] * scale * tailGain);
        buffer[1][(size_t) i] = (float) (mix.right[(size_t) i] * scale * tailGain);
    }
    return buffer;
}

ChannelSamples makeNoiseProgramme (double sampleRate)
{
    const auto length = (int) std::lround (noiseProgrammeSeconds * sampleRate);
    std::vector<double> left ((size_t) length), right ((size_t) length);

    // Shared, left-only and right-only noise: an image neither mono nor split.
    std::uint32_t seed = 0x0b5e55edu;
    PinkBand shared (sampleRate), leftOnly (sampleRate), rightOnly (sampleRate);
    for (int i = 0; i < length; ++i)
    {
        const auto common = shared.next (seed), l = leftOnly.next (seed), r = rightOnly.next (seed);
        // Swells from 24 dB down to full level and back every five seconds.
        const auto t = i / sampleRate;
        const auto level = std::pow (10.0, -24.0 * (0.5 - 0.5 * std::cos (2.0 * pi * 0.2 * t)) / 20.0);
        const auto fade = std::min (1.0, std::min (t, noiseProgrammeSeconds - t) / 0.02);
        left[(size_t) i] = level * fade * (0.8 * common + 0.6 * l);
        right[(size_t) i] = level * fade * (0.8 * common + 0.6 * r);
    }

    double peak = 0.0;
    for (int i = 0; i < length; ++i)
        peak = std::max ({ peak, std::abs (left[(size_t) i]), std::abs (right[(size_t) i]) });
    const auto scale = peak > 0.0 ? std::pow (10.0, -6.0 / 20.0) / peak : 0.0;

    ChannelSamples buffer (2, std::vector<float> ((size_t) length));
    for (int i = 0; i < length; ++i)
    {
        buffer[0][(size_t) i] = (float) (left[(size_t) i] * scale);
        buffer[1][(size_t) i] = (float) (right[(size_t) i] * scale);
    }
    return buffer;
}
} // namespace vhost
