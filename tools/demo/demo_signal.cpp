// The music demo (chords, bass, kick and hats at 120 BPM) and the noise programme.
#include "demo_signal.h"
#include "programme_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vhost
{
namespace
{
using namespace programme;

constexpr double beatSeconds = 0.5;     // 120 BPM
constexpr int beatsPerChord = 3;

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

    return finish (mix, -3.0, 0.05);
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
