// The parameter set as the host sees it: order, names, ranges, defaults, host scale, texts.
#include <gtest/gtest.h>

#include "parameter_ids.h"
#include "parameter_values.h"
#include "plugin/processor.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Checks each host-visible parameter against expected values written out by hand, and then checks
// a second, plain table of the same parameters against the plug-in's own. The fixture builds a
// processor; tests move a parameter on the host's 0 to 1 scale and read the result back in the
// control's own units. Continuous parameters take their expected values from a table here, while
// the choice lists sit in the test that uses them. The last test feeds the same inputs to the
// plain functions and to JUCE's parameters and demands identical bits and texts.
struct ParameterCase
{
    // The range and defaultValue are in the control's own units; defaultHost is that same default
    // on the host's 0 to 1 scale. For "motion", 0 in the middle of -1 to 1 gives 0.5.
    const char* id;
    const char* name;
    float start, end, interval, skew, defaultValue, defaultHost;
    const char* label;
};

// In host order.
const ParameterCase parameterTable[] = {
    { "hp_res", "HP RES", 0, 1, 0.01f, 1, 0, 0, "" },
    { "lp_res", "LP RES", 0, 1, 0.01f, 1, 0, 0, "" },
    { "motion", "MOTION", -1, 1, 0.01f, 1, 0, 0.5f, "" },
    { "drive", "DRIVE", 0, 1, 0.01f, 1, 0, 0, "" },
    { "wide", "WIDE", 0, 1, 0.01f, 1, 0, 0, "" },
    { "hp_freq", "HP FREQ", 0, 22000, 0.1f, 0.35f, 0, 0, "Hz" },
    { "lp_freq", "LP FREQ", 200, 22000, 0.1f, 0.35f, 22000, 1, "Hz" },
    { "time", "TIME", -1, 1, 0.01f, 1, 0, 0.5f, "" },
    { "gain", "GAIN", -18, 18, 0.01f, 1, 0, 0.5f, "dB" },
    { "mix", "MIX", 0, 1, 0.01f, 1, 1, 1, "" },
};

class Parameters : public ::testing::Test
{
protected:
    // GoogleTest makes a new fixture for each test, so a value set in one test never reaches the
    // next.
    VornelleFiltersAudioProcessor processor;

    // The id must be one the processor registers. The parameter stays owned by valueTreeState, so
    // the reference is good only while the fixture lives.
    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = processor.valueTreeState.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // Reads the atomic that valueTreeState keeps for the parameter: own units for a continuous
    // one, the index as a float for a choice.
    float raw (const char* id) { return processor.valueTreeState.getRawParameterValue (id)->load(); }

    // The value passes through the parameter's own conversion and snapping, and raw() shows the
    // outcome as soon as this returns.
    void setHost (const char* id, float hostValue) { parameter (id).setValueNotifyingHost (hostValue); }
};

TEST_F (Parameters, TwelveInTableOrderWithoutGroups)
{
    const auto& params = processor.getParameters();
    // ASSERT, because the loop below uses the parameter count to index ids::all.
    ASSERT_EQ (params.size(), vornelle::ids::count);
    for (int i = 0; i < params.size(); ++i)
    {
        // The processor hands out base-class pointers, which carry no ID; the cast reaches the
        // class that does.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), vornelle::ids::all[i]);
        EXPECT_EQ (withId->getVersionHint(), 1);
        EXPECT_TRUE (withId->isAutomatable());
        EXPECT_FALSE (withId->isMetaParameter());
        EXPECT_FALSE (withId->isOrientationInverted());
        EXPECT_EQ (withId->getCategory(), juce::AudioProcessorParameter::genericParameter);
    }
    // Looking one level down is enough, since a nested group would have to sit inside a direct
    // subgroup.
    EXPECT_TRUE (processor.getParameterTree().getSubgroups (false).isEmpty());
}

