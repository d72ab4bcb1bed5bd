// Both channels' filter stages side by side, frame by frame, with the runaway guard and
// the dry/wet mix.
// The channels do not meet until the width stage, so their frames may interleave freely;
// with SSE2 the left channel runs in lane 0 and the right in lane 1 of one Float4.
#pragma once

#include "filter_kernel.h"
#include "frame_stages.h"
#include "lanes.h"

#include <cmath>

namespace vornelle {

// One channel's two filter memories (or, with V = Float4, one channel per lane).
template <typename V>
struct ChannelFilters {
    FilterMemory<V> hp;
    FilterMemory<V> lp;
};

// The two stages' coefficients: G (filterG) per frame, shared by the channels, and the
// damping k (filterDamping) for the block.
struct FilterStages {
    bool hpOn;
    bool lpOn;
    float hpK;
    float lpK;
    const float* hpG;
    const float* lpG;
    float mix;
};

// A loud output with no input is a filter ringing on by itself. A bool for one frame, a
// mask for four.
template <typename V>
inline auto isRunaway(V in, V wet) noexcept
{
    using std::fabs;
    return fabs(in) < 1e-7f && fabs(wet) > 0.25f;
}

// Silences a runaway and clears both memories, here, mid-run, so the next frame starts
// from rest.
inline float guardRunaway(float in, float wet, ChannelFilters<float>& filters) noexcept
{
    if (isRunaway(in, wet)) {
        filters = ChannelFilters<float> {};
        return 0.0f;
    }
    return wet;
}

// The frame's hp then lp stage (each when on), then the runaway guard. The processed
// path is clamped once, on the way in: each stage's output is already clamped, and
// clamping it again would change nothing.
template <bool kHighPass, bool kLowPass, typename V>
inline V filterFrame(ChannelFilters<V>& f, const FilterStages& s, int n, V x, V in) noexcept
{
    V wet = sanitize(x);
    if constexpr (kHighPass)
        wet = filterStepGuarded(f.hp, wet, s.hpG[n], s.hpK, true);
    if constexpr (kLowPass)
        wet = filterStepGuarded(f.lp, wet, s.lpG[n], s.lpK, false);
    return guardRunaway(in, wet, f);
}

#if VORNELLE_HAVE_FLOAT4

inline Float4 guardRunaway(Float4 in, Float4 wet, ChannelFilters<Float4>& f) noexcept
{
    const Mask4 runaway = isRunaway(in, wet);
    // Almost never taken; as a branch it keeps the guard off the filters' own loop.
    if (any(runaway)) {
        f.hp = { clearWhere(runaway, f.hp.low), clearWhere(runaway, f.hp.band) };
        f.lp = { clearWhere(runaway, f.lp.low), clearWhere(runaway, f.lp.band) };
        return clearWhere(runaway, wet);
    }
    return wet;
}

// The left sample in lane 0, the right in lane 1, the other lanes 0.
inline Float4 pairAt(const float* left, const float* right, int n) noexcept
{
    return Float4(_mm_unpacklo_ps(_mm_load_ss(left + n), _mm_load_ss(right + n)));
}

inline void storePair(float* left, float* right, int n, Float4 x) noexcept
{
    _mm_store_ss(left + n, x.v);
    _mm_store_ss(right + n, _mm_shuffle_ps(x.v, x.v, _MM_SHUFFLE(1, 1, 1, 1)));
}

inline FilterMemory<Float4> pairOf(const FilterState& left, const FilterState& right) noexcept
{
    return { Float4(_mm_setr_ps(left.low, right.low, 0.0f, 0.0f)), Float4(_mm_setr_ps(left.band, right.band, 0.0f, 0.0f)) };
}

inline void splitPair(const FilterMemory<Float4>& pair, FilterState& left, FilterState& right) noexcept
{
    alignas(16) float low[4], band[4];
    _mm_store_ps(low, pair.low.v);
    _mm_store_ps(band, pair.band.v);
    left = { low[0], band[0] };
    right = { low[1], band[1] };
}

#endif

template <bool kHighPass, bool kLowPass>
void filterFramesWith(ChannelFilters<float>& left, ChannelFilters<float>& right, const FilterStages& s,
                      const float* dryLeft, const float* dryRight, float* xLeft, float* xRight, int count) noexcept
{
#if VORNELLE_HAVE_FLOAT4
    ChannelFilters<Float4> f { pairOf(left.hp, right.hp), pairOf(left.lp, right.lp) };
    for (int n = 0; n < count; ++n) {
        const Float4 dry = pairAt(dryLeft, dryRight, n);
        const Float4 wet = filterFrame<kHighPass, kLowPass>(f, s, n, pairAt(xLeft, xRight, n), dry);
        storePair(xLeft, xRight, n, mixDryWet(wet, dry, s.mix));
    }
    splitPair(f.hp, left.hp, right.hp);
    splitPair(f.lp, left.lp, right.lp);
#else
    for (int n = 0; n < count; ++n) {
        xLeft[n] = mixDryWet(filterFrame<kHighPass, kLowPass>(left, s, n, xLeft[n], dryLeft[n]), dryLeft[n], s.mix);
        xRight[n] = mixDryWet(filterFrame<kHighPass, kLowPass>(right, s, n, xRight[n], dryRight[n]), dryRight[n], s.mix);
    }
#endif
}

// With both stages off the processed path has no memory: four frames at a time. A
// memory that is off does not move, so clearing it after the run, when the guard tripped
// anywhere in it, leaves what clearing it at that frame would have left.
inline void guardFrames(ChannelFilters<float>& filters, const float* dry, float mix, float* x, int count) noexcept
{
    bool tripped = false;
    forFrames(count, [&](int n, auto lanes) {
        const auto in = loadFrames(dry + n, lanes);
        const auto wet = sanitize(loadFrames(x + n, lanes));
        const auto runaway = isRunaway(in, wet);
        tripped = tripped || any(runaway);
        storeFrames(x + n, mixDryWet(clearWhere(runaway, wet), in, mix));
    });
    if (tripped)
        filters = ChannelFilters<float> {};
}

// x: the driven samples in, the mix of the guarded wet samples and dry out. dry: the
// guarded input.
inline void filterFrames(ChannelFilters<float>& left, ChannelFilters<float>& right, const FilterStages& s,
                         const float* dryLeft, const float* dryRight, float* xLeft, float* xRight, int count) noexcept
{
    if (s.hpOn && s.lpOn)
        filterFramesWith<true, true>(left, right, s, dryLeft, dryRight, xLeft, xRight, count);
    else if (s.hpOn)
        filterFramesWith<true, false>(left, right, s, dryLeft, dryRight, xLeft, xRight, count);
    else if (s.lpOn)
        filterFramesWith<false, true>(left, right, s, dryLeft, dryRight, xLeft, xRight, count);
    else {
        guardFrames(left, dryLeft, s.mix, xLeft, count);
        guardFrames(right, dryRight, s.mix, xRight, count);
    }
}

} // namespace vornelle
