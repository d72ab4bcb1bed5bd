// The stereo signal chain of one audio block: drive, resonant filters, mix and width.
#pragma once

#include "filter_kernel.h"

namespace vornelle {

// The twelve parameter values, each in its own units, read once per block.
struct BlockParameters {
    float hpRes;      // high-pass resonance, 0..1
    float lpRes;      // low-pass resonance, 0..1
    float motion;     // modulator depth and polarity, -1..1
    float drive;      // saturation amount, 0..1
    float wide;       // stereo width, 0..1
    float hpFreq;     // high-pass cutoff, Hz, 0..22000 (≤ 0.01 switches the stage off)
    float lpFreq;     // low-pass cutoff, Hz, 200..22000 (≥ 21999 switches the stage off)
    float time;       // modulator rate, -1..1 (0.04 Hz .. 7 Hz)
    float gain;       // input gain into the drive stage, dB, -18..18
    float mix;        // 0 = dry only, 1 = processed only
    float type;       // saturation shape index as a float, 0..6
    float target;     // motion target index as a float, 0..4 (the "resonator" choice)
};

// Everything the audio path remembers between blocks.
struct DspState {
    double sampleRate = 44100.0;  // Hz
    float lfoPhase = 0.0f;        // modulator phase at the start of the next block, radians in [0, 2π)
    FilterState hpState[2];       // per channel
    FilterState lpState[2];
};

// Stores the host's rate (44100 when it is not above 0, or NaN) and resets phase and filter memories.
void prepareDspState(DspState& state, double hostSampleRate) noexcept;

// Processes one block of the channel pair in place. Every sample written is finite and
// within [-1, 1]. numSamples ≤ 0 or a null pointer returns at once, touching nothing.
// Allocates nothing and takes no lock. left and right must not overlap.
void processStereoBlock(DspState& state, const BlockParameters& params,
                        float* left, float* right, int numSamples) noexcept;

// The filter frequency coefficient 2·sin(π·fc/fs), with fc held to [10 Hz, 0.2·fs] and
// the result to [0, 0.72] (an effective cutoff ceiling of about 0.117·fs).
float filterCoefficient(float cutoffHz, float fs) noexcept;

// A choice value as an index: the nearest integer, halves away from zero. NaN gives -1
// and magnitudes past 1e6 are held there, since neither has a meaningful nearest int.
int nearestChoiceIndex(float value) noexcept;

} // namespace vornelle