TEST_F (Parameters, ContinuousRangesDefaultsAndLabels)
{
    for (const auto& c : parameterTable)
    {
        // The cast is a check in itself: a choice parameter under this id would give null.
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (&parameter (c.id));
        ASSERT_NE (p, nullptr) << c.id;
        EXPECT_EQ (p->getName (64), c.name) << c.id;
        EXPECT_EQ (p->getLabel(), c.label) << c.id;
        EXPECT_EQ (p->range.start, c.start) << c.id;
        EXPECT_EQ (p->range.end, c.end) << c.id;
        EXPECT_FLOAT_EQ (p->range.interval, c.interval) << c.id;
        EXPECT_FLOAT_EQ (p->range.skew, c.skew) << c.id;
        EXPECT_FALSE (p->range.symmetricSkew) << c.id;
        EXPECT_EQ (raw (c.id), c.defaultValue) << c.id;
        // AudioParameterFloat makes these getters private, so they are called through the base
        // class, as a host would.
        const juce::AudioProcessorParameter& hostView = *p;
        EXPECT_FLOAT_EQ (hostView.getDefaultValue(), c.defaultHost) << c.id;
        EXPECT_FLOAT_EQ (hostView.getValue(), c.defaultHost) << c.id;
    }
}

TEST_F (Parameters, ChoiceListsAndDefaults)
{
    // The order of the choices matters as much as their names, because the parameter's value is an
    // index into the list.
    const struct { const char* id; const char* name; juce::StringArray choices; } cases[] = {
        { "type", "TYPE", { "Braids Overdrive", "Plaits Overdrive", "Warps Saturation", "Warps Fold",
                            "VCF Clip", "Plaits Shape", "Clean" } },
        { "resonator", "LFO", { "Filters", "HP Freq", "LP Freq", "Drive", "Wide" } },
    };
    for (const auto& c : cases)
    {
        auto* p = dynamic_cast<juce::AudioParameterChoice*> (&parameter (c.id));
        ASSERT_NE (p, nullptr) << c.id;
        EXPECT_EQ (p->getName (64), c.name);
        EXPECT_EQ (p->choices, c.choices);
        EXPECT_EQ (p->getIndex(), 0);
        EXPECT_EQ (raw (c.id), 0.0f);
        const juce::AudioProcessorParameter& hostView = *p;
        EXPECT_EQ (hostView.getDefaultValue(), 0.0f);
        EXPECT_EQ (hostView.getNumSteps(), c.choices.size());
        EXPECT_EQ (p->getCurrentValueAsText(), c.choices[0]);
    }
}

TEST_F (Parameters, HostScaleToOwnUnits)
{
    // A tolerance of 0 asks for the exact value. Choices round to the nearest index: with five of
    // them, 0.12 * 4 = 0.48 gives 0, while 0.13 * 4 = 0.52 gives 1.
    const struct { const char* id; float host; float expected; float tolerance; } cases[] = {
        { "gain", 0.5f, 0.0f, 0.0f },
        { "gain", 0.0f, -18.0f, 0.0f },
        { "gain", 1.0f, 18.0f, 0.0f },
        { "type", 0.5f, 3.0f, 0.0f },      // "Warps Fold"
        { "type", 1.0f, 6.0f, 0.0f },
        { "resonator", 0.5f, 2.0f, 0.0f }, // "LP Freq"
        { "resonator", 1.0f, 4.0f, 0.0f },
        { "resonator", 0.12f, 0.0f, 0.0f },
        { "resonator", 0.13f, 1.0f, 0.0f },
        { "motion", 0.0f, -1.0f, 0.0f },
        { "motion", 0.5f, 0.0f, 0.0f },
        { "lp_freq", 0.0f, 200.0f, 0.0f },
        { "hp_freq", 0.0f, 0.0f, 0.0f },
        // Skew 0.35: the middle of a lane is about 3 kHz on either cutoff.
        { "hp_freq", 0.5f, 22000.0f * std::pow (0.5f, 1.0f / 0.35f), 0.1f },
        { "lp_freq", 0.5f, 200.0f + 21800.0f * std::pow (0.5f, 1.0f / 0.35f), 0.1f },
        { "hp_freq", 1.0f / 3.0f, 22000.0f * std::pow (1.0f / 3.0f, 1.0f / 0.35f), 0.1f },
    };
    for (const auto& c : cases)
    {
        setHost (c.id, c.host);
        EXPECT_NEAR (raw (c.id), c.expected, c.tolerance) << c.id << " at host " << c.host;
    }
    // Plain limits that don't lean on the skew formula used in the table: the middle comes to
    // about 3036 Hz, and a third of the way up to about 953 Hz.
    setHost ("hp_freq", 0.5f);
    EXPECT_NEAR (raw ("hp_freq"), 3000.0f, 120.0f);
    setHost ("hp_freq", 1.0f / 3.0f);
    EXPECT_LT (raw ("hp_freq"), 1000.0f);
}

