// What users saved stays: a state saved by release 0.3.0, when the parameters were patch
// properties with no control ports, restores to the same values in today's build, and a
// port the host sets on top of a restored state is taken, as lv2file's -p after -P is.
// The fixture is a preset bundle that 0.3.0's own vornelle-lv2-presets wrote; its state
// holds the values below and no port values.
#include "format_test_support.h"
#include "lv2_host.h"

#include "render.h"
#include "state_block.h"

#include <cmath>

namespace vformats::test
{
namespace
{
const char* const savedPresetUri = "urn:tormi-lab:vornelle-filters:preset:saved-before-ports";

// As saved, typed as vornelle-host --set takes them.
const std::vector<vhost::ParameterSetting> savedValues {
    { "hp_res", "0.35" }, { "lp_res", "0.45" }, { "motion", "-0.4" }, { "drive", "0.7" },
    { "wide", "0.6" }, { "hp_freq", "123.4" }, { "lp_freq", "4321" }, { "time", "0.25" },
    { "gain", "-4.5" }, { "mix", "0.8" }, { "type", "Warps Saturation" }, { "resonator", "Drive" },
};
// The choices as the state stores them: by index.
const std::map<std::string, std::string> choiceIndices { { "type", "2" }, { "resonator", "3" } };

class Lv2SavedState : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        bundle = std::make_unique<vlv2::Lv2Bundle> (lv2BundlePath(), lv2PluginUri(),
                                                    std::vector<std::string> { VORNELLE_LV2_STATE_FIXTURE });
    }
    static void TearDownTestSuite() { bundle.reset(); }

    static vlv2::Lv2RenderRequest restoring (int frames)
    {
        vlv2::Lv2RenderRequest request;
        request.input.setSize (2, frames);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)   // a distinct, non-trivial signal per channel
                request.input.setSample (c, i, 0.5f * std::sin (0.013f * (float) (i + 1) * (float) (c + 2)));
        request.presetUri = savedPresetUri;
        return request;
    }

    static std::unique_ptr<vlv2::Lv2Bundle> bundle;
};

std::unique_ptr<vlv2::Lv2Bundle> Lv2SavedState::bundle;

// The ports hold their defaults while the state brings other values: the state wins.
TEST_F (Lv2SavedState, RestoresTheValuesItWasSavedWith)
{
    const auto restored = vhost::parameterValuesInState (bundle->savedState (restoring (64)));
    ASSERT_TRUE (restored.has_value());
    ASSERT_EQ (restored->size(), savedValues.size());
    for (const auto& [id, value] : savedValues)
    {
        SCOPED_TRACE (id);
        ASSERT_EQ (restored->count (id), 1u);
        if (choiceIndices.count (id) != 0)
            EXPECT_EQ (std::stod (restored->at (id)), std::stod (choiceIndices.at (id)));
        else   // the plug-in holds single-precision values
            EXPECT_NEAR (std::stod (restored->at (id)), std::stod (value), 1e-6 * std::max (1.0, std::abs (std::stod (value))));
    }
}

TEST_F (Lv2SavedState, RendersLikeItsValuesSetThroughTheVst3Build)
{
    constexpr int frames = 9600, block = 512;
    auto request = restoring (frames);
    request.blockSize = block;
    const auto viaVst3 = vhost::renderThroughModule (vst3BundlePath(), request.input, request.sampleRate, block, savedValues);
    EXPECT_TRUE (identicalBits (bundle->render (request), viaVst3));
}

TEST_F (Lv2SavedState, APortSetAfterTheRestoreIsTaken)
{
    constexpr int frames = 9600, block = 512;
    auto request = restoring (frames);
    request.blockSize = block;
    request.settings = { { "mix", 0.3f }, { "lp_freq", 900.0f } };
    auto changed = savedValues;
    for (auto& setting : changed)
    {
        if (setting.name == "mix") setting.value = "0.3";
        if (setting.name == "lp_freq") setting.value = "900";
    }
    const auto viaVst3 = vhost::renderThroughModule (vst3BundlePath(), request.input, request.sampleRate, block, changed);
    EXPECT_TRUE (identicalBits (bundle->render (request), viaVst3));
}
} // namespace
} // namespace vformats::test
