// Timing of the signal kernels (ns per call) and of the whole chain per 512-sample block.
#include "chain.h"
#include "filter_kernel.h"
#include "motion.h"
#include "saturation.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// A fixed table of varied inputs, cycled so that no call sees a constant argument.
const std::vector<float>& inputs()
{
    // Built once, on the first call, and shared by the benchmarks below. The length is a power of
    // two, so an index wraps with & 4095 and needs no division inside a timed loop.
    static const std::vector<float> values = [] {
        std::vector<float> v(4096);
        std::uint32_t x = 0x12345678u;
        for (auto& s : v) {
            x = x * 1664525u + 1013904223u;
            // The shift leaves 24 bits, which a float holds exactly: 0 becomes -1, 8388608 becomes
            // 0 and 16777215 lands just below 1.
            s = static_cast<float>(x >> 8) / 8388608.0f - 1.0f;  // [-1, 1)
        }
        return v;
    }();
    return values;
}

void BM_RationalSoftClip(benchmark::State& state)
{
    const auto& in = inputs();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vornelle::rationalSoftClip(in[i] * 4.0f));
        i = (i + 1) & 4095;
    }
}
BENCHMARK(BM_RationalSoftClip);

void BM_Saturate(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    const auto& in = inputs();
    std::size_t i = 0;
    for (auto _ : state) {
        // Maps the table's range to a drive from 0 to just under 1. Reading 17 entries ahead keeps
        // the drive from following the sample it is paired with.
        const float drive = 0.5f + 0.5f * in[(i + 17) & 4095];
        benchmark::DoNotOptimize(vornelle::saturate(in[i] * 1.2f, drive, type));
        i = (i + 1) & 4095;
    }
}
BENCHMARK(BM_Saturate)->DenseRange(0, 6)->ArgName("type");

void BM_ProcessFilterSample(benchmark::State& state)
{
    const bool highPass = state.range(0) != 0;
    const auto& in = inputs();
    // The filter memory lives outside the loop, so each call continues from the state the previous
    // one left, as it does in a running chain.
    vornelle::FilterState filter;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vornelle::processFilterSample(filter, in[i], 0.3f, 0.8f, highPass));
        i = (i + 1) & 4095;
    }
}
BENCHMARK(BM_ProcessFilterSample)->Arg(0)->Arg(1)->ArgName("highPass");

void BM_MotionValueAndApply(benchmark::State& state)
{
    // Set up once, outside the loop, so only the per-sample modulator and its application are
    // timed.
    const vornelle::MotionBlock block = vornelle::setupMotionBlock(0.3f, 0.8f, 48000.0f, 1.0f);
    vornelle::MotionTargets base;
    base.hpCoeff = 0.05f;
    base.lpCoeff = 0.4f;
    base.targetIndex = static_cast<int>(state.range(0));
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vornelle::applyMotion(base, vornelle::modValueAt(block, n)));
        n = (n + 1) & 4095;
    }
}
BENCHMARK(BM_MotionValueAndApply)->Arg(vornelle::kTargetFilters)->Arg(vornelle::kTargetWide)->ArgName("target");

void BM_MotionBlockEnd(benchmark::State& state)
{
    float phase = 0.0f;
    for (auto _ : state) {
        // The end phase of one block starts the next, so each iteration needs the previous result
        // and the setup cannot be hoisted out of the loop.
        const vornelle::MotionBlock block = vornelle::setupMotionBlock(1.0f, 1.0f, 44100.0f, phase);
        phase = vornelle::endMotionBlock(block, 512);
        benchmark::DoNotOptimize(phase);
    }
}
BENCHMARK(BM_MotionBlockEnd);

// The whole chain over one stereo block. Arg 0: motion off; 1: motion on the filters;
// 2: motion on the width; 3: band closed.
void BM_StereoBlock(benchmark::State& state)
{
    constexpr int kBlock = 512;
    vornelle::BlockParameters p {};
    p.hpFreq = 120.0f;
    p.lpFreq = 4000.0f;
    p.hpRes = 0.5f;
    p.lpRes = 0.8f;
    p.drive = 0.6f;
    p.type = 1.0f;
    p.gain = 3.0f;
    p.mix = 0.9f;
    p.wide = 0.3f;
    // Arg 0 takes the default branch and keeps the settings above. In case 3, 200 Hz is below the
    // 200.01 Hz limit at which the band counts as closed.
    switch (state.range(0)) {
    case 1: p.motion = 0.8f; p.target = 0.0f; break;
    case 2: p.motion = 0.8f; p.target = 4.0f; break;
    case 3: p.lpFreq = 200.0f; break;
    default: break;
    }
    vornelle::DspState dsp;
    vornelle::prepareDspState(dsp, 48000.0);
    const auto& in = inputs();
    std::vector<float> left(kBlock), right(kBlock);
    std::size_t offset = 0;
    for (auto _ : state) {
        // The chain works in place, so the block is refilled each time; otherwise it would process
        // its own output. This copy is part of the measured time. The right channel reads 1000
        // entries ahead so that the two sides differ.
        for (int n = 0; n < kBlock; ++n) {
            left[n] = in[(offset + n) & 4095];
            right[n] = in[(offset + n + 1000) & 4095];
        }
        vornelle::processStereoBlock(dsp, p, left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
        // 37 is odd, so the start visits all 4096 table positions before one repeats.
        offset = (offset + 37) & 4095;
    }
    // An item is one stereo frame, not one sample per channel.
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_StereoBlock)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->ArgName("setting");

} // namespace
