// The per-sample chain, copied as it stood before the block-wise rewrite (see plain_chain.h).
#include "plain_chain.h"

#include "motion.h"
#include "sanitize.h"
#include "saturation.h"

#include <cmath>

namespace vornelle::plain {

namespace {

// What one channel's pass needs for the block, fixed before the first sample.
struct ChannelSetup {
    MotionTargets base;      // block coefficients, drive, width and the motion target
    MotionBlock motion;
    bool modulated;          // the modulator is active and moves a per-channel value
    bool bandClosed;
    float gainLinear;
    int typeIndex;
    float hpRes;
    float lpRes;
    float mix;
};

void processChannel(const ChannelSetup& s, FilterState& hpState, FilterState& lpState,
                    float* samples, int numSamples) noexcept
{
    if (s.bandClosed) {
        // Silence whatever mix is, and hold the memories at rest so reopening starts clean.
        hpState = FilterState {};
        lpState = FilterState {};
        for (int n = 0; n < numSamples; ++n)
            samples[n] = 0.0f;
        return;
    }

    FilterState hp = hpState;
    FilterState lp = lpState;
    ModulatedValues values { s.base.hpCoeff, s.base.lpCoeff, s.base.drive, s.base.wide };

    for (int n = 0; n < numSamples; ++n) {
        const float in = sanitize(samples[n]);
        if (s.modulated)
            values = applyMotion(s.base, modValueAt(s.motion, n));

        // The gain drives the processed path only; the dry path below uses in as is.
        float x = saturate(in * s.gainLinear, values.drive, s.typeIndex);
        if (!s.base.hpOff)
            x = processFilterSample(hp, x, values.hpCoeff, s.hpRes, true);
        if (!s.base.lpOff)
            x = processFilterSample(lp, x, values.lpCoeff, s.lpRes, false);

        float wet = sanitize(x);
        // Runaway guard: a loud output with no input is a filter ringing on by itself.
        if (std::fabs(in) < 1e-7f && std::fabs(wet) > 0.25f) {
            hp = FilterState {};
            lp = FilterState {};
            wet = 0.0f;
        }
        samples[n] = sanitize((wet - in) * s.mix + in);
    }

    hpState = hp;
    lpState = lp;
}

// Mid/side width over the pair; w = 0 hands the (guarded) samples back, w = 1 raises the
// side by 3.75 and takes 0.35 of the opposite channel out of each side.
void widenPair(const MotionTargets& base, const MotionBlock& motion, bool modulated,
               float* left, float* right, int numSamples) noexcept
{
    float w = base.wide;
    for (int n = 0; n < numSamples; ++n) {
        if (modulated)
            w = applyMotion(base, modValueAt(motion, n)).width;
        const float l = sanitize(left[n]);
        const float r = sanitize(right[n]);
        const float mid = (l + r) * 0.5f;
        const float side = ((l - r) * 0.5f) * (w * 2.75f + 1.0f);
        left[n] = sanitize((side + mid) - r * (w * 0.35f));
        right[n] = sanitize((mid - side) - l * (w * 0.35f));
    }
}

} // namespace

void processStereoBlock(DspState& state, const BlockParameters& p,
                        float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0 || left == nullptr || right == nullptr)
        return;

    const float fs = static_cast<float>(state.sampleRate);

    ChannelSetup s;
    s.base.hpOff = p.hpFreq <= 0.01f;
    s.base.lpOff = p.lpFreq >= 21999.0f;
    s.bandClosed = p.lpFreq <= 200.01f || p.hpFreq >= 21999.0f;
    s.base.hpCoeff = s.base.hpOff ? 0.0f : filterCoefficient(p.hpFreq, fs);
    s.base.lpCoeff = s.base.lpOff ? 0.0f : filterCoefficient(p.lpFreq, fs);
    s.base.drive = p.drive;
    s.base.wide = p.wide;
    s.base.targetIndex = nearestChoiceIndex(p.target);
    s.gainLinear = std::pow(10.0f, p.gain / 20.0f);
    s.typeIndex = nearestChoiceIndex(p.type);
    s.hpRes = p.hpRes;
    s.lpRes = p.lpRes;
    s.mix = p.mix;

    s.motion = setupMotionBlock(p.time, p.motion, fs, state.lfoPhase);
    const int target = s.base.targetIndex;
    // The width target is applied in the width stage, not per channel.
    s.modulated = s.motion.active && target >= kTargetFilters && target <= kTargetDrive;

    processChannel(s, state.hpState[0], state.lpState[0], left, numSamples);
    processChannel(s, state.hpState[1], state.lpState[1], right, numSamples);

    if (s.motion.active)
        state.lfoPhase = endMotionBlock(s.motion, numSamples);

    const bool widthModulated = s.motion.active && target == kTargetWide;
    if (p.wide > 0.0f || widthModulated)
        widenPair(s.base, s.motion, widthModulated, left, right, numSamples);
}

} // namespace vornelle::plain
