// The web page's engine, natively: its C interface hands the chain exactly the values and
// samples it is given, in the host's parameter order, and refuses what it cannot take.
#include "web_engine.h"

#include "demo_signal.h"
#include "chain.h"
#include "parameter_table.h"
#include "parameter_values.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using EnginePtr = std::unique_ptr<VfEngine, decltype (&vf_engine_destroy)>;

EnginePtr makeEngine (double rate)
{
    return { vf_engine_create (rate), &vf_engine_destroy };
}

std::vector<float> testSignal (int frames, float phase)
{
    std::vector<float> s (static_cast<size_t> (frames));
    for (int i = 0; i < frames; ++i)
        s[static_cast<size_t> (i)] = 0.6f * std::sin (0.013f * static_cast<float> (i) + phase);
    return s;
}

bool sameBits (const float* a, const float* b, int n)
{
    return std::memcmp (a, b, sizeof (float) * static_cast<size_t> (n)) == 0;
}

bool sameFloat (float a, float b)
{
    return sameBits (&a, &b, 1);
}

// The page hands the engine text through its buffer, NUL-terminated.
float fromText (int place, const std::string& text)
{
    EXPECT_LT (text.size(), static_cast<size_t> (vf_text_capacity()));
    std::memcpy (vf_text_buffer(), text.c_str(), text.size() + 1);
    return vf_parameter_from_text (place);
}

// Values and positions from below the range to above it, the ends and a fine sweep between.
std::vector<float> sweep (float start, float end)
{
    std::vector<float> values { start - 1.0f, end + 1.0f, start, end };
    for (int i = 0; i <= 20000; ++i)
        values.push_back (start + (end - start) * static_cast<float> (i) / 20000.0f);
    return values;
}
} // namespace

// Each field a different value, so that any two swapped in the mapping change the sound.
TEST (WebEngine, HandsTheChainItsValuesInTheHostsOrder)
{
    const float values[12] = { 0.3f, 0.55f, -0.4f, 0.7f, 0.25f, 180.0f, 2600.0f, 0.35f, -4.5f, 0.8f, 4.0f, 1.0f };
    vornelle::BlockParameters p;
    p.hpRes = 0.3f; p.lpRes = 0.55f; p.motion = -0.4f; p.drive = 0.7f; p.wide = 0.25f; p.hpFreq = 180.0f;
    p.lpFreq = 2600.0f; p.time = 0.35f; p.gain = -4.5f; p.mix = 0.8f; p.type = 4.0f; p.target = 1.0f;

    const int frames = 128;
    auto left = testSignal (frames * 8, 0.0f), right = testSignal (frames * 8, 1.0f);
    vornelle::DspState direct;
    vornelle::prepareDspState (direct, 48000.0);
    auto engine = makeEngine (48000.0);
    std::memcpy (vf_engine_parameters (engine.get()), values, sizeof values);

    for (int block = 0; block < 8; ++block)
    {
        float* l = left.data() + block * frames;
        float* r = right.data() + block * frames;
        std::memcpy (vf_engine_channel (engine.get(), 0), l, sizeof (float) * frames);
        std::memcpy (vf_engine_channel (engine.get(), 1), r, sizeof (float) * frames);
        vf_engine_process (engine.get(), frames);
        vornelle::processStereoBlock (direct, p, l, r, frames);
        ASSERT_TRUE (sameBits (vf_engine_channel (engine.get(), 0), l, frames)) << "block " << block;
        ASSERT_TRUE (sameBits (vf_engine_channel (engine.get(), 1), r, frames)) << "block " << block;
    }
}

