// Plain DFT at arbitrary frequencies and windowed RMS, in double precision.
#include "signal_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <stdexcept>

namespace vplot
{
// Turns rendered samples into plottable numbers: magnitudes at chosen frequencies, and RMS levels
// over time. Results keep the order of their input, and no state is held between calls. The
// frequency list fits dftMagnitudes directly; its negated comparisons also reject NaN.
std::vector<double> logSpacedFrequencies (double low, double high, int count)
{
    if (! (low > 0) || ! (high > low) || count < 2)
        throw std::invalid_argument ("log-spaced frequencies need 0 < low < high and at least two points");

    std::vector<double> frequencies ((size_t) count);
    const auto ratio = std::log (high / low);
    for (int i = 0; i < count; ++i)
        frequencies[(size_t) i] = low * std::exp (ratio * i / (count - 1));
    frequencies.back() = high;   // exactly, not exp's rounding of it
    return frequencies;
}

// The sum is not divided by the length. Work grows with samples times frequencies.
std::vector<double> dftMagnitudes (const std::vector<float>& x, double sampleRate, const std::vector<double>& frequencies)
{
    std::vector<double> magnitudes;
    magnitudes.reserve (frequencies.size());
    const auto twoPi = 2.0 * 3.141592653589793238;
    for (const auto f : frequencies)
    {
        // The phasor is recomputed every 1024 samples so rounding in the running product
        // cannot build up over long responses.
        const auto omega = -twoPi * f / sampleRate;
        // Turns the phasor by one sample, sparing a sine and cosine per sample.
        const std::complex<double> step (std::cos (omega), std::sin (omega));
        std::complex<double> sum, phasor (1.0, 0.0);
        for (size_t n = 0; n < x.size(); ++n)
        {
            if (n % 1024 == 0)
                phasor = std::polar (1.0, omega * (double) n);
            // Add before turning: the phasor still belongs to sample n here.
            sum += (double) x[n] * phasor;
            phasor *= step;
        }
        magnitudes.push_back (std::abs (sum));
    }
    return magnitudes;
}

double toDecibels (double magnitude, double floorDb)
{
    // The negated test also sends NaN to the floor.
    if (! (magnitude > 0))
        return floorDb;
    return std::max (floorDb, 20.0 * std::log10 (magnitude));
}

LevelTrace windowedRms (const std::vector<float>& x, double sampleRate, int window, int hop)
{
    if (window < 1 || hop < 1)
        throw std::invalid_argument ("an RMS window and hop need at least one sample");

    LevelTrace trace;
    // Ten samples with window 4 and hop 3 give starts 0, 3 and 6. Adding the window, rather than
    // subtracting it from the size, avoids unsigned wraparound on short input.
    for (size_t start = 0; start + (size_t) window <= x.size(); start += (size_t) hop)
    {
        double sum = 0;
        for (size_t n = start; n < start + (size_t) window; ++n)
            sum += (double) x[n] * (double) x[n];
        trace.seconds.push_back (((double) start + window * 0.5) / sampleRate);
        trace.rms.push_back (std::sqrt (sum / window));
    }
    return trace;
}
} // namespace vplot
