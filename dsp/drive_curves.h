// The seven drive shapes, each split into what depends on the drive alone (worked out
// once per drive value) and what is done per sample on the clipped input c in [-1, 1].
// saturate() builds one curve per call; the block chain builds one per block for a fixed
// drive, or one per frame, shared by both channels, while the modulator moves the drive.
//
// Written once over the value type: A is the drive's (float, or Float4 for four frames'
// drives), V the samples' (float or Float4). Every lane computes exactly what the float
// formula computes.
#pragma once

#include "lanes.h"
#include "sanitize.h"

#include <cmath>

namespace vornelle {

// S(v) = v·(27 + v²) / (27 + 9·v²), a rational tanh approximation. Input clamped to
// [-4, 4] (non-finite → 0), so the result is within ±172/171; S(±3) = ±1 exactly.
template <typename V>
inline V rationalSoftClip(V v) noexcept
{
    // Past ±3 the curve rises slowly to 172/171 at ±4; holding it there keeps it monotonic.
    const V m = limit(finiteOrZero(v), -4.0f, 4.0f);
    return ((m * m + 27.0f) * m) / ((9.0f * m) * m + 27.0f);
}

// Each curve takes a, the drive already held to (0.0001, 1].

template <typename A>
struct BraidsOverdrive {
    A k;
    A tanhK;  // dividing by tanh(k) puts full scale back at exactly ±1 for every drive
    explicit BraidsOverdrive(A a) noexcept : k(6.0f * a + 1.0f), tanhK(tanhOf(k)) {}
    template <typename V>
    V operator()(V c) const noexcept { return tanhOf(k * c) / tanhK; }

private:
    template <typename V>
    static V tanhOf(V x) noexcept
    {
        using std::tanh;  // the float overload: tanhf
        return tanh(x);
    }
};

// The bias after the gain makes the curve asymmetric (even harmonics); it is
// deliberately not removed. The trim keeps full drive near the clean level.
template <typename A>
struct PlaitsOverdrive {
    A gain, bias, trim;
    explicit PlaitsOverdrive(A a) noexcept : gain(9.0f * a + 1.0f), bias(0.12f * a), trim(1.0f - 0.18f * a) {}
    template <typename V>
    V operator()(V c) const noexcept { return rationalSoftClip(gain * c + bias) * trim; }
};

template <typename A>
struct WarpsSaturation {
    A a, scale, norm;
    explicit WarpsSaturation(A amount) noexcept : a(amount)
    {
        const A a2 = a * a;
        // d = 24·a⁷ − 0.5·a³ + 0.5·a: almost linear at low drive, steep near full drive.
        const A d = ((a2 * a2 * a) * 24.0f - 0.5f * a) * a2 + 0.5f * a;
        scale = d + 0.33f;
        // r stays above 0.23 over the whole drive range, so 1/S(r) is always safe.
        const A r = (2.0f - a) * a * (d - 0.33f) + 0.33f;
        norm = 1.0f / rationalSoftClip(r);
    }
    template <typename V>
    V operator()(V c) const noexcept
    {
        const V u = scale * c;
        // Crossfade, by the drive itself, from the scaled signal to the normalised curve.
        return (rationalSoftClip(u) * norm - u) * a + u;
    }
};

template <typename A>
struct WarpsFold {
    A gain, trim;
    explicit WarpsFold(A a) noexcept : gain(7.0f * a + 1.0f), trim(1.0f - 0.35f * a) {}
    template <typename V>
    V operator()(V c) const noexcept { return rationalSoftClip(fold(gain * c + 3.0f)) * trim; }

    // fmod truncates, so for p < 0 w lands in (-6, -2] and only the second reflection
    // applies; S then bounds the resulting [0, 4) excursion.
    template <typename V>
    static V fold(V p) noexcept
    {
        using std::fmod;
        V w = fmod(p, 4.0f) - 2.0f;
        w = select(w > 1.0f, 2.0f - w, w);
        w = select(w < -1.0f, -2.0f - w, w);
        return w;
    }
};

// Clipping level 0.95/k: more drive lowers the ceiling, the small-signal slope stays 1.
template <typename A>
struct VcfClip {
    A k;
    explicit VcfClip(A a) noexcept : k(4.5f * a + 1.0f) {}
    template <typename V>
    V operator()(V c) const noexcept { return limit(k * c, -0.95f, 0.95f) / k; }
};

// c + 1.4·a·(c − c³): the cubic term vanishes at ±1, so full scale always gives ±7/9.
template <typename A>
struct PlaitsShape {
    A a;
    explicit PlaitsShape(A amount) noexcept : a(amount) {}
    template <typename V>
    V operator()(V c) const noexcept { return rationalSoftClip(((c - c * c * c) * a) * 1.4f + c); }
};

// The drive as the curves take it: above 1 acts as 1. Together with driveBypasses()
// this is the whole of the drive's range handling.
template <typename A>
inline A effectiveDrive(A amount) noexcept
{
    return select(amount > 1.0f, A(1.0f), amount);
}

// A negative drive, or one at or below 0.0001, leaves the clipped input as it is.
// NaN bypasses nothing: it reaches the curve and comes out as NaN.
template <typename A>
inline auto driveBypasses(A amount) noexcept
{
    return amount < 0.0f || effectiveDrive(amount) <= 0.0001f;
}

} // namespace vornelle