TEST_F (Parameters, HostValuesSnapToTheStep)
{
    // Steps count from the start of the range, so each row carries its start as well as its
    // interval.
    const struct { const char* id; float interval; float start; } cases[] = {
        { "drive", 0.01f, 0.0f }, { "motion", 0.01f, -1.0f }, { "gain", 0.01f, -18.0f },
        { "hp_freq", 0.1f, 0.0f }, { "lp_freq", 0.1f, 200.0f },
    };
    // A fixed seed repeats the same positions on each run.
    juce::Random random (7);
    for (const auto& c : cases)
    {
        for (int i = 0; i < 200; ++i)
        {
            setHost (c.id, random.nextFloat());
            // A snapped value is a whole number of steps from the start. The tolerance covers
            // float rounding: near 22000 floats lie about 0.002 apart, which is 0.02 of a 0.1 Hz
            // step.
            const auto steps = (raw (c.id) - c.start) / c.interval;
            EXPECT_NEAR (steps, std::round (steps), 0.02f) << c.id << " = " << raw (c.id);
        }
    }
}

TEST_F (Parameters, TextsCarryTheIntervalsDecimalsWithoutLabel)
{
    // An interval of 0.01 shows two decimals and 0.1 shows one; "dB" and "Hz" must not appear in
    // the text.
    const struct { const char* id; float host; const char* text; } cases[] = {
        { "gain", 0.5f, "0.00" },
        { "gain", 1.0f, "18.00" },
        { "gain", 0.0f, "-18.00" },
        { "lp_freq", 1.0f, "22000.0" },
        { "hp_freq", 0.0f, "0.0" },
        { "mix", 1.0f, "1.00" },
        { "motion", 0.0f, "-1.00" },
        { "type", 0.5f, "Warps Fold" },
        { "resonator", 1.0f, "Wide" },
    };
    for (const auto& c : cases)
    {
        auto& p = parameter (c.id);
        EXPECT_EQ (p.getText (c.host, 1024), c.text) << c.id;
    }
}

TEST_F (Parameters, TypedTextIsReadInOwnUnitsOrMatchedToChoices)
{
    // Numbers outside the range are held to its nearest end: "-40" dB becomes -18 and "50" Hz
    // becomes 200. Choice names come back as their index.
    const struct { const char* id; const char* text; float expected; } cases[] = {
        { "gain", "6", 6.0f },
        { "gain", "-40", -18.0f },
        { "lp_freq", "1000", 1000.0f },
        { "lp_freq", "50", 200.0f },
        { "type", "Warps Fold", 3.0f },
        { "resonator", "Drive", 3.0f },
    };
    for (const auto& c : cases)
    {
        auto& p = parameter (c.id);
        // getValueForText answers on the host scale, so the result is converted back before
        // comparing; the tolerance allows for that round trip.
        EXPECT_NEAR (p.convertFrom0to1 (p.getValueForText (c.text)), c.expected, 0.05f) << c.id << " " << c.text;
    }
}

// What the web page and the tools compute from the plain table must be what the plug-in's
// own parameters hold, to the bit: positions a host sends, values in the control's units
// (inside the range and out of it), and the texts a host shows.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }

std::vector<float> positions()
{
    // Starts with the awkward positions: below and above the host range, negative zero, and a
    // value almost zero.
    std::vector<float> list { -0.5f, -0.0f, 1.0e-30f, 1.0f, 1.5f };
    // Dividing by a power of two is exact in float, so this grid hits 0, 0.5 and 1 precisely.
    for (int i = 0; i <= 4096; ++i)
        list.push_back ((float) i / 4096.0f);
    // Random positions add values that fall between the grid points.
    juce::Random random (11);
    for (int i = 0; i < 4096; ++i)
        list.push_back (random.nextFloat());
    return list;
}

