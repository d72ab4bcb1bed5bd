// The memoryless stages of the chain, each over a run of frames held in small arrays,
// four frames at a time (see lanes.h), each frame by the per-sample formula as written.
#pragma once

#include "lanes.h"
#include "sanitize.h"

namespace vornelle {

// The input guard, which gives the dry path, and from it the drive's input: the gain
// and the drive stage's hard clip to [-1, 1] (non-finite → 0). samples: in, then the
// drive's input out.
inline void guardAndGain(float* samples, float gainLinear, float* dry, int count) noexcept
{
    forFrames(count, [&](int n, auto lanes) {
        const auto guarded = sanitize(loadFrames(samples + n, lanes));
        storeFrames(dry + n, guarded);
        storeFrames(samples + n, sanitize(guarded * gainLinear));
    });
}

// Dry/wet: mix = 0 gives the guarded input, 1 the processed path; then the output guard.
template <typename V>
inline V mixDryWet(V wet, V dry, float mix) noexcept
{
    return sanitize((wet - dry) * mix + dry);
}

// Mid/side width; w = 0 hands the samples back, w = 1 raises the side by 3.75 and takes
// 0.35 of the opposite channel out of each side. The samples come from the mix, whose
// output guard has already made them finite and within [-1, 1], so the input guard of
// the formula would hand them back unchanged and is left out.
template <typename V>
inline void widen(V w, V& left, V& right) noexcept
{
    const V l = left;
    const V r = right;
    const V mid = (l + r) * 0.5f;
    const V side = ((l - r) * 0.5f) * (w * 2.75f + 1.0f);
    left = sanitize((side + mid) - r * (w * 0.35f));
    right = sanitize((mid - side) - l * (w * 0.35f));
}

// The width of frames n.. : one for every frame, or (moving) one per frame.
template <typename V>
inline V widthAt(float w, int, V) noexcept { return V(w); }

template <typename V>
inline V widthAt(const float* w, int n, V lanes) noexcept { return loadFrames(w + n, lanes); }

template <typename Width>
inline void widenFrames(Width w, float* left, float* right, int count) noexcept
{
    forFrames(count, [&](int n, auto lanes) {
        auto l = loadFrames(left + n, lanes), r = loadFrames(right + n, lanes);
        widen(widthAt(w, n, lanes), l, r);
        storeFrames(left + n, l);
        storeFrames(right + n, r);
    });
}

} // namespace vornelle
