// The factory sounds as LV2 presets, read the way lilv-based hosts read them: the preset
// bundle lists each sound once under its name and description, each preset restored
// through lilv gives the plug-in exactly the listed values and renders like the same
// values set through the VST3 build, and the plug-in's own bundle lists no preset.
#include "format_test_support.h"
#include "lv2_host.h"

#include "factory_sounds.h"
#include "render.h"
#include "state_block.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace vformats::test
{
namespace
{
const std::vector<vhost::FactorySound>& factorySounds()
{
    static const auto sounds = vhost::readFactorySounds (VORNELLE_FACTORY_SOUNDS);
    return sounds;
}

class Lv2Presets : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        bundle = std::make_unique<vlv2::Lv2Bundle> (lv2BundlePath(), lv2PluginUri(),
                                                    std::vector<std::string> { VORNELLE_LV2_PRESETS_BUNDLE });
    }
    static void TearDownTestSuite() { bundle.reset(); }

    // Each sound's preset by label; fails the test when a sound has none.
    static std::map<std::string, vlv2::Lv2Preset> presetsByLabel()
    {
        std::map<std::string, vlv2::Lv2Preset> byLabel;
        for (const auto& preset : bundle->presets())
            byLabel[preset.label] = preset;
        return byLabel;
    }

    static vlv2::Lv2RenderRequest requestFor (const vlv2::Lv2Preset& preset, int frames)
    {
        vlv2::Lv2RenderRequest request;
        request.input.setSize (2, frames);
        request.input.clear();
        request.presetUri = preset.uri;
        return request;
    }

    static std::unique_ptr<vlv2::Lv2Bundle> bundle;
};

std::unique_ptr<vlv2::Lv2Bundle> Lv2Presets::bundle;

TEST_F (Lv2Presets, AreTheFactorySoundsWithTheirDescriptions)
{
    const auto presets = bundle->presets();
    ASSERT_EQ (presets.size(), factorySounds().size());

    const auto byLabel = presetsByLabel();
    for (const auto& sound : factorySounds())
    {
        SCOPED_TRACE (sound.name);
        ASSERT_EQ (byLabel.count (sound.name), 1u);
        const auto& preset = byLabel.at (sound.name);
        EXPECT_EQ (preset.comment, sound.description);
        // Sessions remember a preset by URI: under the plug-in's, in a form consoles take.
        const auto prefix = std::string (lv2PluginUri()) + ":preset:";
        ASSERT_EQ (preset.uri.rfind (prefix, 0), 0u) << preset.uri;
        EXPECT_EQ (preset.uri.find_first_not_of ("abcdefghijklmnopqrstuvwxyz0123456789-", prefix.size()), std::string::npos)
            << preset.uri;
    }
}

// JUCE would list the plug-in's one unnamed program as a preset with an empty label.
TEST_F (Lv2Presets, ThePluginBundleAloneListsNone)
{
    const vlv2::Lv2Bundle pluginOnly (lv2BundlePath(), lv2PluginUri());
    EXPECT_TRUE (pluginOnly.presets().empty());
}

TEST_F (Lv2Presets, EachRestoresTheListedValues)
{
    const auto parameters = bundle->parameters();
    const auto byLabel = presetsByLabel();
    for (const auto& sound : factorySounds())
    {
        SCOPED_TRACE (sound.name);
        ASSERT_EQ (byLabel.count (sound.name), 1u);
        const auto saved = vhost::parameterValuesInState (bundle->savedState (requestFor (byLabel.at (sound.name), 64)));
        ASSERT_TRUE (saved.has_value());
        EXPECT_EQ (saved->size(), sound.values.size());

        for (const auto& listed : sound.values)
        {
            SCOPED_TRACE (listed.name);
            ASSERT_EQ (saved->count (listed.name), 1u);
            const auto stored = std::stod (saved->at (listed.name));
            const auto parameter = std::find_if (parameters.begin(), parameters.end(), [&] (const auto& p)
                                                 { return p.symbol == listed.name; });
            ASSERT_NE (parameter, parameters.end());
            const auto& choices = parameter->scalePointLabels;
            if (! choices.empty())
            {
                ASSERT_EQ (stored, std::round (stored));
                ASSERT_GE (stored, 0);
                ASSERT_LT (stored, (double) choices.size());
                EXPECT_EQ (choices[(size_t) stored], listed.value);
            }
            else   // the plug-in holds single-precision values
            {
                EXPECT_NEAR (stored, std::stod (listed.value), 1e-6 * std::max (1.0, std::abs (std::stod (listed.value))));
            }
        }
    }
}

TEST_F (Lv2Presets, EachRendersLikeTheSoundSetThroughTheVst3Build)
{
    constexpr int frames = 9600, block = 512;
    const auto byLabel = presetsByLabel();
    for (const auto& sound : factorySounds())
    {
        SCOPED_TRACE (sound.name);
        ASSERT_EQ (byLabel.count (sound.name), 1u);
        auto request = requestFor (byLabel.at (sound.name), frames);
        request.blockSize = block;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)   // a distinct, non-trivial signal per channel
                request.input.setSample (c, i, 0.6f * std::sin (0.011f * (float) (i + 1) * (float) (c + 2)));

        const auto viaLv2 = bundle->render (request);
        const auto viaVst3 = vhost::renderThroughModule (vst3BundlePath(), request.input, request.sampleRate, block, sound.values);
        EXPECT_TRUE (identicalBits (viaLv2, viaVst3));
    }
}

TEST_F (Lv2Presets, AnUnknownPresetIsRefused)
{
    auto request = requestFor ({ std::string (lv2PluginUri()) + ":preset:no-such-sound", "", "" }, 64);
    EXPECT_THROW (bundle->render (request), vlv2::Lv2Error);
}
} // namespace
} // namespace vformats::test
