// The factory sound list (presets/factory.json) against the real parameter set: every
// sound sets all twelve parameters to values the plug-in can hold, and the list as a
// whole shows off every drive shape and every LFO target.
#include <gtest/gtest.h>

#include "parameter_ids.h"
#include "plugin/processor.h"

#include <functional>
#include <map>
#include <set>

namespace
{
juce::var loadFactorySounds()
{
    const juce::File file (VORNELLE_FACTORY_SOUNDS);
    juce::var list;
    const auto parsed = juce::JSON::parse (file.loadFileAsString(), list);
    EXPECT_TRUE (parsed.wasOk()) << file.getFullPathName() << ": " << parsed.getErrorMessage();
    return list["sounds"];
}

class FactorySounds : public ::testing::Test
{
protected:
    VornelleFiltersAudioProcessor processor;
    const juce::var sounds = loadFactorySounds();

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.valueTreeState.getParameter (id); }

    juce::StringArray choicesOf (const char* id)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter (id));
        return choice != nullptr ? choice->choices : juce::StringArray();
    }

    // The sound that the given values, with every other parameter at its default, make.
    const juce::var* findSound (const std::map<juce::String, juce::var>& changed)
    {
        for (const auto& sound : *sounds.getArray())
        {
            bool same = true;
            for (const auto* id : vornelle::ids::all)
            {
                const auto it = changed.find (id);
                const auto& listed = sound["values"][id];
                if (listed.isString())
                    same = same && listed.toString() == (it != changed.end() ? it->second.toString() : choicesOf (id)[0]);
                else
                    same = same && std::equal_to<float>() ((float) listed,
                                                           it != changed.end() ? (float) it->second
                                                                               : parameter (id).convertFrom0to1 (parameter (id).getDefaultValue()));
            }
            if (same)
                return &sound;
        }
        return nullptr;
    }
};

TEST_F (FactorySounds, EightToTwelveNamedAndDescribed)
{
    ASSERT_TRUE (sounds.isArray());
    EXPECT_GE (sounds.size(), 8);
    EXPECT_LE (sounds.size(), 12);

    std::set<juce::String> names;
    for (const auto& sound : *sounds.getArray())
    {
        const auto name = sound["name"].toString();
        SCOPED_TRACE (name);
        // Short enough for a host's preset menu, and usable as a file name.
        EXPECT_TRUE (name.isNotEmpty() && name.length() <= 24);
        EXPECT_FALSE (name.containsAnyOf ("/\\:*?\"<>|"));
        EXPECT_EQ (name, name.trim());
        EXPECT_TRUE (names.insert (name.toLowerCase()).second) << "named twice (ignoring case)";

        const auto description = sound["description"].toString();
        EXPECT_TRUE (description.isNotEmpty());
        EXPECT_FALSE (description.containsAnyOf ("\r\n")) << "the description is one line";
    }
}

TEST_F (FactorySounds, EverySoundSetsAllTwelveToValuesTheParametersHold)
{
    for (const auto& sound : *sounds.getArray())
    {
        SCOPED_TRACE (sound["name"].toString());
        const auto* values = sound["values"].getDynamicObject();
        ASSERT_NE (values, nullptr);
        EXPECT_EQ (values->getProperties().size(), vornelle::ids::count) << "no parameter left unset, no unknown one";

        for (const auto* id : vornelle::ids::all)
        {
            SCOPED_TRACE (id);
            const auto& value = values->getProperty (id);
            const auto choices = choicesOf (id);
            if (! choices.isEmpty())
            {
                EXPECT_TRUE (value.isString() && choices.contains (value.toString())) << value.toString();
                continue;
            }

            ASSERT_TRUE (value.isDouble() || value.isInt()) << value.toString();
            const auto& range = parameter (id).getNormalisableRange();
            const auto listed = (float) value;
            EXPECT_GE (listed, range.start);
            EXPECT_LE (listed, range.end);
            // A value between two steps would come back from a host moved to one of them.
            EXPECT_NEAR (range.snapToLegalValue (listed), listed, range.interval * 1e-3f);
        }
    }
}

TEST_F (FactorySounds, CoverEveryDriveShapeAndEveryLfoTarget)
{
    for (const auto* id : { vornelle::ids::type, vornelle::ids::resonator })
    {
        std::set<juce::String> used;
        for (const auto& sound : *sounds.getArray())
            used.insert (sound["values"][id].toString());
        for (const auto& choice : choicesOf (id))
            EXPECT_EQ (used.count (choice), 1u) << id << " " << choice << " is in no sound";
    }

    // A target only counts where the LFO moves it.
    std::set<juce::String> swept;
    for (const auto& sound : *sounds.getArray())
        if (std::not_equal_to<float>() ((float) sound["values"][vornelle::ids::motion], 0.0f))
            swept.insert (sound["values"][vornelle::ids::resonator].toString());
    EXPECT_EQ ((int) swept.size(), choicesOf (vornelle::ids::resonator).size());
}

// The README's table is how most users first meet the sounds: it must not drift from
// the list.
TEST_F (FactorySounds, ReadmeTableShowsEachSoundAsListed)
{
    const auto readme = juce::File (VORNELLE_README).loadFileAsString();
    ASSERT_TRUE (readme.isNotEmpty());
    for (const auto& sound : *sounds.getArray())
        EXPECT_TRUE (readme.contains ("| " + sound["name"].toString() + " | " + sound["description"].toString() + " |"))
            << sound["name"].toString();
}

// The settings the README has long described in prose and commands.
TEST_F (FactorySounds, IncludeTheReadmeRecipes)
{
    const std::map<juce::String, juce::var> recipes[] = {
        { { "type", "Warps Fold" }, { "drive", 1 }, { "gain", 7 }, { "hp_freq", 825 }, { "lp_freq", 1500 }, { "lp_res", 0.6 }, { "mix", 0.4 } },
        { { "drive", 0.3 }, { "gain", -5.3 }, { "hp_freq", 250 }, { "hp_res", 0.4 }, { "lp_freq", 2500 }, { "lp_res", 0.6 },
          { "resonator", "Filters" }, { "motion", 1 }, { "time", -0.2 } },
        { { "type", "Plaits Overdrive" }, { "drive", 0.4 }, { "gain", -13 }, { "hp_freq", 20 }, { "wide", 0.2 }, { "resonator", "Wide" },
          { "motion", 0.8 }, { "time", 0.2 } },
    };
    for (const auto& recipe : recipes)
    {
        juce::String text;
        for (const auto& [id, value] : recipe)
            text << id << "=" << value.toString() << " ";
        EXPECT_NE (findSound (recipe), nullptr) << "no sound is " << text;
    }
}
} // namespace
