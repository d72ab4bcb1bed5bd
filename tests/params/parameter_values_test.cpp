// The parameter library on its own: IDs found by name, values typed by a person, and
// the twelve values reaching the signal chain's fields of the same meaning.
#include "block_parameters.h"
#include "parameter_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
namespace parameters = vornelle::parameters;
namespace ids = vornelle::ids;

// Exercises the library without a plug-in or host: IDs to positions, text to values and back, and
// an array of values to the chain's struct and back. A position in ids::all is the key they share,
// since it also picks the slot in the value array. Failure is reported by value: -1 for an unknown
// ID, null for a parameter of the other kind, an empty optional for refused text.
TEST (ParameterLookup, EveryIdIsFoundWhereTheHostListsIt)
{
    // Getting every i back also proves the IDs distinct, as a repeated one could not answer with
    // both its positions.
    for (int i = 0; i < ids::count; ++i)
        EXPECT_EQ (ids::indexOf (ids::all[i]), i) << ids::all[i];
    // A prefix or an extension of an ID is another word.
    for (const auto* unknown : { "", "hp", "hp_res2", "HP_RES", "resonators", "typ" })
        EXPECT_EQ (ids::indexOf (unknown), -1) << unknown;

    ASSERT_NE (parameters::findFloat ("lp_freq"), nullptr);
    EXPECT_STREQ (parameters::findFloat ("lp_freq")->name, "LP FREQ");
    EXPECT_EQ (parameters::findFloat ("type"), nullptr);
    ASSERT_NE (parameters::findChoice ("resonator"), nullptr);
    EXPECT_STREQ (parameters::findChoice ("resonator")->items[2], "LFO LP FREQ");
    EXPECT_EQ (parameters::findChoice ("gain"), nullptr);
}

TEST (ParameterText, NumbersAsPeopleTypeThem)
{
    const auto& hpFreq = *parameters::findFloat ("hp_freq");
    // Surrounding blanks are dropped, then the whole rest must be a number: a unit or the letter O
    // in 12O spoils it. 1e999 overflows and is refused like inf, so no accepted text yields a
    // value that is not finite.
    const struct { const char* text; std::optional<float> value; } cases[] = {
        { "120", 120.0f }, { " 120\t", 120.0f }, { "-3.5", -3.5f }, { "1e3", 1000.0f }, { "0.1", 0.1f },
        { "", std::nullopt }, { "  ", std::nullopt }, { "120 Hz", std::nullopt }, { "12O", std::nullopt },
        { "nan", std::nullopt }, { "inf", std::nullopt }, { "1e999", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (parameters::valueFromText (hpFreq, c.text), c.value) << "'" << c.text << "'";
}

TEST (ParameterText, ChoicesByNameInAnyCaseOrByIndex)
{
    const auto& type = *parameters::findChoice ("type");
    // A name must be complete, so Warps alone finds nothing, and an index must be whole and
    // between 0 and 6.
    const struct { const char* text; std::optional<int> index; } cases[] = {
        { "Warps Fold", 3 }, { "warps fold", 3 }, { " CLEAN ", 6 }, { "0", 0 }, { "6", 6 },
        { "7", std::nullopt }, { "-1", std::nullopt }, { "3.5", std::nullopt }, { "Warps", std::nullopt },
        { "WARPS FOLD ", 3 }, { "", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (parameters::indexFromText (type, c.text), c.index) << "'" << c.text << "'";

    EXPECT_EQ (parameters::valueText (type, 4), "VCF Clip");
    // An index outside the list gives empty text rather than a neighbouring choice's name.
    EXPECT_EQ (parameters::valueText (type, 7), "");
    EXPECT_EQ (parameters::valueText (type, -1), "");
    // The number of decimals belongs to the parameter: one for hp_freq, two for gain.
    EXPECT_EQ (parameters::valueText (*parameters::findFloat ("hp_freq"), 120.0f), "120.0");
    EXPECT_EQ (parameters::valueText (*parameters::findFloat ("gain"), -4.5f), "-4.50");
}

TEST (BlockParametersFrom, EachValueReachesTheFieldOfItsId)
{
    float values[ids::count];
    // Twelve different numbers, so two swapped fields cannot go unnoticed. They are only moved, so
    // they need not lie in any parameter's range.
    for (int i = 0; i < ids::count; ++i)
        values[i] = (float) (i + 1);
    const auto p = parameters::blockParametersFrom (values);
    // The ID must be a known one, since -1 would read before the array.
    const auto valueOf = [&] (const char* id) { return values[ids::indexOf (id)]; };
    EXPECT_EQ (p.hpRes, valueOf ("hp_res"));
    EXPECT_EQ (p.lpRes, valueOf ("lp_res"));
    EXPECT_EQ (p.motion, valueOf ("motion"));
    EXPECT_EQ (p.drive, valueOf ("drive"));
    EXPECT_EQ (p.wide, valueOf ("wide"));
    EXPECT_EQ (p.hpFreq, valueOf ("hp_freq"));
    EXPECT_EQ (p.lpFreq, valueOf ("lp_freq"));
    EXPECT_EQ (p.time, valueOf ("time"));
    EXPECT_EQ (p.gain, valueOf ("gain"));
    EXPECT_EQ (p.mix, valueOf ("mix"));
    EXPECT_EQ (p.type, valueOf ("type"));
    EXPECT_EQ (p.target, valueOf ("resonator"));

    // And back, as the benchmarks set a module's parameters from the chain's.
    float back[ids::count];
    parameters::valuesFrom (p, back);
    for (int i = 0; i < ids::count; ++i)
        EXPECT_EQ (back[i], values[i]) << ids::all[i];
}
} // namespace
