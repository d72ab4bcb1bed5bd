// The block-wise chain against the per-sample chain it replaced: the same bits out, and
// the same state after every block, under any settings, block sizes and input.
#include "chain.h"

#include "motion.h"
#include "saturation.h"

#include "float_cases.h"
#include "plain_chain.h"

#include <gtest/gtest.h>

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vornelle {
namespace {

using test::bitsOf;
using test::kInf;
using test::kNaN;

// Both chains, each with its own state and buffers, fed the same blocks.
class ChainPair {
public:
    // Both states are prepared from the same rate, so a later mismatch can come from the
    // processing alone. A test that needs a used state calls setState before the first run.
    explicit ChainPair(double sampleRate)
    {
        prepareDspState(fast, sampleRate);
        prepareDspState(plain, sampleRate);
    }

    // Overwrites everything in both states, the sample rate included, so the state passed in must
    // already carry the rate the test wants.
    void setState(const DspState& s) { fast = plain = s; }

    // Runs one block through both; returns an empty string when outputs and states match
    // bit for bit, else where they first differ.
    std::string run(const BlockParameters& p, const std::vector<float>& l, const std::vector<float>& r)
    {
        // Each chain works in place and needs its own copies. Only the left length is read, so
        // both inputs must be equally long.
        std::vector<float> fl = l, fr = r, pl = l, pr = r;
        const int n = static_cast<int>(l.size());
        processStereoBlock(fast, p, fl.data(), fr.data(), n);
        // The member called plain does not hide the namespace of that name, because a name before
        // :: is looked up among namespaces and types only.
        plain::processStereoBlock(plain, p, pl.data(), pr.data(), n);
        // Bytes are compared instead of values, so that a NaN matches an identical NaN and -0 is
        // told apart from +0, neither of which == would do.
        for (int i = 0; i < n; ++i)
            if (std::memcmp(&fl[i], &pl[i], sizeof(float)) != 0 || std::memcmp(&fr[i], &pr[i], sizeof(float)) != 0)
                return "frame " + std::to_string(i) + " of " + std::to_string(n) + ": " + test::describe(fl[i]) + " / "
                       + test::describe(fr[i]) + " vs " + test::describe(pl[i]) + " / " + test::describe(pr[i]);
        // Reached when all samples agree. Checking the state here reports a drift in the block
        // that caused it, before it shows up in a later output.
        return stateDifference();
    }

private:
    // The rate is a double and is compared separately by its bytes; the floats go through bits().
    std::string stateDifference() const
    {
        std::vector<std::uint32_t> a = bits(fast), b = bits(plain);
        if (std::memcmp(&fast.sampleRate, &plain.sampleRate, sizeof(double)) != 0 || a != b)
            return "state differs after the block";
        return {};
    }

    // Flattens the state into nine words: the phase, then four filter memories for each of two
    // channels. A field added to DspState is not compared until it is added here.
    static std::vector<std::uint32_t> bits(const DspState& s)
    {
        std::vector<std::uint32_t> v { bitsOf(s.lfoPhase) };
        for (int c = 0; c < 2; ++c)
            for (float x : { s.hpState[c].low, s.hpState[c].band, s.lpState[c].low, s.lpState[c].band })
                v.push_back(bitsOf(x));
        return v;
    }

    DspState fast, plain;
};

// %g prints six significant digits, so a threshold and its float neighbour look alike: the float
// just above 0.01 is also printed as 0.01.
std::string describe(const BlockParameters& p)
{
    char text[400];
    std::snprintf(text, sizeof text,
                  "hpRes %g lpRes %g motion %g drive %g wide %g hpFreq %g lpFreq %g time %g gain %g mix %g type %g target %g",
                  p.hpRes, p.lpRes, p.motion, p.drive, p.wide, p.hpFreq, p.lpFreq, p.time, p.gain, p.mix, p.type,
                  p.target);
    return text;
}

// ---------------------------------------------------------------- inputs

enum class Input { Noise, Loud, Silence, Denormals, NonFinite, BurstThenSilence };
// The order matters to the shape and target test, which picks an entry by block size modulo six.
constexpr Input kInputs[] = { Input::Noise, Input::Loud, Input::Silence, Input::Denormals, Input::NonFinite,
                              Input::BurstThenSilence };

// Values are drawn from the caller's source, so what a call returns depends on the draws made
// before it as well as on the seed.
std::vector<float> makeInput(Input kind, int n, test::FloatSource& s)
{
    // The four non-zero values lie below the smallest normal float, about 1.18e-38. Both zeros are
    // here because the comparison sees their sign.
    const float denormals[] = { std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
                                1e-39f, -1e-40f, 0.0f, -0.0f };
    const float nonFinite[] = { kNaN, -kNaN, kInf, -kInf };
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        float& x = v[static_cast<std::size_t>(i)];
        switch (kind) {
        case Input::Noise: x = s.uniform(-1.0f, 1.0f); break;
        case Input::Loud: x = s.uniform(-40.0f, 40.0f); break;
        case Input::Silence: x = 0.0f; break;
        case Input::Denormals: x = denormals[s.integer(0, 5)]; break;
        // About one sample in four is a NaN or an infinity, so the chains must also recover in the
        // samples between them.
        case Input::NonFinite: x = s.integer(0, 3) == 0 ? nonFinite[s.integer(0, 3)] : s.around(-1.0f, 1.0f); break;
        // A resonant filter left ringing by a loud burst trips the runaway guard mid-block.
        case Input::BurstThenSilence: x = i < n / 3 ? s.uniform(-1.0f, 1.0f) : 0.0f; break;
        }
    }
    return v;
}

// ---------------------------------------------------------------- settings

// Block sizes around the pass length, and far past it.
constexpr int kBlockSizes[] = { 1, 2, 3, 5, 31, 64, 127, 128, 129, 255, 256, 257, 500, 1024, 4095, 4096 };

// Every shape and every target (with the out-of-range choices), the switching thresholds
// of each stage with their float neighbours, and values far outside the ranges.
BlockParameters randomSettings(test::FloatSource& s)
{
    // At 0.01 the high-pass is off and one float above it runs; at 21999 the band closes and one
    // float below it is still open.
    const float hpFreqs[] = { 0.0f, 0.01f, test::up(0.01f), 5.0f, 100.0f, 200.0f, 21998.0f, test::down(21999.0f), 21999.0f, 22000.0f };
    // Up to 200.01 the band is closed, and from 21999 the low-pass is off. Both switches are
    // approached from either side.
    const float lpFreqs[] = { 200.0f, 200.01f, test::up(200.01f), 300.0f, 3000.0f, 5000.0f, test::down(21999.0f), 21999.0f, 22000.0f };
    const float drives[] = { 0.0f, 0.0001f, test::up(0.0001f), 0.3f, 0.7f, 1.0f, 1.5f, -0.2f };
    // Shared by motion, width and mix, so the negative entries are ordinary for motion but out of
    // range for the other two.
    const float amounts[] = { 0.0f, 0.0001f, test::up(0.0001f), 0.4f, 0.8f, 1.0f, -0.8f, -1.0f };

    BlockParameters p;
    // One setting in five is wild, and then all twelve values are drawn with around instead of
    // from the tables or the plain ranges.
    const bool wild = s.integer(0, 4) == 0;
    auto pick = [&](const auto& table, float lo, float hi) {
        if (wild)
            return s.around(lo, hi);
        const int n = static_cast<int>(std::size(table));
        // Two draws in three come from the table. A uniform draw would almost never land exactly
        // on a threshold.
        return s.integer(0, 2) == 0 ? s.uniform(lo, hi) : table[s.integer(0, n - 1)];
    };
    p.hpRes = wild ? s.around(0.0f, 1.0f) : s.uniform(0.0f, 1.0f);
    p.lpRes = wild ? s.around(0.0f, 1.0f) : s.uniform(0.0f, 1.0f);
    p.motion = pick(amounts, -1.0f, 1.0f);
    p.drive = pick(drives, 0.0f, 1.0f);
    p.wide = pick(amounts, 0.0f, 1.0f);
    p.hpFreq = pick(hpFreqs, 0.0f, 22000.0f);
    p.lpFreq = pick(lpFreqs, 200.0f, 22000.0f);
    p.time = wild ? s.around(-1.0f, 1.0f) : s.uniform(-1.0f, 1.0f);
    p.gain = wild ? s.around(-18.0f, 18.0f) : s.uniform(-18.0f, 18.0f);
    p.mix = pick(amounts, 0.0f, 1.0f);
    // -1 and 7 lie one step outside the shapes 0 to 6, so the handling of an unknown choice is
    // compared too.
    p.type = wild ? s.around(-1.0f, 7.0f) : static_cast<float>(s.integer(-1, 7));
    p.target = wild ? s.around(-1.0f, 5.0f) : static_cast<float>(s.integer(-1, 5));
    return p;
}

// A state as any earlier block (or a careless caller) may have left it.
DspState randomState(double sampleRate, test::FloatSource& s)
{
    DspState state;
    // Comes first because it sets the rate and clears the rest. Half of the states are returned
    // like this, at rest.
    prepareDspState(state, sampleRate);
    if (s.integer(0, 1) == 0)
        return state;
    state.lfoPhase = s.integer(0, 3) == 0 ? s.anyOf(test::nastyFloats()) : s.uniform(0.0f, kTwoPi);
    // The ordinary range of ±2 is the bound that the hostile-settings test in chain_test.cpp holds
    // these memories to.
    for (int c = 0; c < 2; ++c)
        for (float* x : { &state.hpState[c].low, &state.hpState[c].band, &state.lpState[c].low, &state.lpState[c].band })
            *x = s.integer(0, 2) == 0 ? s.anyOf(test::nastyFloats()) : s.uniform(-2.0f, 2.0f);
    return state;
}

// ---------------------------------------------------------------- the comparisons

TEST(BlockChain, MatchesThePerSampleChainOnEveryShapeAndTargetAtEveryBlockSize)
{
    test::FloatSource source(7);
    // Both loops count through the constants, so shapes and targets must stay numbered without
    // gaps between the first and the last.
    for (int shape = kShapeBraidsOverdrive; shape <= kShapeClean; ++shape) {
        for (int target = kTargetFilters; target <= kTargetWide; ++target) {
            BlockParameters p { 0.6f, 0.9f, 0.9f, 0.8f, 0.4f, 150.0f, 2500.0f, 0.9f, 6.0f, 0.7f,
                                static_cast<float>(shape), static_cast<float>(target) };
            // One pair serves all block sizes of a combination, so each block starts from the
            // state the previous one left.
            ChainPair chains(48000.0);
            for (int n : kBlockSizes) {
                // For example, a block of 64 gives 64 % 6 = 4, which is NonFinite.
                const Input kind = kInputs[static_cast<std::size_t>(n) % std::size(kInputs)];
                // C++ does not fix which makeInput call runs first, so the channels may trade
                // inputs between compilers. Both chains still receive the same pair.
                const std::string difference = chains.run(p, makeInput(kind, n, source), makeInput(kind, n, source));
                ASSERT_EQ(difference, "") << "shape " << shape << " target " << target << " block " << n;
            }
        }
    }
}

// Runs 8 rates × 12 runs × 32 blocks, 3072 in all. It returns void because ASSERT_EQ leaves the
// function it stands in with a plain return.
void compareUnderRandomSettings(std::uint32_t seed)
{
    test::FloatSource source(seed);
    const double rates[] = { 48000.0, 44100.0, 96000.0, 8000.0, 192000.0, 1.0, 1e300,
                             std::numeric_limits<double>::quiet_NaN() };
    for (double rate : rates) {
        for (int run = 0; run < 12; ++run) {
            ChainPair chains(rate);
            chains.setState(randomState(rate, source));
            BlockParameters p = randomSettings(source);
            for (int block = 0; block < 32; ++block) {
                // Settings change between some blocks and hold across others.
                if (source.integer(0, 2) == 0)
                    p = randomSettings(source);
                // One block in four has an arbitrary length up to 4096; the others use the listed
                // sizes.
                const int n = source.integer(0, 3) == 0 ? source.integer(1, 4096)
                                                        : kBlockSizes[source.integer(0, static_cast<int>(std::size(kBlockSizes)) - 1)];
                const Input kind = kInputs[source.integer(0, static_cast<int>(std::size(kInputs)) - 1)];
                const std::string difference = chains.run(p, makeInput(kind, n, source), makeInput(kind, n, source));
                ASSERT_EQ(difference, "") << "rate " << rate << " run " << run << " block " << block << " size " << n
                                          << "\n  " << describe(p);
            }
        }
    }
}

TEST(BlockChain, MatchesThePerSampleChainUnderRandomSettingsRatesAndInputs)
{
    compareUnderRandomSettings(2024);
}

#if defined(__SSE2__) || defined(_M_X64)
// The plug-in runs the chain with denormals flushed to zero (flush-to-zero and
// denormals-are-zero set), where the vector and the scalar paths must still agree.
class FlushDenormals {
public:
    // Bit 15 is flush-to-zero and bit 6 is denormals-are-zero. They are ORed in, so the rounding
    // mode and exception masks stay as they were.
    FlushDenormals() : saved(_mm_getcsr()) { _mm_setcsr(saved | 0x8040u); }
    // Also runs when an assertion ends the test early; otherwise later tests on this thread would
    // inherit the flushing.
    ~FlushDenormals() { _mm_setcsr(saved); }
    FlushDenormals(const FlushDenormals&) = delete;
    FlushDenormals& operator=(const FlushDenormals&) = delete;

private:
    unsigned saved;
};

TEST(BlockChain, MatchesThePerSampleChainWithDenormalsFlushed)
{
    // It must be a named object: an unnamed temporary would restore the register before the
    // comparison began.
    const FlushDenormals flushed;
    compareUnderRandomSettings(77);
}
#endif

} // namespace
} // namespace vornelle
