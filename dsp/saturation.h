// The seven drive shapes and the bounded rational curve four of them share.
#pragma once

#include "dsp/sanitize.h"

#include <cmath>

namespace vornelle {

// Shape indices, in the order of the "type" choice list.
enum SaturationShape : int {
    kShapeBraidsOverdrive = 0,
    kShapePlaitsOverdrive = 1,
    kShapeWarpsSaturation = 2,
    kShapeWarpsFold = 3,
    kShapeVcfClip = 4,
    kShapePlaitsShape = 5,
    kShapeClean = 6,
};

// S(v) = v·(27 + v²) / (27 + 9·v²), a rational tanh approximation. Input clamped to
// [-4, 4] (non-finite → 0), so the result is within ±172/171; S(±3) = ±1 exactly.
inline float rationalSoftClip(float v) noexcept
{
    // Past ±3 the curve rises slowly to 172/171 at ±4; holding it there keeps it monotonic.
    const float m = limit(finiteOrZero(v), -4.0f, 4.0f);
    return ((m * m + 27.0f) * m) / ((9.0f * m) * m + 27.0f);
}

// Shapes one sample.
//   x:      the sample after the input gain; clipped hard to [-1, 1] first (non-finite → 0).
//   amount: drive, 0..1; above 1 acts as 1; ≤ 0.0001 or negative bypasses every shape.
//   type:   a SaturationShape; below 0 acts as 0, above 6 as 6.
// The result is nominally within [-1, 1]; only Warps Saturation overshoots (to about ±2.11).
inline float saturate(float x, float amount, int type) noexcept
{
    const float c = limit(finiteOrZero(x), -1.0f, 1.0f);
    if (amount < 0.0f)
        return c;
    const float a = amount > 1.0f ? 1.0f : amount;
    if (a <= 0.0001f)
        return c;
    if (type < kShapeBraidsOverdrive)
        type = kShapeBraidsOverdrive;
    else if (type > kShapeClean)
        type = kShapeClean;

    switch (type) {
    case kShapeBraidsOverdrive: {
        // Dividing by tanh(k) puts full scale back at exactly ±1 for every drive.
        const float k = 6.0f * a + 1.0f;
        return std::tanh(k * c) / std::tanh(k);
    }
    case kShapePlaitsOverdrive:
        // The bias after the gain makes the curve asymmetric (even harmonics); it is
        // deliberately not removed. The trim keeps full drive near the clean level.
        return rationalSoftClip((9.0f * a + 1.0f) * c + 0.12f * a) * (1.0f - 0.18f * a);
    case kShapeWarpsSaturation: {
        const float a2 = a * a;
        // d = 24·a⁷ − 0.5·a³ + 0.5·a: almost linear at low drive, steep near full drive.
        const float d = ((a2 * a2 * a) * 24.0f - 0.5f * a) * a2 + 0.5f * a;
        const float u = (d + 0.33f) * c;
        // r stays above 0.23 over the whole drive range, so 1/S(r) is always safe.
        const float r = (2.0f - a) * a * (d - 0.33f) + 0.33f;
        const float n = 1.0f / rationalSoftClip(r);
        // Crossfade, by the drive itself, from the scaled signal to the normalised curve.
        return (rationalSoftClip(u) * n - u) * a + u;
    }
    case kShapeWarpsFold: {
        const float g = (7.0f * a + 1.0f) * c;
        const float p = g + 3.0f;
        // fmod truncates, so for p < 0 w lands in (-6, -2] and only the second
        // reflection applies; S then bounds the resulting [0, 4) excursion.
        float w = std::fmod(p, 4.0f) - 2.0f;
        if (w > 1.0f)
            w = 2.0f - w;
        if (w < -1.0f)
            w = -2.0f - w;
        return rationalSoftClip(w) * (1.0f - 0.35f * a);
    }
    case kShapeVcfClip: {
        // Clipping level 0.95/k: more drive lowers the ceiling, the small-signal slope stays 1.
        const float k = 4.5f * a + 1.0f;
        return limit(k * c, -0.95f, 0.95f) / k;
    }
    case kShapePlaitsShape:
        // c + 1.4·a·(c − c³): the cubic term vanishes at ±1, so full scale always gives ±7/9.
        return rationalSoftClip(((c - c * c * c) * a) * 1.4f + c);
    default:
        return c;
    }
}

} // namespace vornelle
