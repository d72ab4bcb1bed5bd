// The drive stage over a run of frames of both channels, on samples already clipped to
// [-1, 1]. A fixed drive builds its curve once for the block; a moving drive builds it
// once per frame and shares it between the channels.
#pragma once

#include "dsp/drive_curves.h"
#include "dsp/saturation.h"

namespace vornelle {

template <typename Curve>
void shapeFrames(const Curve& curve, float* left, float* right, int count) noexcept
{
    for (int n = 0; n < count; ++n)
        left[n] = curve(left[n]);
    for (int n = 0; n < count; ++n)
        right[n] = curve(right[n]);
}

template <typename Curve>
void shapeFramesMoving(const float* amount, float* left, float* right, int count) noexcept
{
    for (int n = 0; n < count; ++n) {
        if (driveBypasses(amount[n]))
            continue;
        const Curve curve(effectiveDrive(amount[n]));
        left[n] = curve(left[n]);
        right[n] = curve(right[n]);
    }
}

// shape: a clamped SaturationShape. A bypassed fixed drive leaves the samples as they are.
inline void driveFrames(int shape, float amount, float* left, float* right, int count) noexcept
{
    if (driveBypasses(amount))
        return;
    const float a = effectiveDrive(amount);
    switch (shape) {
    case kShapeBraidsOverdrive: shapeFrames(BraidsOverdrive(a), left, right, count); break;
    case kShapePlaitsOverdrive: shapeFrames(PlaitsOverdrive(a), left, right, count); break;
    case kShapeWarpsSaturation: shapeFrames(WarpsSaturation(a), left, right, count); break;
    case kShapeWarpsFold: shapeFrames(WarpsFold(a), left, right, count); break;
    case kShapeVcfClip: shapeFrames(VcfClip(a), left, right, count); break;
    case kShapePlaitsShape: shapeFrames(PlaitsShape(a), left, right, count); break;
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
