// The drive stage for one sample: the input clip, the bypass and the choice of shape.
#pragma once

#include "drive_curves.h"
#include "sanitize.h"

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

// Below 0 acts as 0, above 6 as 6.
inline int clampShape(int type) noexcept
{
    if (type < kShapeBraidsOverdrive)
        return kShapeBraidsOverdrive;
    if (type > kShapeClean)
        return kShapeClean;
    return type;
}

// Shapes one sample.
//   x:      the sample after the input gain; clipped hard to [-1, 1] first (non-finite → 0).
//   amount: drive, 0..1; above 1 acts as 1; ≤ 0.0001 or negative bypasses every shape.
//   type:   a SaturationShape; below 0 acts as 0, above 6 as 6.
// The result is nominally within [-1, 1]; only Warps Saturation overshoots (to about ±2.11).
inline float saturate(float x, float amount, int type) noexcept
{
    const float c = limit(finiteOrZero(x), -1.0f, 1.0f);
    if (driveBypasses(amount))
        return c;
    const float a = effectiveDrive(amount);
    switch (clampShape(type)) {
    case kShapeBraidsOverdrive: return BraidsOverdrive<float>(a)(c);
    case kShapePlaitsOverdrive: return PlaitsOverdrive<float>(a)(c);
    case kShapeWarpsSaturation: return WarpsSaturation<float>(a)(c);
    case kShapeWarpsFold: return WarpsFold<float>(a)(c);
    case kShapeVcfClip: return VcfClip<float>(a)(c);
    case kShapePlaitsShape: return PlaitsShape<float>(a)(c);
    default: return c;
    }
}

} // namespace vornelle
