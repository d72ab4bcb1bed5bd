// The web page's engine, natively: its C interface hands the chain exactly the values and
// samples it is given, in the host's parameter order, and refuses what it cannot take.
#include "web_engine.h"

#include "demo_signal.h"
#include "dsp/chain.h"
#include "parameter_table.h"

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
