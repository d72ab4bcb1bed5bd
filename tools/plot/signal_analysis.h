// Measurements on rendered samples: magnitude at chosen frequencies (a plain DFT, so any
// frequency can be asked for) and the level over time in short windows.
#pragma once

#include <cstddef>
#include <vector>

namespace vplot
{
// count frequencies from low to high (both included), evenly spaced on a log scale.
// Throws std::invalid_argument unless 0 < low < high and count >= 2.
std::vector<double> logSpacedFrequencies (double low, double high, int count);

// |sum of x[n] * e^(-i 2 pi f n / rate)| for each f: for an impulse response this is the
// magnitude of the system's frequency response.
std::vector<double> dftMagnitudes (const std::vector<float>& x, double sampleRate, const std::vector<double>& frequencies);

// 20 log10 of a linear magnitude; silence gives floorDb instead of minus infinity.
double toDecibels (double magnitude, double floorDb = -240.0);

struct LevelTrace
{
    std::vector<double> seconds;   // the centre of each window
    std::vector<double> rms;       // linear
};

// RMS over windows of `window` samples, one every `hop` samples; a tail shorter than a
// window is left out. Throws std::invalid_argument for a window or hop below 1.
LevelTrace windowedRms (const std::vector<float>& x, double sampleRate, int window, int hop);
} // namespace vplot
