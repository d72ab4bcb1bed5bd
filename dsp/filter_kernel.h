// Resonant state-variable filter (Chamberlin), one sample at a time, with hard-limited states.
#pragma once

#include "lanes.h"
#include "sanitize.h"

namespace vornelle {

// The memory of one filter on one channel (V = float), or on a channel in each lane
// (V = Float4, see lanes.h). Both fields stay finite within [-2, 2]; both 0 is a filter
// at rest, and the owner resets it by zeroing both.
template <typename V>
struct FilterMemory {
    V low = 0.0f;   // low-pass integrator, also the last low-pass output
    V band = 0.0f;  // band-pass integrator
};
using FilterState = FilterMemory<float>;

// An integrator's new value: non-finite → 0, then held to [-2, 2].
inline float holdState(float x) noexcept { return limit(finiteOrZero(x), -2.0f, 2.0f); }

#if VORNELLE_HAVE_FLOAT4
// The same on lanes. The value nearly always lies within the limits already, so the
// test runs beside the filter's loop as a branch rather than in it as arithmetic: the
// next step starts from x at once, and only a lane that is out of range takes the clamp.
inline Float4 holdState(Float4 x) noexcept
{
    const Mask4 inRange { _mm_and_ps(_mm_cmpge_ps(x.v, _mm_set1_ps(-2.0f)), _mm_cmple_ps(x.v, _mm_set1_ps(2.0f))) };
    if (_mm_movemask_ps(inRange.bits) == 0xF)
        return x;
    return limit(finiteOrZero(x), -2.0f, 2.0f);
}
#endif

// The coefficients of one step, each held to the range where the loop is stable:
// with G ≤ 0.72 and k in [0.05, 1.95], k·G < 2 and G² + 2·k·G < 4.
//   g:         frequency coefficient 2·sin(π·fc/fs), limited to [0, 0.72]
//   resonance: 0 (Q ≈ 0.61) .. 1 (Q = 5); damping k = 1.65 − 1.45·resonance limited to [0.05, 1.95]
template <typename V>
inline V filterG(V g) noexcept { return limit(g, 0.0f, 0.72f); }
inline float filterDamping(float resonance) noexcept { return limit(1.65f - 1.45f * resonance, 0.05f, 1.95f); }

// Advances the filter by one sample with coefficients from filterG and filterDamping (the
// same in every lane) and returns the selected output, within [-1, 1].
//   v:        input sample, already guarded: finite, within [-1, 1]
//   highPass: true returns the high-pass output, false the low-pass output
template <typename V>
inline V filterStepGuarded(FilterMemory<V>& state, V v, float G, float k, bool highPass) noexcept
{
    const V band = state.band;

    // Low-pass integrator first. A non-finite value is dropped to 0 so a poisoned
    // state clears in one call; the ±2 limit flattens a runaway resonance.
    const V low = holdState(state.low + G * band);
    const V high = (v - k * band) - low;
    state.low = low;
    state.band = holdState(band + G * high);

    return sanitize(highPass ? high : low);
}

// The same for any input x (clamped to [-1, 1], non-finite → 0).
template <typename V>
inline V filterStep(FilterMemory<V>& state, V x, float G, float k, bool highPass) noexcept
{
    return filterStepGuarded(state, sanitize(x), G, k, highPass);
}

// One step of one channel's filter, coefficients and all.
inline float processFilterSample(FilterState& state, float x, float g, float resonance, bool highPass) noexcept
{
    return filterStep(state, x, filterG(g), filterDamping(resonance), highPass);
}

} // namespace vornelle
