// Sample guards shared by the signal kernels: finite-or-zero and ordered clamps.
#pragma once

#include <cmath>

namespace vornelle {

// Clamp with a fixed test order: below lo gives lo, else above hi gives hi, else v.
// A NaN fails both tests and comes back unchanged; callers that need a finite
// result use sanitize() or finiteOrZero() instead.
inline float limit(float v, float lo, float hi) noexcept
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

// NaN and ±infinity become 0; every finite value passes unchanged.
inline float finiteOrZero(float v) noexcept
{
    return std::isfinite(v) ? v : 0.0f;
}

// The per-sample guard of the audio path: non-finite → 0, finite → clamped to [-1, 1].
// Infinity gives 0, not ±1, so a blown-up stage falls silent instead of pinning.
inline float sanitize(float v) noexcept
{
    return limit(finiteOrZero(v), -1.0f, 1.0f);
}

} // namespace vornelle
