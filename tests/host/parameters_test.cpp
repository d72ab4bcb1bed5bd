// The parameters as a host sees them: order, IDs, titles, units, steps, defaults, texts,
// and what a normalized value becomes inside the processor.
#include "host_test_support.h"

#include "host_error.h"
#include "parameter_changes.h"
#include "parameter_settings.h"
#include "state_block.h"

#include <cstdlib>
#include <map>

namespace vhost::test
{
namespace
{
using namespace Steinberg;

// Exercises the parameters from the host's side and checks both ends: what the controller reports,
// and the plain value the processor writes into its state. A value travels in through automate, as
// a point in a processed block, or through the controller, and processorValue reads it back from
// saveState. The settings tests take text instead, through parseSetting and then resolveSetting.
// Parameters are mostly looked up by the hash of their string ID, so a renamed ID shows up across
// these tests.
class Parameters : public ModuleTest {};

// The value the processor holds, in its own units, as it writes it into its state.
double processorValue (const PluginInstance& plugin, const std::string& stringId)
{
    const auto values = parameterValuesInState (plugin.saveState());
    if (! values || values->count (stringId) == 0)
    {
        // An ASSERT cannot be used in a function that returns a value. The NaN makes the caller's
        // comparison fail as well, since it equals nothing and is neither above nor below a limit.
        ADD_FAILURE() << "no value for " << stringId << " in the state";
        return std::nan ("");
    }
    return std::strtod (values->at (stringId).c_str(), nullptr);
}

// Automation as a host sends it: a point at the start of one processed block.
void automate (PluginInstance& plugin, Vst::ParamID id, double normalized)
{
    // The 16 here, the buffer lengths and the count passed to processStereoBlock must agree.
    plugin.startProcessing ({ 48000, 16, Vst::kOffline });
    ParameterChangeList changes;
    int32 queueIndex = 0, pointIndex = 0;
    // Offset 0 puts the change at the block's first sample. The two indices are outputs the
    // interface insists on; nothing reads them.
    changes.addParameterData (id, queueIndex)->addPoint (0, normalized, pointIndex);
    float silence[2][16] {}, output[2][16] {};
    const float* inputs[] = { silence[0], silence[1] };
    float* outputs[] = { output[0], output[1] };
    plugin.processStereoBlock (inputs, outputs, 16, &changes);
    plugin.stopProcessing();
}

TEST_F (Parameters, ThirteenInHostOrderWithBypassLast)
{
    struct Expected
    {
        const char* stringId;
        const char* title;
        const char* units;
        int stepCount;
        double defaultNormalized;
        const char* defaultText;
    };
    // The first twelve, in host order. A step count is one less than the number of choices: 6 for
    // TYPE means seven, 4 for LFO means five, and 0 means continuous. Bypass is checked separately
    // below because its ID and flags follow other rules.
    const Expected expected[] = {
        { "hp_res", "HP RES", "", 0, 0.0, "0.00" },
        { "lp_res", "LP RES", "", 0, 0.0, "0.00" },
        { "motion", "MOTION", "", 0, 0.5, "0.00" },
        { "drive", "DRIVE", "", 0, 0.0, "0.00" },
        { "wide", "WIDE", "", 0, 0.0, "0.00" },
        { "hp_freq", "HP FREQ", "Hz", 0, 0.0, "0.0" },
        { "lp_freq", "LP FREQ", "Hz", 0, 1.0, "22000.0" },
        { "time", "TIME", "", 0, 0.5, "0.00" },
        { "gain", "GAIN", "dB", 0, 0.5, "0.00" },
        { "mix", "MIX", "", 0, 1.0, "1.00" },
        { "type", "TYPE", "", 6, 0.0, "Braids Overdrive" },
        { "resonator", "LFO", "", 4, 0.0, "Filters" },
    };

    const auto plugin = newInstance();
    const auto parameters = plugin->parameters();
    // Twelve rows plus Bypass. The loop and back() rely on this count, so a mismatch ends the
    // test.
    ASSERT_EQ (parameters.size(), 13u);

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        SCOPED_TRACE (expected[i].stringId);
        const auto& p = parameters[i];
        EXPECT_EQ (p.id, paramIdForStringId (expected[i].stringId));
        EXPECT_EQ (p.title, expected[i].title);
        EXPECT_EQ (p.shortTitle, expected[i].title);
        EXPECT_EQ (p.units, expected[i].units);
        EXPECT_EQ (p.stepCount, expected[i].stepCount);
        EXPECT_DOUBLE_EQ (p.defaultNormalized, expected[i].defaultNormalized);
        EXPECT_EQ (plugin->parameterText (p.id, p.defaultNormalized), expected[i].defaultText);
        // Compares the full flag value, so a hidden or read-only parameter fails too.
        EXPECT_EQ (p.flags, Vst::ParameterInfo::kCanAutomate);
    }