TEST (WebEngine, StartsAtThePluginsDefaultsAndResetsToRest)
{
    auto engine = makeEngine (44100.0);
    const float* values = vf_engine_parameters (engine.get());
    int i = 0;
    for (const auto& p : vornelle::parameters::floats)
        EXPECT_EQ (values[i++], p.defaultValue) << p.id;
    for (const auto& p : vornelle::parameters::choices)
        EXPECT_EQ (values[i++], static_cast<float> (p.defaultIndex)) << p.id;

    // A resonant, moving setting rings on; after a reset the same input gives the same block.
    float* v = vf_engine_parameters (engine.get());
    v[1] = 0.9f; v[2] = 1.0f; v[6] = 800.0f;
    auto first = testSignal (256, 0.3f);
    auto run = [&] {
        std::memcpy (vf_engine_channel (engine.get(), 0), first.data(), 256 * sizeof (float));
        std::memcpy (vf_engine_channel (engine.get(), 1), first.data(), 256 * sizeof (float));
        vf_engine_process (engine.get(), 256);
        return std::vector<float> (vf_engine_channel (engine.get(), 0), vf_engine_channel (engine.get(), 0) + 256);
    };
    const auto fromRest = run();
    EXPECT_NE (run(), fromRest);
    vf_engine_reset (engine.get(), 44100.0);
    EXPECT_EQ (run(), fromRest);
}

TEST (WebEngine, RefusesWhatItCannotTake)
{
    auto engine = makeEngine (48000.0);
    const int capacity = vf_engine_block_capacity();
    EXPECT_GE (capacity, 128);
    EXPECT_EQ (vf_engine_channel (engine.get(), -1), nullptr);
    EXPECT_EQ (vf_engine_channel (engine.get(), 2), nullptr);
    EXPECT_EQ (vf_engine_channel (nullptr, 0), nullptr);
    EXPECT_EQ (vf_engine_parameters (nullptr), nullptr);

    // Gain +18 dB into full drive: anything processed would change the samples.
    vf_engine_parameters (engine.get())[8] = 18.0f;
    vf_engine_parameters (engine.get())[3] = 1.0f;
    float* left = vf_engine_channel (engine.get(), 0);
    float* right = vf_engine_channel (engine.get(), 1);
    std::fill (left, left + capacity, 0.25f);
    std::fill (right, right + capacity, -0.25f);
    for (int frames : { 0, -1, capacity + 1 })
    {
        vf_engine_process (engine.get(), frames);
        EXPECT_TRUE (std::all_of (left, left + capacity, [] (float x) { return x == 0.25f; })) << frames << " frames";
        EXPECT_TRUE (std::all_of (right, right + capacity, [] (float x) { return x == -0.25f; })) << frames << " frames";
    }
    vf_engine_process (nullptr, 128);
    vf_engine_reset (nullptr, 48000.0);
    vf_engine_destroy (nullptr);

    EXPECT_EQ (vf_programme_create (2, 48000.0), nullptr);
    EXPECT_EQ (vf_programme_create (0, 10.0), nullptr);
    EXPECT_EQ (vf_programme_create (0, std::nan ("")), nullptr);
    EXPECT_EQ (vf_signal_frames (nullptr), 0);
    EXPECT_EQ (vf_signal_channel (nullptr, 0), nullptr);
}

TEST (WebEngine, ProgrammesAreTheCommandLinesOwn)
{
    for (int kind : { 0, 1 })
    {
        std::unique_ptr<VfSignal, decltype (&vf_signal_destroy)> signal (vf_programme_create (kind, 44100.0), &vf_signal_destroy);
        ASSERT_NE (signal, nullptr);
        const auto expected = kind == 0 ? vhost::makeDemoSignal (44100.0) : vhost::makeNoiseProgramme (44100.0);
        ASSERT_EQ (vf_signal_frames (signal.get()), static_cast<int> (expected[0].size()));
        for (int channel : { 0, 1 })
            EXPECT_TRUE (sameBits (vf_signal_channel (signal.get(), channel), expected[static_cast<size_t> (channel)].data(),
                                   vf_signal_frames (signal.get())));
        EXPECT_EQ (vf_signal_channel (signal.get(), 2), nullptr);
    }
}

