// The drums programme: a percussive mix at 100 BPM, three bars of E minor, C and D.
// Where the music demo is evenly strummed, this one is what a wah, a band-pass or a tape
// sound usually goes on: a few hits well above the rest, a string-plucked bass, chord
// stabs that stop short, and tones that hold long enough for a resonance to ring on them.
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

constexpr double stepSeconds = 0.15;   // a sixteenth note at 100 BPM
constexpr int stepsPerBar = 16;

// A drum's body (two damped sines, as a tuned shell rings) under high-passed noise for
// its wires. `crack` adds a rim click: the programme's loudest, shortest transients.
void addSnare (Mix& mix, double start, double gain, double crack, std::uint32_t& seed)
{
    const auto first = mix.samplesFor (start);
    const auto count = mix.samplesFor (0.3);
    double previousNoise = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const auto t = i / mix.sampleRate;
        const auto body = 0.6 * std::sin (2.0 * pi * 185.0 * t) * std::exp (-t / 0.045)
                        + 0.3 * std::sin (2.0 * pi * 330.0 * t) * std::exp (-t / 0.03);
        const auto noise = nextNoise (seed);
        const auto wires = 0.7 * (noise - 0.6 * previousNoise) * std::exp (-t / 0.09);
        previousNoise = noise;
        const auto click = crack * std::exp (-t / 0.0015) * std::sin (2.0 * pi * 1700.0 * t + 1.2);
        const auto attack = std::min (1.0, t / 0.0005);
        mix.add (first + i, gain * attack * (body + wires + click), 0.1);
    }
}

// A Karplus-Strong string: a burst of soft noise circulating in a delay one period long,
// averaged on each pass so the top dies first, over a sine that gives the note its weight.
// Cut off after `seconds`, as a bass player's muting hand does.
void addPluckedBass (Mix& mix, double start, double seconds, double hz, double gain, std::uint32_t& seed)
{
    const auto first = mix.samplesFor (start);
    const auto count = mix.samplesFor (seconds);
    // The averaging adds half a sample of delay to the loop.
    const auto period = std::max (2, (int) std::lround (mix.sampleRate / hz - 0.5));
    std::vector<double> loop ((size_t) period);
    double soft = 0.0, mean = 0.0;
    for (auto& sample : loop)
    {
        soft += 0.35 * (nextNoise (seed) - soft);
        sample = soft;
        mean += soft / period;
    }
    for (auto& sample : loop)
        sample -= mean;   // no offset for the loop to carry along

    double phase = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const auto t = i / mix.sampleRate;
        const auto index = (size_t) (i % period);
        const auto string = loop[index];
        loop[index] = 0.497 * (string + loop[(index + 1) % (size_t) period]);
        phase += hz / mix.sampleRate;
        const auto sine = std::sin (2.0 * pi * phase) * std::exp (-t / 0.4);
        const auto release = std::min (1.0, (seconds - t) / 0.015);
        mix.add (first + i, gain * release * (1.6 * string + 0.55 * sine), 0.0);
    }
}

// An organ-like tone held for `seconds`: three harmonics with a slow swell and a light
// vibrato, so it neither starts nor stops as a click.
void addHeldTone (Mix& mix, double start, double seconds, double hz, double pan, double gain)
{
    const auto first = mix.samplesFor (start);
    const auto count = mix.samplesFor (seconds);
    double phase = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const auto t = i / mix.sampleRate;
        phase += hz * (1.0 + 0.003 * std::sin (2.0 * pi * 5.5 * t)) / mix.sampleRate;
        const auto angle = 2.0 * pi * phase;
        const auto tone = std::sin (angle) + 0.5 * std::sin (2.0 * angle) + 0.25 * std::sin (3.0 * angle);
        const auto envelope = std::min (1.0, t / 0.25) * std::min (1.0, (seconds - t) / 0.2);
        mix.add (first + i, gain * envelope * tone, pan);
    }
}
} // namespace

ChannelSamples makeDrumsProgramme (double sampleRate)
{
    const auto length = (int) std::lround (drumsProgrammeSeconds * sampleRate);
    Mix mix (sampleRate, length);
    std::uint32_t seed = 0xd7a5b0a7u;

    // Each bar's chord (stabbed high, held an octave down) and the bass riff's root.
    const int chords[][3] = { { 64, 67, 71 }, { 64, 67, 72 }, { 62, 66, 69 } };
    const int roots[] = { 40, 36, 38 };
    // The riff: step in the bar, semitones above the root, length in steps, level.
    struct BassNote { int step, interval, steps; double level; };
    const BassNote riff[] = { { 0, 0, 3, 1.0 }, { 3, 0, 1, 0.6 }, { 6, 3, 2, 0.9 }, { 8, 5, 3, 1.0 },
                              { 11, 7, 1, 0.7 }, { 12, 10, 2, 0.9 }, { 14, 7, 2, 0.8 } };
    const int stabSteps[] = { 2, 7, 10, 15 };
    const double voicePans[] = { -0.5, 0.0, 0.5 };

    for (int bar = 0; bar < 3; ++bar)
    {
        const auto barStart = bar * stepsPerBar * stepSeconds;
        const auto at = [barStart] (double step) { return barStart + step * stepSeconds; };

        for (int v = 0; v < 3; ++v)
            addHeldTone (mix, barStart, stepsPerBar * stepSeconds, midiToHz (chords[bar][v] - 12), voicePans[v] * 1.4, 0.08);
        for (const auto step : stabSteps)
            for (int v = 0; v < 3; ++v)
                addPluck (mix, at (step) + 0.004 * v, 0.12, midiToHz (chords[bar][v]), voicePans[v], 0.2);
        for (const auto& note : riff)
            addPluckedBass (mix, at (note.step), note.steps * stepSeconds - 0.02, midiToHz (roots[bar] + note.interval),
                            0.36 * note.level, seed);

        addKick (mix, at (0), 0.75);
        addKick (mix, at (8), 0.75);
        if (bar > 0)
            addKick (mix, at (6), 0.55);   // the push into beat three
        // Beat two and four on the snare; the first beat of the last two bars is hit hard
        // with a rim shot over the kick, the loudest moments of the programme.
        addSnare (mix, at (4), 0.36, 0.0, seed);
        addSnare (mix, at (12), 0.36, 0.0, seed);
        if (bar > 0)
            addSnare (mix, at (0), 0.8, 1.0, seed);

        // Sixteenths on the hats, the eighths louder; the "and" of four rings open.
        for (int step = 0; step < stepsPerBar; ++step)
        {
            const auto open = step == 14;
            addHat (mix, at (step), 0.35, step % 2 == 0 ? 0.12 : 0.06, seed, open ? 0.1 : 0.015, open ? 0.3 : 0.06);
        }
    }
    // A long held note over the last two bars, above the chords.
    addHeldTone (mix, 1 * stepsPerBar * stepSeconds, 2 * stepsPerBar * stepSeconds, midiToHz (71), -0.2, 0.08);

    return finish (mix, -4.0, 0.05);
}
} // namespace vhost