TEST_F (Parameters, ThePlainTablesConversionsAreTheParametersOwn)
{
    namespace parameters = vornelle::parameters;
    const auto atPositions = positions();
    for (const auto& table : parameters::floats)
    {
        auto& p = parameter (table.id);
        const auto& range = p.getNormalisableRange();
        // One unit beyond each end tests how both sides treat values out of range; the ends
        // themselves must match too.
        std::vector<float> values { table.start - 1.0f, table.end + 1.0f, table.start, table.end };
        juce::Random random (5);
        for (int i = 0; i < 4096; ++i)
            values.push_back (table.start + (table.end - table.start) * random.nextFloat());
        // ASSERT stops at the first mismatch, so one wrong formula doesn't report thousands of
        // positions.
        for (const auto x : atPositions)
        {
            // Comparing bits is stricter than ==, which would accept -0.0 for 0.0.
            ASSERT_PRED2 (sameBits, parameters::denormalized (table, x), p.convertFrom0to1 (x)) << table.id << " at " << x;
            ASSERT_EQ (parameters::valueText (table, parameters::denormalized (table, x)), p.getText (x, 0))
                << table.id << " at " << x;
        }
        for (const auto v : values)
        {
            // Snapping and normalizing start from own units, so they run over values rather than
            // positions.
            ASSERT_PRED2 (sameBits, parameters::snapped (table, v), range.snapToLegalValue (v)) << table.id << " = " << v;
            ASSERT_PRED2 (sameBits, parameters::normalized (table, v), p.convertTo0to1 (v)) << table.id << " = " << v;
        }
    }
    for (const auto& table : parameters::choices)
    {
        auto& p = parameter (table.id);
        for (const auto x : atPositions)
        {
            // The parameter returns its index as a float, hence the cast before comparing with the
            // table's int.
            ASSERT_EQ (parameters::denormalizedIndex (table, x), (int) p.convertFrom0to1 (x)) << table.id << " at " << x;
            ASSERT_EQ (parameters::valueText (table, parameters::denormalizedIndex (table, x)), p.getText (x, 0))
                << table.id << " at " << x;
        }
        // Covers indices before the first choice, past the last and between two. Quarters are
        // exact in float, so the loop variable doesn't drift.
        for (float index = -2.0f; index <= (float) table.count + 1.0f; index += 0.25f)
            ASSERT_PRED2 (sameBits, parameters::normalized (table, index), p.convertTo0to1 (index))
                << table.id << " = " << index;
    }

    // Steps no control has today, so that a control added with one shows the texts its
    // host parameter would: none (seven decimals), whole, halves, quarters, thousandths.
    for (const auto step : { 0.0f, 1.0f, 0.5f, 0.25f, 0.001f, 10.0f })
    {
        // A made-up control that differs only in its step from one pass to the next; the range
        // crosses zero, so texts with a minus sign are compared too.
        const parameters::FloatParameter table { "probe", "PROBE", -20.0f, 2000.0f, step, 0.5f, 0.0f, "" };
        // Built from the same numbers but belonging to no processor, this gives JUCE's own answer
        // to compare with.
        const juce::AudioParameterFloat probe (juce::ParameterID { table.id, 1 }, table.name,
                                               juce::NormalisableRange<float> { table.start, table.end, table.interval, table.skew },
                                               table.defaultValue);
        // getText is private in AudioParameterFloat, so it is reached through the base class.
        const juce::AudioProcessorParameter& p = probe;
        for (const auto x : atPositions)
        {
            ASSERT_PRED2 (sameBits, parameters::denormalized (table, x), probe.convertFrom0to1 (x)) << "step " << step << " at " << x;
            ASSERT_EQ (parameters::valueText (table, parameters::denormalized (table, x)), p.getText (x, 0))
                << "step " << step << " at " << x;
        }
    }
}
} // namespace