    const auto& bypass = parameters.back();
    // The four characters "byps" in ASCII, first one in the top byte, not a hash of a string ID.
    // In decimal it is 1652125811, the number typed in a setting further down.
    EXPECT_EQ (bypass.id, 0x62797073u);
    EXPECT_EQ (bypass.title, "Bypass");
    EXPECT_EQ (bypass.stepCount, 1);
    EXPECT_DOUBLE_EQ (bypass.defaultNormalized, 0.0);
    EXPECT_EQ (bypass.flags, Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsBypass);
}

// Hosts store automation under these numbers, so a different hash would cut existing projects off
// from their parameters. For "hp_freq" the full sum is 95597733711, which modulo 2^32 leaves
// 1108453199, or 0x4211A74F.
TEST_F (Parameters, StringIdHashMatchesKnownNumbers)
{
    // Worked by hand: "gain" = ((103·31 + 97)·31 + 105)·31 + 110.
    EXPECT_EQ (paramIdForStringId ("gain"), 3165055u);
    // Long IDs wrap at 32 bits and lose the top bit.
    EXPECT_EQ (paramIdForStringId ("hp_freq"), 0x4211A74Fu);
    EXPECT_EQ (paramIdForStringId (""), 0u);
}

TEST_F (Parameters, AutomatedValuesLandOnTheProcessorsScale)
{
    struct Case { const char* stringId; double normalized; double value; const char* text; };
    // Gain is linear over 36 dB, so 0.5 gives -18 + 18 = 0. For the lists, 0.5 lands on choice 3
    // of 0..6 and on choice 2 of 0..4.
    const Case cases[] = {
        { "gain", 0.5, 0.0, "0.00" },
        { "gain", 0.0, -18.0, "-18.00" },
        { "gain", 1.0, 18.0, "18.00" },
        { "type", 0.5, 3.0, "Warps Fold" },
        { "type", 1.0, 6.0, "Clean" },
        { "resonator", 0.5, 2.0, "LP Freq" },
        { "resonator", 1.0, 4.0, "Wide" },
        { "lp_freq", 0.0, 200.0, "200.0" },
        { "hp_freq", 0.0, 0.0, "0.0" },
        { "mix", 0.25, 0.25, "0.25" },
        { "motion", 0.0, -1.0, "-1.00" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.stringId) + " at " + std::to_string (c.normalized));
        // A fresh instance per case, so no value is left over from the case before.
        const auto plugin = newInstance();
        const auto id = paramIdForStringId (c.stringId);
        automate (*plugin, id, c.normalized);
        // Exact equality works because the expected values can be held exactly in binary.
        EXPECT_EQ (processorValue (*plugin, c.stringId), c.value);
        EXPECT_EQ (plugin->parameterText (id, c.normalized), c.text);
    }
}

TEST_F (Parameters, CutoffsPutThreeKilohertzMidScale)
{
    for (const auto* stringId : { "hp_freq", "lp_freq" })
    {
        SCOPED_TRACE (stringId);
        const auto plugin = newInstance();
        automate (*plugin, paramIdForStringId (stringId), 0.5);
        const auto hz = processorValue (*plugin, stringId);
        // A linear scale would put 0.5 near 11000 Hz for both cutoffs, so this window holds only
        // for a curve that gives the low frequencies more room.
        EXPECT_GT (hz, 2900.0);
        EXPECT_LT (hz, 3300.0);

        // And the lower third of the scale covers roughly the first kilohertz.
        automate (*plugin, paramIdForStringId (stringId), 1.0 / 3.0);
        EXPECT_LT (processorValue (*plugin, stringId), 1200.0);
    }
}

TEST_F (Parameters, LowPassCutoffNeverGoesBelow200Hz)
{
    const auto plugin = newInstance();
    const auto id = paramIdForStringId ("lp_freq");
    // Zero and points just above it, where a curve that started from 0 Hz instead of 200 would
    // show up.
    for (double normalized : { 0.0, 1e-6, 0.001, 0.01 })
    {
        SCOPED_TRACE (normalized);
        automate (*plugin, id, normalized);
        EXPECT_GE (processorValue (*plugin, "lp_freq"), 200.0);
    }
    // A typed value below the range must be refused, not raised to 200.
    EXPECT_THROW (normalizedForValue (*plugin, *plugin->parameterById (id), "50"), OutOfRange);
}

TEST_F (Parameters, ControllerChangesReachTheProcessorWhileStopped)
{
    const auto plugin = newInstance();
    const auto id = paramIdForStringId ("gain");
    plugin->setParameterOnController (id, 0.75);
    EXPECT_DOUBLE_EQ (plugin->controller().getParamNormalized (id), 0.75);
    // No block has been processed, so the state has to carry the controller's change by itself:
    // -18 + 0.75 * 36 = 9 dB.
    EXPECT_EQ (processorValue (*plugin, "gain"), 9.0);
}