// The page builds its face and its worklet's parameters from this text alone.
TEST (WebEngine, ControlsTextIsThePluginsOwnTable)
{
    const auto controls = nlohmann::json::parse (vf_controls_json());
    const auto& parameters = controls.at ("parameters");
    ASSERT_EQ (parameters.size(), static_cast<size_t> (vornelle::ids::count));
    for (size_t i = 0; i < parameters.size(); ++i)
        EXPECT_EQ (parameters[i].at ("id"), vornelle::ids::all[i]);

    // Numbers read back as the very floats of the table (a skew of 0.35 is not 0.3499999940395355).
    const auto& hpFreq = parameters[5];
    EXPECT_EQ (hpFreq.at ("skew").get<float>(), vornelle::parameters::cutoffSkew);
    EXPECT_EQ (hpFreq.dump().find ("0.3499"), std::string::npos) << hpFreq.dump();
    EXPECT_EQ (hpFreq.at ("label"), "Hz");
    EXPECT_EQ (parameters[6].at ("default").get<float>(), 22000.0f);

    const auto& type = parameters[10];
    EXPECT_EQ (type.at ("kind"), "choice");
    EXPECT_EQ (type.at ("choices")[3], "Warps Fold");
    EXPECT_EQ (type.at ("items")[3], "WARPS FOLD");
    EXPECT_EQ (parameters[11].at ("items")[0], "LFO FILTERS");
    EXPECT_EQ (parameters[11].at ("end"), 4);

    const auto& order = controls.at ("knobOrder");
    ASSERT_EQ (order.size(), (size_t) vornelle::parameters::floatCount);
    EXPECT_EQ (order[5], "hp_freq");
    EXPECT_EQ (parameters[0].at ("caption"), "HP RES");
}

// The page's knobs, boxes and factory sounds get their values through these alone: each
// place in the host's order must do what params/ does for that very parameter, bit for
// bit, and any other place must give nothing.
TEST (WebEngine, ParameterArithmeticIsTheTablesOwnAtEveryPlace)
{
    namespace parameters = vornelle::parameters;
    for (int place = 0; place < vornelle::ids::count; ++place)
    {
        const std::string id = vornelle::ids::all[place];
        if (const auto* p = parameters::findFloat (id))
        {
            for (const float value : sweep (p->start, p->end))
            {
                ASSERT_PRED2 (sameFloat, vf_parameter_snapped (place, value), parameters::snapped (*p, value)) << id << " = " << value;
                ASSERT_PRED2 (sameFloat, vf_parameter_position (place, value), parameters::normalized (*p, value)) << id << " = " << value;
            }
            for (const float position : sweep (0.0f, 1.0f))
                ASSERT_PRED2 (sameFloat, vf_parameter_value_at (place, position), parameters::denormalized (*p, position))
                    << id << " at " << position;
        }
        else
        {
            const auto* c = parameters::findChoice (id);
            ASSERT_NE (c, nullptr) << id;
            for (float index = -2.0f; index <= static_cast<float> (c->count) + 1.0f; index += 0.25f)
            {
                EXPECT_EQ (vf_parameter_snapped (place, index), static_cast<float> (parameters::snappedIndex (*c, index))) << id << " = " << index;
                EXPECT_PRED2 (sameFloat, vf_parameter_position (place, index), parameters::normalized (*c, index)) << id << " = " << index;
            }
            for (const float position : sweep (0.0f, 1.0f))
                ASSERT_EQ (vf_parameter_value_at (place, position), static_cast<float> (parameters::denormalizedIndex (*c, position)))
                    << id << " at " << position;
        }
    }
    for (const int place : { -1, vornelle::ids::count, 1000 })
    {
        EXPECT_TRUE (std::isnan (vf_parameter_snapped (place, 0.5f))) << place;
        EXPECT_TRUE (std::isnan (vf_parameter_position (place, 0.5f))) << place;
        EXPECT_TRUE (std::isnan (vf_parameter_value_at (place, 0.5f))) << place;
        EXPECT_STREQ (vf_parameter_display_text (place, 0.5f), "") << place;
        EXPECT_TRUE (std::isnan (fromText (place, "0"))) << place;
    }
}

