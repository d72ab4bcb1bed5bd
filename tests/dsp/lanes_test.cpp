// The four-lane forms of the guards, the filter's state hold and the drive curves give,
// lane by lane, the bits their float forms give, on every awkward value.
#include "drive_curves.h"
#include "filter_kernel.h"
#include "lanes.h"
#include "motion.h"

#include "float_cases.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#if VORNELLE_HAVE_FLOAT4

namespace vornelle {
namespace {

using test::describe;

// Runs lanes() on the values four at a time and scalar() on each alone; returns the first
// value whose results differ in any bit (NaN payloads aside), or an empty string.
std::string firstDifference(const std::vector<float>& values, const std::function<Float4(Float4)>& lanes,
                            const std::function<float(float)>& scalar)
{
    // The last group may be partly filled. The 38 inputs of the drive curve test take ten groups,
    // and the tenth holds two values and two zeros.
    for (std::size_t i = 0; i < values.size(); i += 4) {
        // Both arrays start at zero for each group, so an unfilled lane holds 0 rather than a
        // value left from the group before.
        alignas(16) std::array<float, 4> in {}, out {};
        for (std::size_t j = 0; j < 4 && i + j < values.size(); ++j)
            in[j] = values[i + j];
        // All four lanes are computed in one call, so a lane that disturbs its neighbour shows up
        // as a difference here.
        storeFrames(out.data(), lanes(loadFrames(in.data(), Float4 {})));
        // Only filled lanes are compared. A mismatch calls scalar() again to build the message, so
        // scalar() must give the same result on every call.
        for (std::size_t j = 0; j < 4 && i + j < values.size(); ++j)
            if (!test::sameFloat(out[j], scalar(in[j])))
                return describe(in[j]) + " gives " + describe(out[j]) + " in a lane, " + describe(scalar(in[j])) + " alone";
    }
    return {};
}

// The 84 nasty values come first, then 400 drawn from a fixed seed, so every run with the same
// standard library tests the same list.
std::vector<float> awkwardValues()
{
    std::vector<float> v = test::nastyFloats();
    test::FloatSource source(5);
    for (int i = 0; i < 400; ++i)
        v.push_back(source.around(-5.0f, 5.0f));
    return v;
}

TEST(Lanes, GuardsMatchTheirFloatForms)
{
    // One list serves all the cases, so a failure in two of them can be compared value by value.
    const std::vector<float> values = awkwardValues();
    struct Case {
        const char* name;
        std::function<Float4(Float4)> lanes;
        std::function<float(float)> scalar;
    };
    // In the select case 0.5 itself fails the comparison and takes 3 - 4v, which gives 1, as 4v -
    // 1 would. A NaN also fails it, so the lane mask has to choose the second branch as well.
    const Case cases[] = {
        { "limit to [0, 0.72]", [](Float4 v) { return limit(v, 0.0f, 0.72f); }, [](float v) { return limit(v, 0.0f, 0.72f); } },
        { "limit to [-1, 1]", [](Float4 v) { return limit(v, -1.0f, 1.0f); }, [](float v) { return limit(v, -1.0f, 1.0f); } },
        { "finiteOrZero", [](Float4 v) { return Float4(finiteOrZero(v)); }, [](float v) { return finiteOrZero(v); } },
        { "sanitize", [](Float4 v) { return sanitize(v); }, [](float v) { return sanitize(v); } },
        { "holdState", [](Float4 v) { return holdState(v); }, [](float v) { return holdState(v); } },
        { "filterG", [](Float4 v) { return filterG(v); }, [](float v) { return filterG(v); } },
        { "select", [](Float4 v) { return select(v < 0.5f, 4.0f * v - 1.0f, 3.0f - 4.0f * v); },
          [](float v) { return select(v < 0.5f, 4.0f * v - 1.0f, 3.0f - 4.0f * v); } },
        { "rationalSoftClip", [](Float4 v) { return rationalSoftClip(v); }, [](float v) { return rationalSoftClip(v); } },
        { "fold", [](Float4 v) { return WarpsFold<float>::fold(v); }, [](float v) { return WarpsFold<float>::fold(v); } },
    };
    // An empty string means no difference. EXPECT rather than ASSERT lets the remaining cases run
    // after one fails.
    for (const Case& c : cases)
        EXPECT_EQ(firstDifference(values, c.lanes, c.scalar), "") << c.name;
}

// Every shape with a fixed drive (one curve for all lanes) and with a drive per lane.
TEST(Lanes, DriveCurvesMatchTheirFloatForms)
{
    // The step is a power of two, so c has no rounding error and the loop reaches 1.0 exactly,
    // giving 33 inputs.
    std::vector<float> inputs;
    for (float c = -1.0f; c <= 1.0f; c += 0.0625f)
        inputs.push_back(c);
    // Adds what the even grid misses: negative zero, two denormals and the nearest floats inside
    // each end of the range.
    inputs.insert(inputs.end(), { -0.0f, 1e-38f, -1e-40f, test::up(-1.0f), test::down(1.0f) });
    for (float a : { 0.0002f, 0.1f, 0.5f, 0.77f, 1.0f }) {
        // curveOf is a generic lambda called with a float and with a Float4. Through decltype(d),
        // the type of the drive picks the curve's template argument.
        auto check = [&](const char* name, auto curveOf) {
            // The curve built from a float drive is called with both a Float4 and a float, so it
            // needs both call forms.
            const auto fixed = curveOf(a);
            EXPECT_EQ(firstDifference(inputs, [&](Float4 c) { return fixed(c); }, [&](float c) { return fixed(c); }), "")
                << name << " at drive " << a;
            // The same drive fills every lane, so the scalar side can stay the fixed curve: both
            // ways of supplying the drive must give identical bits.
            const auto perLane = curveOf(Float4(a));
            EXPECT_EQ(firstDifference(inputs, [&](Float4 c) { return perLane(c); }, [&](float c) { return fixed(c); }), "")
                << name << " with the drive in every lane, at " << a;
        };
        check("Braids Overdrive", [](auto d) { return BraidsOverdrive<decltype(d)>(d); });
        check("Plaits Overdrive", [](auto d) { return PlaitsOverdrive<decltype(d)>(d); });
        check("Warps Saturation", [](auto d) { return WarpsSaturation<decltype(d)>(d); });
        check("Warps Fold", [](auto d) { return WarpsFold<decltype(d)>(d); });
        check("VCF Clip", [](auto d) { return VcfClip<decltype(d)>(d); });
        check("Plaits Shape", [](auto d) { return PlaitsShape<decltype(d)>(d); });
    }
}

TEST(Lanes, ModulatorValuesMatchTheirFloatForms)
{
    // 6.28 is just below 2π. At this rate the phase passes the end of the cycle about eight frames
    // in, so the wrap back to the minimum is covered too.
    for (float start : { 0.0f, 1.0f, 6.28f }) {
        const MotionBlock block = setupMotionBlock(0.7f, -0.9f, 48000.0f, start);
        // Relies on the target constants being consecutive integers, since every value from the
        // first to the last is used as a target index.
        for (int target = kTargetFilters; target <= kTargetWide; ++target) {
            MotionTargets base;
            base.hpCoeff = 0.05f;
            base.lpCoeff = 0.6f;
            base.drive = 0.5f;
            base.wide = 0.3f;
            base.targetIndex = target;
            for (int n = 0; n < 4096; n += 4) {
                alignas(16) float hp[4], lp[4], drive[4], width[4];
                // Lane j stands for frame n + j, which is the frame the scalar call below uses for
                // the comparison.
                const auto lanes = applyMotion(base, modValueAtIndex(block, frameIndices(n, Float4 {})));
                storeFrames(hp, lanes.hpCoeff);
                storeFrames(lp, lanes.lpCoeff);
                storeFrames(drive, lanes.drive);
                storeFrames(width, lanes.width);
                for (int j = 0; j < 4; ++j) {
                    const ModulatedValues one = applyMotion(base, modValueAt(block, n + j));
                    // ASSERT ends the test at the first bad frame, so a systematic error doesn't
                    // print thousands of messages.
                    ASSERT_TRUE(test::sameFloat(hp[j], one.hpCoeff) && test::sameFloat(lp[j], one.lpCoeff)
                                && test::sameFloat(drive[j], one.drive) && test::sameFloat(width[j], one.width))
                        << "target " << target << " frame " << n + j;
                }
            }
        }
    }
}

} // namespace
} // namespace vornelle

#endif
