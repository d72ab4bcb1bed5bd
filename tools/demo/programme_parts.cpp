// The parts the built-in programmes share. The music demo was written with them first:
// a change here changes its samples, which the web page's tests and renders compare.
#include "programme_parts.h"

#include <algorithm>
#include <cmath>

namespace vhost::programme
{
// Synthesises notes sample by sample and sums them into a shared stereo bus, then turns that bus
// into float channels. Each instrument converts its start and length from seconds to sample
// indices, shapes a mono signal and hands it to the bus with a pan, so overlapping notes simply
// add up. The noise seed belongs to the caller and moves on with every draw, so the order of hats
// sharing one decides their samples. Finishing comes last, because its gain depends on the whole
// mix.
double midiToHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

// `t` is the phase in 0..1 and `dt` its step per sample; only samples within one step of the wrap
// are corrected. At t = 0 the result is -1, which lifts a saw's -1 to 0, the middle of its jump.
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

double nextNoise (std::uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    // The low bits of a power-of-two generator repeat quickly, so only the upper 24 count: 0 gives
    // -1, 2^23 gives 0, and 1 is never reached.
    return (double) (seed >> 8) / (double) (1u << 24) * 2.0 - 1.0;
}

void Mix::add (int index, double value, double pan)
{
    if (index < 0 || index >= (int) left.size())
        return;
    // Maps pan to 0..pi/2; the centre gives both sides about 0.707, whose squares sum to 1.
    const auto angle = (pan + 1.0) * pi / 4.0;
    left[(size_t) index] += value * std::cos (angle);
    right[(size_t) index] += value * std::sin (angle);
}

int Mix::samplesFor (double seconds) const { return (int) std::lround (seconds * sampleRate); }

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
            // One subtraction is enough while hz stays below the sample rate.
            if (phase[v] >= 1.0)
                phase[v] -= 1.0;
        }
        const auto cutoff = 350.0 + 5200.0 * std::exp (-t / 0.12);
        // The coefficient stays between 0 and 1, so the filter cannot overshoot: at 48 kHz it
        // falls from about 0.52 towards 0.045.
        lowpass += (1.0 - std::exp (-2.0 * pi * cutoff / mix.sampleRate)) * (0.5 * saw - lowpass);

        const auto attack = std::min (1.0, t / 0.004);
        const auto release = std::min (1.0, (seconds - t) / 0.03);
        const auto envelope = attack * release * (0.3 + 0.7 * std::exp (-t / 0.18));
        mix.add (first + i, gain * envelope * lowpass, pan);
    }
}

void addKick (Mix& mix, double start, double gain)
{
    const auto first = mix.samplesFor (start);
    const auto count = mix.samplesFor (0.35);
    double phase = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const auto t = i / mix.sampleRate;
        // Phase is accumulated in cycles because the pitch moves; sin(2 pi f t) with a changing f
        // would bend it wrongly.
        phase += (45.0 + 105.0 * std::exp (-t / 0.04)) / mix.sampleRate;
        const auto envelope = std::min (1.0, t / 0.001) * std::exp (-t / 0.09);
        mix.add (first + i, gain * envelope * std::sin (2.0 * pi * phase), 0.0);
    }
}

void addHat (Mix& mix, double start, double pan, double gain, std::uint32_t& seed, double decaySeconds, double seconds)
{
    const auto first = mix.samplesFor (start);
    const auto count = mix.samplesFor (seconds);
    double previous = 0.0, previousDifference = 0.0;
    for (int i = 0; i < count; ++i)
    {
        // Drawn even for samples the mix drops, so the seed advances equally wherever the hat
        // falls.
        const auto noise = nextNoise (seed);
        const auto difference = noise - previous;
        const auto bright = 0.5 * (difference - previousDifference);
        previous = noise;
        previousDifference = difference;
        const auto t = i / mix.sampleRate;
        mix.add (first + i, gain * std::exp (-t / decaySeconds) * bright, pan);
    }
}

ChannelSamples finish (const Mix& mix, double peakDb, double fadeSeconds)
{
    const auto length = (int) mix.left.size();
    double peak = 0.0;
    for (int i = 0; i < length; ++i)
        peak = std::max ({ peak, std::abs (mix.left[(size_t) i]), std::abs (mix.right[(size_t) i]) });
    // A silent mix gets 0 instead of a division by zero.
    const auto scale = peak > 0.0 ? std::pow (10.0, peakDb / 20.0) / peak : 0.0;

    ChannelSamples buffer (2, std::vector<float> ((size_t) length));
    const auto fade = mix.samplesFor (fadeSeconds);
    for (int i = 0; i < length; ++i)
    {
        // The last sample keeps a gain of 1/fade, not zero.
        const auto tailGain = std::min (1.0, (double) (length - i) / fade);
        buffer[0][(size_t) i] = (float) (mix.left[(size_t) i] * scale * tailGain);
        buffer[1][(size_t) i] = (float) (mix.right[(size_t) i] * scale * tailGain);
    }
    return buffer;
}
} // namespace vhost::programme