// What the page shows beside a knob: the host's decimals and the unit, whole hertz from
// 1 kHz with halves rounded up (printf alone would give 1000.5 Hz as "1000").
TEST (WebEngine, DisplayTextsAreThePagesOwn)
{
    const auto place = [] (const char* id) { return vornelle::ids::indexOf (id); };
    const struct { const char* id; float value; const char* text; } cases[] = {
        { "hp_freq", 0.0f, "0.0 Hz" },        { "hp_freq", 120.0f, "120.0 Hz" },     { "hp_freq", 999.9f, "999.9 Hz" },
        { "hp_freq", 1000.0f, "1000 Hz" },    { "hp_freq", 1000.5f, "1001 Hz" },     { "hp_freq", 1001.5f, "1002 Hz" },
        { "hp_freq", 2107.2f, "2107 Hz" },    { "hp_freq", 2107.7f, "2108 Hz" },     { "lp_freq", 200.0f, "200.0 Hz" },
        { "lp_freq", 22000.0f, "22000 Hz" },  { "gain", -4.5f, "-4.50 dB" },         { "gain", 18.0f, "18.00 dB" },
        { "gain", 0.0f, "0.00 dB" },          { "mix", 1.0f, "1.00" },               { "motion", -1.0f, "-1.00" },
        { "hp_res", 0.01f, "0.01" },          { "time", -0.02f, "-0.02" },           { "type", 3.0f, "Warps Fold" },
        { "resonator", 4.0f, "Wide" },        { "resonator", 0.0f, "Filters" },      { "resonator", 3.7f, "Wide" },
    };
    for (const auto& c : cases)
        EXPECT_STREQ (vf_parameter_display_text (place (c.id), c.value), c.text) << c.id << " = " << c.value;
}

// A factory sound's values as the page reads them: choices by name in any case or by
// index, numbers held to the range as written and then snapped; nothing else.
TEST (WebEngine, FactorySoundValuesAreNamesOrNumbersWithinTheRange)
{
    namespace parameters = vornelle::parameters;
    const auto place = [] (const char* id) { return vornelle::ids::indexOf (id); };
    const auto snapped = [] (const char* id, float value) { return parameters::snapped (*parameters::findFloat (id), value); };
    const float none = std::nanf ("");
    const struct { const char* id; const char* text; float value; } cases[] = {
        { "type", "Warps Fold", 3.0f },   { "type", "warps fold", 3.0f },     { "type", " VCF CLIP ", 4.0f },
        { "type", "6", 6.0f },            { "type", "7", none },              { "type", "1.5", none },
        { "type", "Warps", none },        { "type", "", none },               { "resonator", "LP Freq", 2.0f },
        { "resonator", "Filters", 0.0f }, { "hp_freq", "825", 825.0f },       { "hp_freq", "0", 0.0f },
        { "hp_freq", "22000", 22000.0f }, { "hp_freq", "1e3", 1000.0f },      { "hp_freq", "120.04", 120.0f },
        { "hp_freq", "22000.001", none }, { "hp_freq", "-0.001", none },      { "hp_freq", "120 Hz", none },
        // Past the end by less than a float can tell: held to the range before it becomes one.
        { "hp_freq", "22000.0005", none },{ "gain", "-18.0000001", none },
        { "hp_freq", "Warps Fold", none },{ "lp_freq", "199.99", none },      { "gain", "-5.3", snapped ("gain", -5.3f) },
        { "gain", "-18", -18.0f },        { "gain", "18.0001", none },        { "mix", "0.4", snapped ("mix", 0.4f) },
        { "time", "-0.02", snapped ("time", -0.02f) },
    };
    for (const auto& c : cases)
        EXPECT_PRED2 (sameFloat, fromText (place (c.id), c.text), c.value) << c.id << " '" << c.text << "'";

    // A buffer filled to its end without a NUL is read up to its end, its last byte
    // included, and no further: spaces, then a 7 in the last byte, is seven.
    const auto capacity = static_cast<size_t> (vf_text_capacity());
    std::memset (vf_text_buffer(), ' ', capacity);
    vf_text_buffer()[capacity - 1] = '7';
    EXPECT_EQ (vf_parameter_from_text (place ("hp_freq")), 7.0f);
}
