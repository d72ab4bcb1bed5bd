// Gathers and times the per-frame maths-library calls of a setting.
#include "libm_floor.h"

#include "motion.h"
#include "sanitize.h"
#include "saturation.h"

#include <chrono>
#include <cmath>

namespace vornelle::bench {

// Kinds with a zero count are skipped, so the separator appears only between listed ones: 2 fmod,
// 1 pow and 1 floor give "2 fmod + 1 pow + 1 floor".
std::string LibmCalls::describe() const
{
    std::string text;
    auto add = [&](int count, const char* name) {
        if (count > 0)
            text += (text.empty() ? "" : " + ") + std::to_string(count) + " " + name;
    };
    add(tanhPerFrame, "tanh");
    add(fmodPerFrame, "fmod");
    add(powPerFrame, "pow");
    add(floorPerFrame, "floor");
    return text.empty() ? "none" : text;
}

// Repeats the chain's decisions for each frame but records the arguments instead of making audio.
// right must be at least as long as left, and blockSize must be positive or the walk would not
// advance.
LibmCalls gatherLibmCalls(const BlockParameters& p, double sampleRate, const std::vector<float>& left,
                          const std::vector<float>& right, int blockSize)
{
    const float fs = static_cast<float>(sampleRate);
    const bool bandClosed = p.lpFreq <= 200.01f || p.hpFreq >= 21999.0f;
    const int shape = clampShape(nearestChoiceIndex(p.type));
    const float gainLinear = std::pow(10.0f, p.gain / 20.0f);
    MotionTargets base;
    base.drive = p.drive;
    base.wide = p.wide;
    base.targetIndex = nearestChoiceIndex(p.target);
    const int target = base.targetIndex;

    LibmCalls calls;
    calls.frames = static_cast<int>(left.size());
    float phase = 0.0f;
    for (int start = 0; start < calls.frames; start += blockSize) {
        // The last block may be short: 1000 frames in blocks of 64 end with one of 40.
        const int count = std::min(blockSize, calls.frames - start);
        const MotionBlock motion = setupMotionBlock(p.time, p.motion, fs, phase);
        // A closed band silences both channels, so moving a filter or the drive has no effect
        // there. The width stage runs afterwards regardless, which is why phaseUsed still accepts
        // the width target.
        const bool modulated = motion.active && target >= kTargetFilters && target <= kTargetDrive && !bandClosed;
        const bool phaseUsed = modulated || (motion.active && target == kTargetWide);
        const bool driveMoves = modulated && target == kTargetDrive;
        for (int n = 0; n < count; ++n) {
            float drive = p.drive;
            if (phaseUsed) {
                // The phase at frame n in whole turns, not radians. It is recorded once per frame
                // because both channels share it.
                calls.floorArgs.push_back((static_cast<float>(n) * motion.lfoIncrement + motion.startPhase) / kTwoPi);
                const float m = modValueAt(motion, n);
                // The exponent only; timeLibmCalls raises 2 to it. With m = 1 the ratio is 2^2.25,
                // about 4.76.
                if (modulated && target != kTargetDrive)
                    calls.powArgs.push_back(m * 2.25f);
                if (driveMoves)
                    drive = applyMotion(base, m).drive;
            }
            // Tested per frame, not per block, since a moving drive can enter or leave the bypass
            // range within a block.
            if (bandClosed || driveBypasses(drive))
                continue;
            const float a = effectiveDrive(drive);
            const float k = BraidsOverdrive<float>(a).k;
            const float foldGain = WarpsFold<float>(a).gain;
            // A moving drive changes k every frame, so tanh(k) is needed once more beside the two
            // channel calls, three in all. With a fixed drive it is constant over the block and
            // not counted.
            if (shape == kShapeBraidsOverdrive && driveMoves)
                calls.tanhArgs.push_back(k);
            for (const std::vector<float>* channel : { &left, &right }) {
                const float c = sanitize(sanitize((*channel)[static_cast<std::size_t>(start + n)]) * gainLinear);
                if (shape == kShapeBraidsOverdrive)
                    calls.tanhArgs.push_back(k * c);
                else if (shape == kShapeWarpsFold)
                    calls.fmodArgs.push_back(foldGain * c + 3.0f);
            }
        }
        // Carries the phase on, so the next block's arguments continue where this one stopped.
        if (motion.active)
            phase = endMotionBlock(motion, count);
    }
    // Rounds down, so the count times frames never exceeds the list and timeLibmCalls stays within
    // it. The input must not be empty, as frames is the divisor.
    const auto perFrame = [&](const std::vector<float>& args) { return static_cast<int>(args.size()) / calls.frames; };
    calls.tanhPerFrame = perFrame(calls.tanhArgs);
    calls.fmodPerFrame = perFrame(calls.fmodArgs);
    calls.powPerFrame = perFrame(calls.powArgs);
    calls.floorPerFrame = perFrame(calls.floorArgs);
    return calls;
}

double timeLibmCalls(const LibmCalls& calls, std::vector<float>& sink)
{
    // Sized before the clock starts, so allocation is not timed.
    sink.resize(calls.tanhArgs.size() + calls.fmodArgs.size() + calls.powArgs.size() + calls.floorArgs.size());
    const auto started = std::chrono::steady_clock::now();
    std::size_t t = 0, f = 0, w = 0, l = 0, out = 0;
    // The kinds are interleaved frame by frame, each list read through its own cursor.
    for (int frame = 0; frame < calls.frames; ++frame) {
        for (int i = 0; i < calls.tanhPerFrame; ++i)
            sink[out++] = std::tanh(calls.tanhArgs[t++]);
        for (int i = 0; i < calls.fmodPerFrame; ++i)
            sink[out++] = std::fmod(calls.fmodArgs[f++], 4.0f);
        for (int i = 0; i < calls.powPerFrame; ++i)
            sink[out++] = std::pow(2.0f, calls.powArgs[w++]);
        for (int i = 0; i < calls.floorPerFrame; ++i)
            sink[out++] = std::floor(calls.floorArgs[l++]);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

} // namespace vornelle::bench
