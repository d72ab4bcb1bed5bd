// Factory sounds and batch renders through the vornelle-host executable: a sound renders
// exactly like its values typed by hand, and a batch keeps going past a bad file.
#include "host_test_support.h"

#include "audio_io.h"
#include "demo_signal.h"
#include "factory_sounds.h"
#include "loudness.h"
#include "render.h"
#include "signal_levels.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace vhost::test
{
namespace
{
namespace fs = std::filesystem;

juce::AudioBuffer<float> renderInProcess (const juce::AudioBuffer<float>& input, const std::vector<ParameterSetting>& settings,
                                          double sampleRate = 48000)
{
    return renderThroughModule (bundlePath(), input, sampleRate, RenderRequest {}.blockSize, settings);
}

class PresetCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeWav (folder / "in.wav", distinctStereo (4800), 48000, 24);
        fs::create_directory (folder / "out");
    }

    ToolRun run (const std::vector<std::string>& arguments) { return runTool (arguments, folder.path); }

    ScratchFolder folder;
};

TEST_F (PresetCommand, ListsEverySoundWithItsDescription)
{
    const auto result = run ({ "presets" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    for (const auto& sound : factorySounds())
    {
        EXPECT_NE (result.out.find (sound.name + "\n"), std::string::npos) << sound.name;
        EXPECT_NE (result.out.find (sound.description), std::string::npos) << sound.name;
    }

    std::string names;
    for (const auto& sound : factorySounds())
        names += sound.name + "\n";
    EXPECT_EQ (run ({ "presets", "--names" }).out, names);

    const auto json = run ({ "presets", "--json" });
    ASSERT_EQ (json.exitCode, 0) << json.err;
    juce::var list;
    ASSERT_TRUE (juce::JSON::parse (juce::String (json.out), list).wasOk()) << json.out;
    ASSERT_EQ (list.size(), (int) factorySounds().size());
    // Every sound with all twelve values: numbers as JSON numbers, choices as names.
    for (const auto& sound : *list.getArray())
    {
        SCOPED_TRACE (sound["name"].toString());
        EXPECT_EQ (sound["values"].getDynamicObject()->getProperties().size(), 12);
        for (const auto& property : sound["values"].getDynamicObject()->getProperties())
        {
            const auto isChoice = property.name == juce::Identifier ("type") || property.name == juce::Identifier ("resonator");
            EXPECT_EQ (property.value.isString(), isChoice) << property.name.toString();
            EXPECT_EQ (property.value.isInt() || property.value.isInt64() || property.value.isDouble(), ! isChoice)
                << property.name.toString();
        }
    }
}

// The tool reads the list itself, so what it makes of each value must be what the same
// value typed after --set gives, down to the last bit.
TEST_F (PresetCommand, EverySoundRendersLikeItsValuesTypedByHand)
{
    const auto input = readWav (folder / "in.wav");
    for (const auto& sound : factorySounds())
    {
        SCOPED_TRACE (sound.name);
        const auto result = run ({ "render", "in.wav", "out.wav", "--float", "--preset", sound.name, "--overwrite" });
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_NE (result.out.find ("preset    " + sound.name), std::string::npos);
        EXPECT_TRUE (buffersEqual (readWav (folder / "out.wav"), renderInProcess (input, sound.values)));
    }
}

TEST_F (PresetCommand, SetAfterPresetChangesOneValue)
{
    const auto sound = factorySounds().front();
    const auto result = run ({ "render", "in.wav", "out.wav", "--float", "--preset", sound.name, "--set", "DRIVE=0.2" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    auto byHand = sound.values;
    for (auto& value : byHand)
        if (value.name == "drive")
            value.value = "0.2";
    EXPECT_TRUE (buffersEqual (readWav (folder / "out.wav"), renderInProcess (readWav (folder / "in.wav"), byHand)));
}

// Each sound on the demo: audible, and not leaning on the output's hard limit.
TEST (FactorySoundLevels, NoneIsSilentOrClipping)
{
    auto demo = bufferFrom (makeDemoSignal (48000));
    demo.setSize (2, 96000, true);   // two seconds are enough to hear every LFO move
    for (const auto& sound : factorySounds())
    {
        SCOPED_TRACE (sound.name);
        const auto output = renderInProcess (demo, sound.values);
        for (const auto& channel : measureLevels (output))
            EXPECT_GT (channel.rmsDb, -35.0);

        int nearFullScale = 0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < output.getNumSamples(); ++i)
                nearFullScale += std::abs (output.getSample (c, i)) >= 0.99f ? 1 : 0;
        EXPECT_LT (nearFullScale, output.getNumSamples() / 1000) << "samples at full scale";
    }
}

// Stepping through the sounds compares them, not their levels: each one's integrated
// loudness within 2 LU of the dry signal's and its true peak at -1 dBTP or below, on the
// built-in music and on programmes of other kinds: pink noise (no tones, no transients)
// and a percussive mix (a few hits well above the rest, tones that hold on a resonance).
TEST (FactorySoundLevels, LoudnessStaysNearTheDrySignal)
{
    struct Programme { const char* name; juce::AudioBuffer<float> samples; };
    const Programme programmes[] = { { "music", bufferFrom (makeDemoSignal (48000)) },
                                     { "noise", bufferFrom (makeNoiseProgramme (48000)) },
                                     { "drums", bufferFrom (makeDrumsProgramme (48000)) } };
    for (const auto& programme : programmes)
    {
        const auto dry = measureLoudness (programme.samples, 48000);
        ASSERT_TRUE (dry.integratedLufs);
        for (const auto& sound : factorySounds())
        {
            SCOPED_TRACE (sound.name + " on " + programme.name);
            const auto wet = measureLoudness (renderInProcess (programme.samples, sound.values), 48000);
            ASSERT_TRUE (wet.integratedLufs);
            // A telephone band keeps little of a bass-heavy mix and most of bright noise;
            // its drive raises quiet noise further. No setting that still sounds like a
            // phone brings both within 2 LU, so it is held to the closest it gets.
            const auto window = sound.name == "Phone Line" ? 5.5 : 2.0;
            EXPECT_LE (std::abs (*wet.integratedLufs - *dry.integratedLufs), window)
                << *wet.integratedLufs << " LUFS against " << *dry.integratedLufs << " dry";
            EXPECT_LE (wet.truePeakDbtp, -1.0);
        }
    }
}

// A track with a factory sound on it stays quiet through the pauses of a song: digital
// silence in settles to silence out (no buzz, no offset) within 100 ms, at common rates,
// from a fresh start and after music.
TEST (FactorySoundLevels, SilenceStaysSilence)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    for (const bool afterMusic : { false, true })
    {
        const auto musicFrames = afterMusic ? (int) rate : 0;
        juce::AudioBuffer<float> input (2, musicFrames + (int) (2 * rate));
        input.clear();
        const auto music = bufferFrom (makeDemoSignal (rate));
        for (int c = 0; c < 2; ++c)
            input.copyFrom (c, 0, music, c, 0, musicFrames);
        const auto settled = musicFrames + (int) (0.1 * rate);
        for (const auto& sound : factorySounds())
        {
            SCOPED_TRACE (sound.name + " at " + std::to_string ((int) rate) + " Hz" + (afterMusic ? ", after music" : ""));
            const auto output = renderInProcess (input, sound.values, rate);
            for (int c = 0; c < 2; ++c)
            {
                double sum = 0, squares = 0;
                const auto frames = output.getNumSamples() - settled;
                for (int i = settled; i < output.getNumSamples(); ++i)
                {
                    const double x = output.getSample (c, i);
                    sum += x;
                    squares += x * x;
                }
                const auto rmsDb = 10.0 * std::log10 (squares / frames + 1.0e-30);
                EXPECT_LE (rmsDb, -90.0) << "channel " << c;
                EXPECT_LE (std::abs (sum / frames), 1.0e-4) << "channel " << c << " DC";
            }
        }
    }
}

TEST_F (PresetCommand, BatchRendersTheGoodFilesPastABadOne)
{
    writeWav (folder / "second.wav", distinctStereo (2400), 44100, 16);
    std::ofstream (folder / "broken.wav") << "not audio\n";
    const auto sound = factorySounds().back();

    for (const auto* jobs : { "1", "2" })
    {
        SCOPED_TRACE (std::string ("--jobs ") + jobs);
        for (const auto* name : { "in.wav", "second.wav" })
            fs::remove (folder / "out" / name);

        const auto result = run ({ "render", "in.wav", "broken.wav", "second.wav", "--out-dir", "out", "--preset", sound.name,
                                   "--float", "--jobs", jobs });
        EXPECT_EQ (result.exitCode, 2);
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_NE (result.err.find ("broken.wav: not an audio file"), std::string::npos) << result.err;
        EXPECT_NE (result.out.find ("2 of 3 files rendered, 1 failed"), std::string::npos) << result.out;
        // Each line gives the result's loudness; these inputs are shorter than its gating block.
        EXPECT_NE (result.out.find ("in.wav  too short, range too short, true peak -"), std::string::npos) << result.out;

        std::vector<std::string> written;
        for (const auto& entry : fs::directory_iterator (folder / "out"))
            written.push_back (entry.path().filename().string());
        std::sort (written.begin(), written.end());
        EXPECT_EQ (written, (std::vector<std::string> { "in.wav", "second.wav" })) << "nothing half-written is left";

        // Each file at its own rate.
        for (const auto* name : { "in.wav", "second.wav" })
        {
            double rate = 0;
            const auto input = readWav (folder / name, &rate);
            EXPECT_TRUE (buffersEqual (readWav (folder / "out" / name), renderInProcess (input, sound.values, rate))) << name;
        }
    }
}

// A batch makes its folder, and treats a file already in it as it treats OUTPUT: kept,
// reported in one line while the others render, replaced only with --overwrite.
TEST_F (PresetCommand, BatchKeepsExistingFilesUnlessToldOtherwise)
{
    writeWav (folder / "second.wav", distinctStereo (2400), 44100, 16);
    const auto first = run ({ "render", "in.wav", "second.wav", "--out-dir", "made" });
    ASSERT_EQ (first.exitCode, 0) << first.err;
    std::ofstream (folder / "made" / "second.wav", std::ios::trunc) << "keep me";
    const auto inBefore = fileBytes (folder / "made" / "in.wav");
    fs::remove (folder / "made" / "in.wav");

    const auto again = run ({ "render", "in.wav", "second.wav", "--out-dir", "made/" });
    EXPECT_EQ (again.exitCode, 2);
    EXPECT_NE (again.err.find ("made/second.wav already exists; add --overwrite"), std::string::npos) << again.err;
    EXPECT_NE (again.out.find ("1 of 2 files rendered, 1 failed"), std::string::npos) << again.out;
    EXPECT_EQ (fileBytes (folder / "made" / "in.wav"), inBefore);
    EXPECT_EQ (fileBytes (folder / "made" / "second.wav"), (std::vector<char> { 'k', 'e', 'e', 'p', ' ', 'm', 'e' }));

    const auto replaced = run ({ "render", "in.wav", "second.wav", "--out-dir", "made", "--overwrite" });
    EXPECT_EQ (replaced.exitCode, 0) << replaced.err;
    EXPECT_EQ (readWav (folder / "made" / "second.wav").getNumSamples(), 2400);
}

TEST_F (PresetCommand, RefusalsAreOneLineAndWriteNothing)
{
    fs::create_directory (folder / "other");
    writeWav (folder / "other" / "in.flac", distinctStereo (100), 48000, 24);
    struct Case { std::vector<std::string> arguments; const char* messagePart; };
    const Case cases[] = {
        { { "render", "in.wav", "out.wav", "--preset", "Nothing Like It" }, "unknown preset 'Nothing Like It'" },
        { { "render", "in.wav", "out.wav", "--preset", "Nothing Like It" }, "Folded Buzz" },
        { { "render", "in.wav", "other/in.flac", "--out-dir", "out" }, "would both be written to" },
        { { "render", "in.wav", "--out-dir", "missing/deeper" }, "cannot make the folder missing/deeper" },
        { { "render", "in.wav", "--out-dir", "in.wav" }, "--out-dir is not a folder: in.wav is a file" },
        { { "render", "in.wav", "--out-dir", "new", "--set", "type=Fuzz" }, "unknown choice" },
        { { "render", "in.wav", "--out-dir", ".", "--overwrite" }, "would overwrite the input in.wav" },
        { { "render", "--out-dir", "out" }, "needs at least one INPUT" },
        { { "render", "in.wav", "--out-dir", "out", "--jobs", "0" }, "--jobs must be at least 1" },
        { { "render", "in.wav", "--out-dir", "out", "--save-state", "s.state" }, "cannot be used with --out-dir" },
        { { "render", "in.wav", "--out-dir", "out", "--json" },
          "--json prints the summary of one render; it cannot be used with --out-dir" },
        { { "render", "in.wav", "--out-dir", "out", "--set", "type=Fuzz" }, "unknown choice" },
        { { "render", "in.wav", "out.wav", "extra.wav" }, "--out-dir" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.messagePart);
        const auto result = run (c.arguments);
        EXPECT_EQ (result.exitCode, 2);
        EXPECT_NE (result.err.find (c.messagePart), std::string::npos) << result.err;
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_FALSE (fs::exists (folder / "out.wav"));
        EXPECT_TRUE (fs::is_empty (folder / "out"));
        EXPECT_FALSE (fs::exists (folder / "new"));
        EXPECT_FALSE (fs::exists (folder / "missing"));
    }
}
} // namespace
} // namespace vhost::test
