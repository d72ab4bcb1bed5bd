// The motion modulator: a free-running triangle LFO that sweeps one target of the chain.
#pragma once

#include "lanes.h"
#include "sanitize.h"

#include <cmath>

namespace vornelle {

// 2π as the single-precision value every phase formula uses.
constexpr float kTwoPi = 6.2831855f;

// Motion targets, in the order of the "resonator" choice list. Other values modulate nothing.
enum MotionTarget : int {
    kTargetFilters = 0,  // both filters, in opposite directions
    kTargetHpFreq = 1,
    kTargetLpFreq = 2,
    kTargetDrive = 3,
    kTargetWide = 4,
};

// The modulator's values for one block.
struct MotionBlock {
    float startPhase = 0.0f;    // radians, the phase at sample 0 of the block
    float lfoIncrement = 0.0f;  // radians per sample
    float motionDepth = 0.0f;   // |motion|, 0..1
    float motionSign = 1.0f;    // -1 when motion < 0, else +1
    bool active = false;        // motionDepth > 0.0001
};

// The block values the modulator may replace, plus what decides how.
struct MotionTargets {
    float hpCoeff = 0.0f;  // high-pass frequency coefficient, 0..0.72
    float lpCoeff = 0.0f;  // low-pass frequency coefficient, 0..0.72
    float drive = 0.0f;    // saturation amount, nominally 0..1
    float wide = 0.0f;     // width amount, nominally 0..1
    bool hpOff = false;    // high-pass stage skipped this block: its coefficient is never moved
    bool lpOff = false;    // low-pass stage skipped this block: likewise
    int targetIndex = kTargetFilters;
};

// One sample's values after modulation (or, with V = Float4, four frames' values).
template <typename V>
struct ModulatedValuesOf {
    V hpCoeff;
    V lpCoeff;
    V drive;
    V width;
};
using ModulatedValues = ModulatedValuesOf<float>;

// A depth above 0.0001 sets the modulator going.
inline bool motionIsActive(float motion) noexcept
{
    return std::fabs(motion) > 0.0001f;
}

// Block setup.
//   time:     -1..1, rate 0.04 Hz · 175^((time + 1) / 2): 0.04 Hz at -1, about 0.53 Hz at 0, 7 Hz at +1
//   motion:   -1..1, depth |motion|, a negative value turns the wave upside down
//   fs:       sample rate in Hz
//   lfoPhase: the phase the block starts from, radians
inline MotionBlock setupMotionBlock(float time, float motion, float fs, float lfoPhase) noexcept
{
    MotionBlock block;
    const float t = limit((time + 1.0f) * 0.5f, 0.0f, 1.0f);
    const float rate = std::pow(175.0f, t) * 0.04f;
    block.startPhase = lfoPhase;
    block.lfoIncrement = (rate * kTwoPi) / fs;
    block.motionDepth = std::fabs(motion);
    block.motionSign = motion < 0.0f ? -1.0f : 1.0f;
    block.active = motionIsActive(motion);
    return block;
}

// The modulation value, in [-1, 1], for the sample at index n of the block (a float
// holding the integer, or a Float4 holding four). The phase is formed afresh from the
// block's start rather than accumulated, so no error builds up within a block. The
// triangle is -1 at phase 0 and +1 at half a cycle.
template <typename V>
inline V modValueAtIndex(const MotionBlock& block, V n) noexcept
{
    using std::floor;
    const V cycles = (n * block.lfoIncrement + block.startPhase) / kTwoPi;
    const V frac = cycles - floor(cycles);
    const V triangle = select(frac < 0.5f, 4.0f * frac - 1.0f, 3.0f - 4.0f * frac);
    return (triangle * block.motionSign) * block.motionDepth;
}

inline float modValueAt(const MotionBlock& block, int n) noexcept
{
    return modValueAtIndex(block, static_cast<float>(n));
}

// Applies an active modulator's value to the target; everything else passes unchanged.
// Filter coefficients move by up to 2.25 octaves either way (2^±2.25) and are clamped
// to the kernel's ceiling; a stage that is off stays off.
template <typename V>
inline ModulatedValuesOf<V> applyMotion(const MotionTargets& base, V modValue) noexcept
{
    using std::pow;  // the float overload: powf
    ModulatedValuesOf<V> out { base.hpCoeff, base.lpCoeff, base.drive, base.wide };
    switch (base.targetIndex) {
    case kTargetFilters:
    case kTargetHpFreq:
    case kTargetLpFreq: {
        const V frequencyRatio = pow(2.0f, modValue * 2.25f);
        // Dividing the low-pass by the same ratio moves the two band edges in opposite directions.
        if (base.targetIndex != kTargetLpFreq && !base.hpOff)
            out.hpCoeff = limit(frequencyRatio * base.hpCoeff, 0.0f, 0.72f);
        if (base.targetIndex != kTargetHpFreq && !base.lpOff)
            out.lpCoeff = limit(base.lpCoeff / frequencyRatio, 0.0f, 0.72f);
        break;
    }
    case kTargetDrive:
        out.drive = limit(base.drive + 0.55f * modValue, 0.0f, 1.0f);
        break;
    case kTargetWide:
        out.width = limit(base.wide + 0.65f * modValue, 0.0f, 1.0f);
        break;
    default:
        break;
    }
    return out;
}

// Reduces a phase into [0, 2π) in bounded time.
// Up to kMaxPhaseWraps times this subtracts 2π one step at a time, exactly as a plain
// "while (p >= 2π) p -= 2π" would, so every ordinary block (even one spanning hundreds
// of cycles) gets that loop's bit-exact result. Past that the loop could run for
// millions of steps, or never end: once the float spacing near p exceeds 4π, p - 2π
// rounds back to p. Such a phase only comes from an absurd sample rate, so there we
// take the exact remainder instead. NaN and ±infinity restart at 0; a negative phase,
// which no valid rate produces, is folded up into the range.
constexpr int kMaxPhaseWraps = 1024;

inline float wrapPhase(float phase) noexcept
{
    if (!std::isfinite(phase))
        return 0.0f;
    for (int i = 0; i < kMaxPhaseWraps && phase >= kTwoPi; ++i)
        phase -= kTwoPi;
    if (phase >= kTwoPi)
        phase = std::fmod(phase, kTwoPi);
    else if (phase < 0.0f)
        phase = std::fmod(phase, kTwoPi) + kTwoPi;
    // The sum above can round up to 2π itself.
    return (phase >= 0.0f && phase < kTwoPi) ? phase : 0.0f;
}

// Block end: the phase the next block starts from, numSamples on. Call it only for a
// block in which the modulator was active; otherwise the phase holds its place.
inline float endMotionBlock(const MotionBlock& block, int numSamples) noexcept
{
    return wrapPhase(static_cast<float>(numSamples) * block.lfoIncrement + block.startPhase);
}

} // namespace vornelle
