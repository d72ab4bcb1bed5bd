// The memoryless stages of the chain, each over a run of frames held in small arrays.
// Every loop body is the per-sample formula as written, with no dependence from one
// frame to the next, so the compiler can run several frames per instruction.
#pragma once

#include "dsp/sanitize.h"

namespace vornelle {

// The input guard: what the dry path and the drive both start from.
inline void guardSamples(const float* in, float* out, int count) noexcept
{
    for (int n = 0; n < count; ++n)
        out[n] = sanitize(in[n]);
}

// The input gain and the drive stage's hard clip to [-1, 1] (non-finite → 0).
inline void gainAndClip(const float* in, float gainLinear, float* out, int count) noexcept
{
    for (int n = 0; n < count; ++n)
        out[n] = sanitize(in[n] * gainLinear);
}

// Dry/wet: mix = 0 gives the guarded input, 1 the processed path; then the output guard.
inline void mixDryWet(const float* dry, float mix, float* wetInOut, int count) noexcept
{
    for (int n = 0; n < count; ++n)
        wetInOut[n] = sanitize((wetInOut[n] - dry[n]) * mix + dry[n]);
}

// Mid/side width for one frame; w = 0 hands the (guarded) samples back, w = 1 raises
// the side by 3.75 and takes 0.35 of the opposite channel out of each side.
inline void widenFrame(float w, float& left, float& right) noexcept
{
    const float l = sanitize(left);
    const float r = sanitize(right);
    const float mid = (l + r) * 0.5f;
    const float side = ((l - r) * 0.5f) * (w * 2.75f + 1.0f);
    left = sanitize((side + mid) - r * (w * 0.35f));
    right = sanitize((mid - side) - l * (w * 0.35f));
}

inline void widenFrames(float w, float* left, float* right, int count) noexcept
{
    for (int n = 0; n < count; ++n)
        widenFrame(w, left[n], right[n]);
}

// The same with the width moving frame by frame.
inline void widenFrames(const float* w, float* left, float* right, int count) noexcept
{
    for (int n = 0; n < count; ++n)
        widenFrame(w[n], left[n], right[n]);
}

} // namespace vornelle
