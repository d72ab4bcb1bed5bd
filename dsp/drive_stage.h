// The drive stage over a run of frames of both channels, on samples already clipped to
// [-1, 1], four frames at a time. A fixed drive builds its curve once for the block; a
// moving drive builds it once per frame and shares it between the channels.
#pragma once

#include "drive_curves.h"
#include "lanes.h"
#include "saturation.h"

namespace vornelle {

template <typename Curve>
void shapeFrames(const Curve& curve, float* left, float* right, int count) noexcept
{
    forFrames(count, [&](int n, auto lanes) {
        storeFrames(left + n, curve(loadFrames(left + n, lanes)));
        storeFrames(right + n, curve(loadFrames(right + n, lanes)));
    });
}

template <template <typename> class Curve>
void shapeFramesMoving(const float* amount, float* left, float* right, int count) noexcept
{
    forFrames(count, [&](int n, auto lanes) {
        using V = decltype(lanes);
        const V drive = loadFrames(amount + n, lanes);
        const Curve<V> curve(effectiveDrive(drive));
        const V l = loadFrames(left + n, lanes);
        const V r = loadFrames(right + n, lanes);
        // A bypassed frame keeps its clipped input; its curve value is dropped.
        const auto bypassed = driveBypasses(drive);
        storeFrames(left + n, select(bypassed, l, curve(l)));
        storeFrames(right + n, select(bypassed, r, curve(r)));
    });
}

// shape: a clamped SaturationShape. A bypassed fixed drive leaves the samples as they are.
inline void driveFrames(int shape, float amount, float* left, float* right, int count) noexcept
{
    if (driveBypasses(amount))
        return;
    const float a = effectiveDrive(amount);
    switch (shape) {
    case kShapeBraidsOverdrive: shapeFrames(BraidsOverdrive<float>(a), left, right, count); break;
    case kShapePlaitsOverdrive: shapeFrames(PlaitsOverdrive<float>(a), left, right, count); break;
    case kShapeWarpsSaturation: shapeFrames(WarpsSaturation<float>(a), left, right, count); break;
    case kShapeWarpsFold: shapeFrames(WarpsFold<float>(a), left, right, count); break;
    case kShapeVcfClip: shapeFrames(VcfClip<float>(a), left, right, count); break;
    case kShapePlaitsShape: shapeFrames(PlaitsShape<float>(a), left, right, count); break;
    default: break;
    }
}

inline void driveFrames(int shape, const float* amount, float* left, float* right, int count) noexcept
{
    switch (shape) {
    case kShapeBraidsOverdrive: shapeFramesMoving<BraidsOverdrive>(amount, left, right, count); break;
    case kShapePlaitsOverdrive: shapeFramesMoving<PlaitsOverdrive>(amount, left, right, count); break;
    case kShapeWarpsSaturation: shapeFramesMoving<WarpsSaturation>(amount, left, right, count); break;
    case kShapeWarpsFold: shapeFramesMoving<WarpsFold>(amount, left, right, count); break;
    case kShapeVcfClip: shapeFramesMoving<VcfClip>(amount, left, right, count); break;
    case kShapePlaitsShape: shapeFramesMoving<PlaitsShape>(amount, left, right, count); break;
    default: break;
    }
}

} // namespace vornelle
