// The stereo signal chain of one audio block: drive, resonant filters, mix and width.
#include "chain.h"

#include "drive_stage.h"
#include "filter_pair.h"
#include "frame_stages.h"
#include "motion.h"
#include "sanitize.h"
#include "saturation.h"

#include <algorithm>
#include <cmath>

namespace vornelle {

namespace {

constexpr float kPi = 3.1415927f;

// Frames per pass: the stages run over stack arrays of this many frames, so a block of
// any length is processed in passes. Every per-frame value is formed from the frame's
// index in the block, so where a pass starts changes nothing.
constexpr int kFramesPerPass = 128;

// What the whole block needs, fixed before the first frame.
struct BlockSetup {
    MotionTargets base;   // block coefficients, drive, width and the motion target
    MotionBlock motion;
    bool modulated;       // the modulator moves a filter coefficient or the drive
    bool driveMoves;
    bool widthOn;
    bool widthModulated;
    bool bandClosed;
    float gainLinear;
    int shape;
    float hpK;            // the filters' damping, from their resonance
    float lpK;
    float mix;
};

// The values the modulator gives one run of frames, each worked out once for both channels.
struct FrameValues {
    float hpG[kFramesPerPass];  // the filters' frequency coefficients, held as filterG holds them
    float lpG[kFramesPerPass];
    float drive[kFramesPerPass];
    float width[kFramesPerPass];
};

// Four frames at a time; only what this block's stages read.
void fillFrameValues(const BlockSetup& s, int start, int count, FrameValues& v) noexcept
{
    const bool hpOn = !s.base.hpOff && !s.bandClosed;
    const bool lpOn = !s.base.lpOff && !s.bandClosed;
    if (s.modulated) {
        forFrames(count, [&](int n, auto lanes) {
            const auto m = applyMotion(s.base, modValueAtIndex(s.motion, frameIndices(start + n, lanes)));
            storeFrames(v.hpG + n, filterG(m.hpCoeff));
            storeFrames(v.lpG + n, filterG(m.lpCoeff));
            storeFrames(v.drive + n, m.drive);
        });
    } else if (start == 0) {
        // Held for the whole block: the first pass fills what every pass reads.
        if (hpOn)
            std::fill(v.hpG, v.hpG + kFramesPerPass, filterG(s.base.hpCoeff));
        if (lpOn)
            std::fill(v.lpG, v.lpG + kFramesPerPass, filterG(s.base.lpCoeff));
    }
    if (s.widthModulated)
        forFrames(count, [&](int n, auto lanes) {
            storeFrames(v.width + n, applyMotion(s.base, modValueAtIndex(s.motion, frameIndices(start + n, lanes))).width);
        });
}

// One pass of the open band: guard, gain, drive, then filters, guard and mix together.
// left/right hold the pass's input and receive its output.
void processOpenBand(const BlockSetup& s, const FrameValues& v, ChannelFilters<float> (&filters)[2],
                     float* left, float* right, int count) noexcept
{
    float dryLeft[kFramesPerPass], dryRight[kFramesPerPass];
    // The gain drives the processed path only; the dry path keeps the guarded input.
    guardAndGain(left, s.gainLinear, dryLeft, count);
    guardAndGain(right, s.gainLinear, dryRight, count);
    if (s.driveMoves)
        driveFrames(s.shape, v.drive, left, right, count);
    else
        driveFrames(s.shape, s.base.drive, left, right, count);

    const FilterStages stages { !s.base.hpOff, !s.base.lpOff, s.hpK, s.lpK, v.hpG, v.lpG, s.mix };
    filterFrames(filters[0], filters[1], stages, dryLeft, dryRight, left, right, count);
}

BlockSetup setUpBlock(const DspState& state, const BlockParameters& p) noexcept
{
    const float fs = static_cast<float>(state.sampleRate);

    BlockSetup s;
    s.base.hpOff = p.hpFreq <= 0.01f;
    s.base.lpOff = p.lpFreq >= 21999.0f;
    s.bandClosed = p.lpFreq <= 200.01f || p.hpFreq >= 21999.0f;
    s.base.hpCoeff = s.base.hpOff ? 0.0f : filterCoefficient(p.hpFreq, fs);
    s.base.lpCoeff = s.base.lpOff ? 0.0f : filterCoefficient(p.lpFreq, fs);
    s.base.drive = p.drive;
    s.base.wide = p.wide;
    s.base.targetIndex = nearestChoiceIndex(p.target);
    s.gainLinear = std::pow(10.0f, p.gain / 20.0f);
    s.shape = clampShape(nearestChoiceIndex(p.type));
    s.hpK = filterDamping(p.hpRes);
    s.lpK = filterDamping(p.lpRes);
    s.mix = p.mix;

    // A modulator at rest needs no rate (nor its pow): nothing reads it and its phase holds.
    s.motion = motionIsActive(p.motion) ? setupMotionBlock(p.time, p.motion, fs, state.lfoPhase) : MotionBlock {};
    const int target = s.base.targetIndex;
    // The width target is applied in the width stage, not per channel; a closed band
    // has nothing per channel to move.
    s.modulated = s.motion.active && target >= kTargetFilters && target <= kTargetDrive && !s.bandClosed;
    s.driveMoves = s.modulated && target == kTargetDrive;
    s.widthModulated = s.motion.active && target == kTargetWide;
    s.widthOn = p.wide > 0.0f || s.widthModulated;
    return s;
}

} // namespace

float filterCoefficient(float cutoffHz, float fs) noexcept
{
    const float c = limit(cutoffHz, 10.0f, 0.2f * fs);
    return limit(2.0f * std::sin(c * kPi / fs), 0.0f, 0.72f);
}

int nearestChoiceIndex(float value) noexcept
{
    if (std::isnan(value))
        return -1;
    return static_cast<int>(std::lround(limit(value, -1.0e6f, 1.0e6f)));
}

void prepareDspState(DspState& state, double hostSampleRate) noexcept
{
    state.sampleRate = hostSampleRate > 0.0 ? hostSampleRate : 44100.0;
    state.lfoPhase = 0.0f;
    for (int c = 0; c < 2; ++c) {
        state.hpState[c] = FilterState {};
        state.lpState[c] = FilterState {};
    }
}

void processStereoBlock(DspState& state, const BlockParameters& p,
                        float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0 || left == nullptr || right == nullptr)
        return;

    const BlockSetup s = setUpBlock(state, p);
    ChannelFilters<float> filters[2];
    for (int c = 0; c < 2; ++c)
        filters[c] = s.bandClosed ? ChannelFilters<float> {} : ChannelFilters<float> { state.hpState[c], state.lpState[c] };

    FrameValues values;
    for (int start = 0; start < numSamples; start += kFramesPerPass) {
        const int count = std::min(kFramesPerPass, numSamples - start);
        float* l = left + start;
        float* r = right + start;
        fillFrameValues(s, start, count, values);
        if (s.bandClosed) {
            // Silence whatever mix is; the memories rest so reopening starts clean.
            std::fill(l, l + count, 0.0f);
            std::fill(r, r + count, 0.0f);
        } else {
            processOpenBand(s, values, filters, l, r, count);
        }
        if (s.widthOn) {
            if (s.widthModulated)
                widenFrames(values.width, l, r, count);
            else
                widenFrames(s.base.wide, l, r, count);
        }
    }

    for (int c = 0; c < 2; ++c) {
        state.hpState[c] = filters[c].hp;
        state.lpState[c] = filters[c].lp;
    }
    if (s.motion.active)
        state.lfoPhase = endMotionBlock(s.motion, numSamples);
}

} // namespace vornelle