TEST_F (Parameters, TypedSettingsResolveThroughTheController)
{
    struct Case { const char* assignment; const char* title; double normalized; const char* text; };
    // A normalized value of -1 means it is not checked, only the text is. Names may be string IDs,
    // titles, or parameter IDs in decimal or hex: 0x00304B7F is 3165055, the hash of "gain". A
    // unit may follow the number with or without a space, and list choices match by name in either
    // case or by index, so "type=6" is 6/6 = 1.0.
    const Case cases[] = {
        { "hp_freq=120", "HP FREQ", -1, "120.0" },
        { "HP FREQ=120 Hz", "HP FREQ", -1, "120.0" },
        { "gain=-3dB", "GAIN", -1, "-3.00" },
        { "gain=0", "GAIN", 0.5, "0.00" },
        { "lp_freq=200", "LP FREQ", 0.0, "200.0" },
        { "hp_freq=22000", "HP FREQ", 1.0, "22000.0" },
        { "gain=-18", "GAIN", 0.0, "-18.00" },
        { "type=Warps Fold", "TYPE", 0.5, "Warps Fold" },
        { "type=warps fold", "TYPE", 0.5, "Warps Fold" },
        { "type=6", "TYPE", 1.0, "Clean" },
        { "resonator=LP Freq", "LFO", 0.5, "LP Freq" },
        { "LFO=Wide", "LFO", 1.0, "Wide" },
        { "Bypass=on", "Bypass", 1.0, "On" },
        { "byps=off", "Bypass", 0.0, "Off" },
        { "1652125811=true", "Bypass", 1.0, "On" },
        { "0x00304B7F=18", "GAIN", 1.0, "18.00" },
    };

    const auto plugin = newInstance();
    const auto parameters = plugin->parameters();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.assignment);
        const auto resolved = resolveSetting (*plugin, parameters, parseSetting (c.assignment));
        EXPECT_EQ (resolved.parameter.title, c.title);
        // Skips the rows marked -1, whose position on the scale is not a round number: -3 dB, for
        // one, sits at 15/36.
        if (c.normalized >= 0)
        {
            EXPECT_DOUBLE_EQ (resolved.normalized, c.normalized);
        }
        EXPECT_EQ (resolved.text, c.text);
    }
}

TEST_F (Parameters, BadSettingsSayWhatIsWrong)
{
    struct Case { const char* assignment; const char* messagePart; };
    // A unit counts only if it is the parameter's own, so gain refuses "3 Hz" while hp_freq reads
    // "22001 Hz" as 22001. Range messages repeat the name as it was typed, hence both "drive" and
    // "DRIVE".
    const Case cases[] = {
        { "nosuch=1", "unknown parameter 'nosuch'" },
        { "type=Fuzz", "unknown choice 'Fuzz' for TYPE" },
        { "type=7", "unknown choice '7'" },
        { "type=0.5", "unknown choice '0.5'" },
        { "gain=loud", "'loud' is not a number" },
        { "gain=3 Hz", "'3 Hz' is not a number" },
        { "hp_freq=nan", "not a number" },
        { "Bypass=maybe", "not on or off" },
        { "gain", "expected ID=VALUE" },
        { "gain=", "no value for gain" },
        { "=3", "no parameter name" },
        // Past either end: refused, naming the range, not moved to the end.
        { "drive=7", "drive: 7 is outside 0..1" },
        { "DRIVE=-0.1", "DRIVE: -0.1 is outside 0..1" },
        { "lp_freq=100", "lp_freq: 100 is outside 200..22000" },
        { "hp_freq=22001 Hz", "hp_freq: 22001 is outside 0..22000" },
        { "gain=-19dB", "gain: -19 is outside -18..18" },
        { "motion=1.5", "motion: 1.5 is outside -1..1" },
    };

    const auto plugin = newInstance();
    const auto parameters = plugin->parameters();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.assignment);
        // EXPECT_THROW would not show the message, so the exception is caught by hand. ADD_FAILURE
        // is reached only if the setting was accepted, and an exception of another type escapes
        // and fails the test.
        try
        {
            resolveSetting (*plugin, parameters, parseSetting (c.assignment));
            ADD_FAILURE() << "accepted";
        }
        catch (const UsageError& e)
        {
            EXPECT_NE (std::string (e.what()).find (c.messagePart), std::string::npos) << e.what();
            // The message has to stay on one line, whatever text the user typed into it.
            EXPECT_EQ (std::string (e.what()).find ('\n'), std::string::npos);
        }
    }
}
} // namespace
} // namespace vhost::test
