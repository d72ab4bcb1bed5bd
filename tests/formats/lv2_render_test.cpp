// The LV2 build renders exactly what the VST3 build renders: same settings, same audio,
// same block sizes, the same bits out.
#include "format_test_support.h"
#include "lv2_host.h"

#include "audio_io.h"
#include "demo_signal.h"
#include "render.h"

#include <ostream>
#include <tuple>

namespace vformats::test
{
namespace
{
using vlv2::Lv2Bundle;
using vlv2::Lv2RenderRequest;

constexpr double rate = 48000;

Lv2Bundle& lv2()
{
    static Lv2Bundle bundle (lv2BundlePath(), lv2PluginUri());
    return bundle;
}

// A second and a half of the demo track, cut so that no block size divides it: the last
// block is always a short one.
const juce::AudioBuffer<float>& testSignal()
{
    static const auto signal = []
    {
        const auto demo = vhost::bufferFrom (vhost::makeDemoSignal (rate));
        juce::AudioBuffer<float> cut (2, 72037);
        for (int c = 0; c < 2; ++c)
            cut.copyFrom (c, 0, demo, c, 0, cut.getNumSamples());
        return cut;
    }();
    return signal;
}

struct Setting
{
    std::string id;
    std::string value;   // in the parameter's units; choices by index
};

struct RenderCase
{
    std::string name;
    std::vector<Setting> settings;
};

void PrintTo (const RenderCase& c, std::ostream* os) { *os << c.name; }

std::vector<RenderCase> renderCases()
{
    std::vector<RenderCase> cases {
        { "Defaults", {} },
        { "HighPassResonant", { { "hp_freq", "350" }, { "hp_res", "0.7" } } },
        { "LowPassResonant", { { "lp_freq", "900" }, { "lp_res", "0.85" } } },
        { "BothFiltersAtFullResonance", { { "hp_freq", "120" }, { "hp_res", "1" }, { "lp_freq", "2500" }, { "lp_res", "1" } } },
        { "Wide", { { "wide", "0.9" } } },
        { "PartMixOverAFold", { { "mix", "0.35" }, { "type", "3" }, { "drive", "0.6" } } },
        { "GainDown", { { "gain", "-18" } } },
        { "GainUp", { { "gain", "18" } } },
        { "MotionNegativeAndSlow", { { "motion", "-0.7" }, { "time", "-0.5" }, { "hp_freq", "300" }, { "lp_freq", "1500" } } },
        { "Everything", { { "hp_res", "0.3" }, { "lp_res", "0.6" }, { "motion", "0.45" }, { "drive", "0.7" },
                          { "wide", "0.65" }, { "hp_freq", "80" }, { "lp_freq", "5200" }, { "time", "0.2" },
                          { "gain", "4.5" }, { "mix", "0.8" }, { "type", "5" }, { "resonator", "2" } } },
    };

    const char* shapes[] = { "BraidsOverdrive", "PlaitsOverdrive", "WarpsSaturation", "WarpsFold", "VcfClip", "PlaitsShape", "Clean" };
    for (int type = 0; type < 7; ++type)
        cases.push_back ({ std::string ("Saturation") + shapes[type],
                           { { "type", std::to_string (type) }, { "drive", "0.8" }, { "gain", "9" } } });

    // Each target with its own control away from the extremes, so the sweep can move it.
    const char* targets[] = { "Filters", "HpFreq", "LpFreq", "Drive", "Wide" };
    for (int target = 0; target < 5; ++target)
        cases.push_back ({ std::string ("MotionOn") + targets[target],
                           { { "motion", "0.8" }, { "time", "0.6" }, { "resonator", std::to_string (target) },
                             { "hp_freq", "200" }, { "lp_freq", "2000" }, { "lp_res", "0.5" },
                             { "drive", "0.5" }, { "wide", "0.5" } } });
    return cases;
}

Lv2RenderRequest lv2Request (int blockSize, const std::vector<Setting>& settings)
{
    Lv2RenderRequest request;
    request.input = testSignal();
    request.sampleRate = rate;
    request.blockSize = blockSize;
    for (const auto& s : settings)
        request.settings.push_back ({ s.id, std::stof (s.value) });
    return request;
}

juce::AudioBuffer<float> throughVst3 (int blockSize, const std::vector<Setting>& settings)
{
    std::vector<vhost::ParameterSetting> vst3Settings;
    for (const auto& s : settings)
        vst3Settings.push_back ({ s.id, s.value });
    return vhost::renderThroughModule (vst3BundlePath(), testSignal(), rate, blockSize, vst3Settings);
}

class Lv2MatchesVst3 : public ::testing::TestWithParam<std::tuple<RenderCase, int>> {};

TEST_P (Lv2MatchesVst3, BitForBit)
{
    const auto& [renderCase, blockSize] = GetParam();
    const auto viaLv2 = lv2().render (lv2Request (blockSize, renderCase.settings));
    const auto viaVst3 = throughVst3 (blockSize, renderCase.settings);
    EXPECT_TRUE (identicalBits (viaLv2, viaVst3));

    // Two hosts that both dropped the settings would agree too.
    if (! renderCase.settings.empty())
    {
        EXPECT_FALSE (identicalBits (viaLv2, lv2().render (lv2Request (blockSize, {})))) << "the settings changed nothing";
    }
}

INSTANTIATE_TEST_SUITE_P (Settings, Lv2MatchesVst3,
                          ::testing::Combine (::testing::ValuesIn (renderCases()), ::testing::Values (64, 512)),
                          [] (const auto& test)
                          {
                              return std::get<0> (test.param).name + "_Block" + std::to_string (std::get<1> (test.param));
                          });

// The host's lv2:enabled port is LV2's bypass: the input comes back untouched, as from the
// VST3 build with its Bypass parameter on, whatever the settings.
TEST (Lv2Enabled, OffPassesTheInputThroughLikeTheVst3Bypass)
{
    const std::vector<Setting> loud { { "gain", "18" }, { "drive", "1" }, { "lp_freq", "400" }, { "lp_res", "1" } };
    auto request = lv2Request (512, loud);
    request.enabled = false;
    const auto viaLv2 = lv2().render (request);
    EXPECT_TRUE (identicalBits (viaLv2, testSignal()));

    auto bypassed = loud;
    bypassed.push_back ({ "Bypass", "on" });
    EXPECT_TRUE (identicalBits (viaLv2, throughVst3 (512, bypassed)));
}

// Hosts create and free instances on their own thread while JUCE's message thread fires
// the processor's timers (its parameter values are flushed there). Freeing must not race
// a timer callback; the race only shows under ThreadSanitizer, which fails this test.
TEST (Lv2Lifetime, InstancesComeAndGoWhileTheMessageThreadRunsTheirTimers)
{
    for (int round = 0; round < 4; ++round)
    {
        const auto rendered = lv2().render (lv2Request (64, { { "drive", std::to_string (0.2f * (float) round) } }));
        EXPECT_EQ (rendered.getNumSamples(), testSignal().getNumSamples());
    }
}

} // namespace
} // namespace vformats::test
