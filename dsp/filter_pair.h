// Both channels' filter stages side by side, frame by frame, with the runaway guard.
#pragma once

#include "dsp/filter_kernel.h"

#include <cmath>

namespace vornelle {

// One channel's two filter memories.
struct ChannelFilters {
    FilterState hp;
    FilterState lp;
};

// The settings of the two stages for the block. A coefficient array holds one value per
// frame, shared by the channels.
struct FilterStages {
    bool hpOn;
    bool lpOn;
    float hpRes;
    float lpRes;
    const float* hpCoeff;
    const float* lpCoeff;
};

// A loud output with no input is a filter ringing on by itself: silence it and clear both
// memories, here, mid-run, so the next frame starts from rest.
inline float guardRunaway(float in, float wet, ChannelFilters& filters) noexcept
{
    if (std::fabs(in) < 1e-7f && std::fabs(wet) > 0.25f) {
        filters = ChannelFilters {};
        return 0.0f;
    }
    return wet;
}

inline float filterSample(ChannelFilters& f, const FilterStages& s, int n, float x) noexcept
{
    if (s.hpOn)
        x = processFilterSample(f.hp, x, s.hpCoeff[n], s.hpRes, true);
    if (s.lpOn)
        x = processFilterSample(f.lp, x, s.lpCoeff[n], s.lpRes, false);
    return sanitize(x);
}

// x: the driven samples in, the guarded wet samples out. dry: the guarded input.
inline void filterFrames(ChannelFilters& left, ChannelFilters& right, const FilterStages& s,
                         const float* dryLeft, const float* dryRight,
                         float* xLeft, float* xRight, int count) noexcept
{
    ChannelFilters l = left;
    ChannelFilters r = right;
    for (int n = 0; n < count; ++n) {
        // The channels do not meet until the width stage, so their frames interleave freely.
        xLeft[n] = guardRunaway(dryLeft[n], filterSample(l, s, n, xLeft[n]), l);
        xRight[n] = guardRunaway(dryRight[n], filterSample(r, s, n, xRight[n]), r);
    }
    left = l;
    right = r;
}

} // namespace vornelle
