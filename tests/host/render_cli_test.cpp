// The vornelle-host executable: renders, its refusals, and the JSON it prints.
#include "host_test_support.h"

#include "parameter_settings.h"
#include "signal_levels.h"
#include "state_block.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <set>

namespace vhost::test
{
namespace
{
namespace fs = std::filesystem;

class RenderCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeWav (folder / "in.wav", distinctStereo (4800), 48000, 24);
        juce::AudioBuffer<float> mono (1, 2400);
        mono.copyFrom (0, 0, distinctStereo (2400), 1, 0, 2400);
        writeWav (folder / "mono.wav", mono, 44100, 32);
        // Rates at either end of what audio uses, 384 times apart.
        writeWav (folder / "low-rate.wav", distinctStereo (100), 1000, 24);
        writeWav (folder / "high-rate.wav", distinctStereo (3840), 384000, 24);
        std::ofstream (folder / "notes.txt") << "not audio\n";
        std::ofstream (folder / "fake.so") << "not a module\n";
        fs::create_directory (folder / "Empty.vst3");
        fs::create_directory (folder / "takes");
        fs::create_symlink ("in.wav", folder / "link.wav");
        fs::copy_file (fs::path (VORNELLE_VST3_PRESETS) / "Bar Wah.vstpreset", folder / "wah.vstpreset");
        fixtures = folder.fileNames();
    }

    ToolRun run (const std::vector<std::string>& arguments) { return runTool (arguments, folder.path); }

    ScratchFolder folder;
    std::vector<std::string> fixtures;
};

TEST_F (RenderCommand, RefusalsAreOneLineAndLeaveNothingBehind)
{
    struct Case { std::vector<std::string> arguments; const char* messagePart; };
    const Case cases[] = {
        { { "render", "missing.wav", "out.wav" }, "no such input file" },
        { { "render", "notes.txt", "out.wav" }, "not an audio file" },
        { { "render", "in.wav", "out.wav", "--set", "nosuch=1" }, "unknown parameter" },
        { { "render", "in.wav", "out.wav", "--set", "type=Fuzz" }, "unknown choice" },
        { { "render", "in.wav", "out.wav", "--set", "gain=loud" }, "not a number" },
        { { "render", "in.wav", "out.wav", "--set", "gain" }, "expected ID=VALUE" },
        { { "render", "in.wav", "out.wav", "--set", "drive=7" }, "drive: 7 is outside 0..1" },
        { { "render", "in.wav", "out.wav", "--preset", "Bar Wah", "--set", "time=2" }, "time: 2 is outside -1..1" },
        { { "render", "in.wav", "out.wav", "--state", "missing.state" }, "no such state file" },
        { { "render", "in.wav", "out.wav", "--state", "notes.txt" }, "not a state" },
        { { "render", "in.wav", "out.wav", "--block", "0" }, "--block must be at least 1" },
        { { "render", "in.wav", "out.wav", "--block", "-64" }, "--block must be at least 1" },
        { { "render", "in.wav", "out.wav", "--block", "lots" }, "--block must be a whole number" },
        { { "render", "in.wav", "out.wav", "--block", "100", "--block", "0" }, "--block must be at least 1, got 0" },
        { { "render", "in.wav", "out.wav", "--rate", "fast" }, "--rate must be a number, got 'fast'" },
        { { "render", "in.wav", "out.wav", "--rate", "0" }, "--rate must be above 0" },
        { { "render", "in.wav", "out.wav", "--rate", "20" }, "cannot resample from 48000 Hz to 20 Hz" },
        { { "render", "low-rate.wav", "out.wav", "--rate", "384000" }, "cannot resample from 1000 Hz to 384000 Hz" },
        { { "render", "high-rate.wav", "out.wav", "--rate", "1000" }, "cannot resample from 384000 Hz to 1000 Hz" },
        { { "render", "in.wav", "in.wav" }, "OUTPUT is the INPUT" },
        { { "render", "in.wav", "./in.wav" }, "OUTPUT is the INPUT" },
        { { "render", "in.wav", "in.wav", "--overwrite" }, "OUTPUT is the INPUT" },
        { { "render", "in.wav", "link.wav", "--overwrite" }, "OUTPUT is the INPUT" },
        { { "render", "out.wav", "--preset", "wah.vstpreset", "--save-state", "wah.vstpreset", "--overwrite" },
          "--save-state would overwrite the input file wah.vstpreset" },
        // One existing file is what a user would render, not the demo's new file: both forms shown.
        { { "render", "in.wav" }, "`render in.wav OUT.wav` renders it, `render NEW.wav` renders the demo" },
        { { "render", "in.wav", "mono.wav" }, "mono.wav already exists; add --overwrite" },
        { { "render", "in.wav", "out.wav", "--state", "notes.txt", "--save-state", "notes.txt", "--overwrite" },
          "--save-state would overwrite the input file notes.txt" },
        { { "render", "in.wav", "out.wav", "--save-state", "notes.txt" }, "notes.txt already exists" },
        { { "render", "in.wav", "takes" }, "takes is a folder; OUTPUT is one .wav file (to render into a folder: --out-dir takes)" },
        { { "render", "in.wav", "takes/" }, "--out-dir takes/" },
        { { "render", "takes", "out.wav" }, "takes is a folder, not an audio file (to render every file in it: render --out-dir OUTDIR takes/*)" },
        { { "render", "takes/", "--out-dir", "rendered" }, "takes/ is a folder, not an audio file (to render every file in it: render --out-dir OUTDIR takes/*)" },
        { { "render", "in.wav", "out.wav", "--rate", "48000.7" }, "--rate must be a whole number of Hz (a WAV file stores no fraction), got 48000.7" },
        { { "render", "in.wav", "out.wav", "--jobs", "2" }, "--jobs is how many files of a batch render at the same time; it needs --out-dir DIR" },
        { { "render", "out.wav", "--demo", "jazz" }, "--demo is music, noise or drums, got 'jazz'" },
        { { "render", "in.wav", "out.wav", "--demo", "noise" }, "cannot be used with an INPUT" },
        { { "render", "in.wav", "out.flac" }, "must be a .wav file" },
        { { "render", "in.wav", "out.wav", "--frobnicate" }, "unknown option --frobnicate" },
        { { "render" }, "needs an OUTPUT" },
        { { "render", "in.wav", "out.wav", "no/such/Thing.vst3" }, "no such bundle" },
        { { "render", "in.wav", "out.wav", "Empty.vst3" }, "not a VST3 bundle" },
        { { "render", "in.wav", "out.wav", "fake.so" }, "not a loadable VST3 module" },
        { { "info", "fake.so" }, "not a loadable VST3 module" },
        { { "frobnicate" }, "unknown command" },
    };

    std::vector<Case> all (std::begin (cases), std::end (cases));
    if (kernelFolderRefusesFiles())
        all.push_back ({ { "render", "in.wav", "/sys/out.wav" }, "cannot write into the folder /sys: " });

    std::map<std::string, std::vector<char>> before;
    for (const auto& name : fixtures)
        if (fs::is_regular_file (fs::symlink_status (folder / name)))
            before[name] = fileBytes (folder / name);
    for (const auto& c : all)
    {
        std::string line;
        for (const auto& a : c.arguments)
            line += a + " ";
        SCOPED_TRACE (line);

        const auto result = run (c.arguments);
        EXPECT_NE (result.exitCode, 0);
        EXPECT_NE (result.err.find (c.messagePart), std::string::npos) << result.err;
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        ASSERT_FALSE (result.err.empty());
        EXPECT_EQ (result.err.back(), '\n');
        EXPECT_EQ (folder.fileNames(), fixtures);
        for (const auto& [name, bytes] : before)
            EXPECT_EQ (fileBytes (folder / name), bytes) << name;
    }
}

// An existing OUTPUT is replaced only when the user says so, and only by a finished render;
// never by the built-in demo, whose one word may name the user's own recording.
TEST_F (RenderCommand, ExistingOutputIsReplacedOnlyWithOverwrite)
{
    const std::vector<char> kept { 'k', 'e', 'e', 'p', ' ', 'm', 'e' };
    for (const auto* name : { "out.wav", "demo.wav" })
        std::ofstream (folder / name) << "keep me";

    struct Case { std::vector<std::string> arguments; int exitCode; bool replaced; };
    const Case cases[] = {
        { { "render", "in.wav", "out.wav" }, 2, false },
        { { "render", "demo.wav" }, 2, false },
        { { "render", "in.wav", "out.wav", "--overwrite", "--set", "type=Fuzz" }, 2, false },
        { { "render", "in.wav", "out.wav", "--overwrite" }, 0, true },
        // The demo's one-word form never replaces a file: it may be the user's recording.
        { { "render", "demo.wav", "--overwrite" }, 2, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.back());
        const auto result = run (c.arguments);
        EXPECT_EQ (result.exitCode, c.exitCode) << result.err;
        const auto& output = c.arguments.size() == 2 || c.arguments[1] == "demo.wav" ? "demo.wav" : "out.wav";
        if (c.replaced)
            EXPECT_EQ (readWav (folder / output).getNumChannels(), 2);
        else
            EXPECT_EQ (fileBytes (folder / output), kept);
    }
}

// A 1 kHz tone recorded at 48 kHz and rendered at 44.1 kHz is still a 1 kHz tone of the
// same length: the samples are converted, not relabelled.
TEST_F (RenderCommand, OtherRateResamplesKeepingPitchAndLength)
{
    const int frames = 48000;
    juce::AudioBuffer<float> tone (2, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            tone.setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0));
    writeWav (folder / "tone.wav", tone, 48000, 32);

    const auto result = run ({ "render", "tone.wav", "out.wav", "--rate", "44100", "--set", "Bypass=on", "--float" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_NE (result.out.find ("resampled from 48000 Hz to 44100 Hz"), std::string::npos) << result.out;

    double rate = 0;
    const auto out = readWav (folder / "out.wav", &rate);
    EXPECT_EQ (rate, 44100);
    EXPECT_EQ (out.getNumSamples(), 44100);

    // On both channels: rising zero crossings over the middle half second, away from the
    // filter's edges; the level over the whole file and over its last 5 ms (no gap at the end).
    const auto sineRmsDb = 20.0 * std::log10 (0.5 / std::sqrt (2.0));
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c);
        int rising = 0;
        for (int i = 11025; i < 11025 + 22050; ++i)
            rising += out.getSample (c, i - 1) < 0 && out.getSample (c, i) >= 0 ? 1 : 0;
        EXPECT_NEAR (rising, 500, 1);
        EXPECT_NEAR (measureLevels (out)[(size_t) c].rmsDb, sineRmsDb, 0.1);

        double squares = 0;
        const int tail = 44100 / 200;
        for (int i = out.getNumSamples() - tail; i < out.getNumSamples(); ++i)
            squares += (double) out.getSample (c, i) * out.getSample (c, i);
        EXPECT_NEAR (10.0 * std::log10 (squares / tail), sineRmsDb, 1.0);
    }
}

TEST_F (RenderCommand, DemoRendersSixSecondsOfStereo)
{
    struct Case { std::vector<std::string> extra; double rate; int bits; double seconds = 6; };
    const Case cases[] = {
        { {}, 48000, 24 },
        { { "--rate", "44100", "--float" }, 44100, 32 },
        { { "--demo", "noise" }, 48000, 24, 8 },
        { { "--demo", "drums", "--rate", "44100" }, 44100, 24, 7.2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        fs::remove (folder / "demo.wav");
        std::vector<std::string> arguments { "render", "demo.wav" };
        arguments.insert (arguments.end(), c.extra.begin(), c.extra.end());
        const auto result = run (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_EQ (result.err, "");
        EXPECT_NE (result.out.find ("demo signal"), std::string::npos) << result.out;

        double rate = 0;
        int bits = 0;
        const auto written = readWav (folder / "demo.wav", &rate, &bits);
        EXPECT_EQ (written.getNumChannels(), 2);
        EXPECT_EQ (written.getNumSamples(), (int) (c.seconds * c.rate));
        EXPECT_NE (result.out.find ("LUFS"), std::string::npos) << "loudness leads the levels: " << result.out;
        EXPECT_EQ (rate, c.rate);
        EXPECT_EQ (bits, c.bits);

        // Only the result is left: no temporary file beside it.
        auto expected = fixtures;
        expected.push_back ("demo.wav");
        std::sort (expected.begin(), expected.end());
        EXPECT_EQ (folder.fileNames(), expected);
    }
}

// The summary for scripts: loudness as numbers, words where there is no number.
TEST_F (RenderCommand, JsonSummaryCarriesLoudness)
{
    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    writeWav (folder / "silence.wav", silence, 48000, 24);
    const auto result = run ({ "render", "silence.wav", "out.wav", "--json", "--set", "mix=0.5" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    juce::var json;
    ASSERT_TRUE (juce::JSON::parse (juce::String (result.out), json).wasOk()) << result.out;
    EXPECT_EQ (json["input"]["file"].toString(), "silence.wav");
    EXPECT_EQ ((double) json["output"]["sampleRate"], 48000.0);
    EXPECT_EQ (json["input"]["levels"]["loudness"]["integratedLufs"].toString(), "-inf");
    EXPECT_EQ (json["input"]["levels"]["loudness"]["rangeLu"].toString(), "too short");
    EXPECT_EQ (json["input"]["levels"]["channels"][0]["peakDbfs"].toString(), "-inf");
    EXPECT_EQ (json["settings"][0]["id"].toString(), "mix");

    const auto demo = run ({ "render", "demo.wav", "--json" });
    ASSERT_EQ (demo.exitCode, 0) << demo.err;
    ASSERT_TRUE (juce::JSON::parse (juce::String (demo.out), json).wasOk()) << demo.out;
    EXPECT_EQ (json["input"]["demo"].toString(), "music");
    const auto& loudness = json["output"]["levels"]["loudness"];
    EXPECT_TRUE (loudness["integratedLufs"].isDouble()) << demo.out;
    EXPECT_LT ((double) loudness["integratedLufs"], -10.0);
    EXPECT_LT ((double) loudness["truePeakDbtp"], 0.0);
}

// Values are read as people type them, and of an option given twice only the last counts.
TEST_F (RenderCommand, OptionValuesAreReadAsTyped)
{
    struct Case { std::vector<std::string> options; const char* summaryPart; };
    const Case cases[] = {
        { { "--block", "010" }, "blocks of 10," },   // decimal, never octal
        { { "--block", " +64" }, "blocks of 64," },
        { { "--block", "0", "--block", "100" }, "blocks of 100," },
        { { "--block", "" }, "blocks of 512," },   // empty: as if not given
        { { "--rate", " 44100 " }, "process   44100 Hz" },
        { { "--rate", "0", "--rate", "4.41e4" }, "process   44100 Hz" },
        { { "--rate", "" }, "process   48000 Hz" },
        { { "--jobs", "", "--block", "64" }, "blocks of 64," },
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> arguments { "render", "in.wav", "out.wav", "--overwrite" };
        arguments.insert (arguments.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE (c.summaryPart);
        const auto result = run (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_NE (result.out.find (c.summaryPart), std::string::npos) << result.out;
    }
}

TEST_F (RenderCommand, MonoFileComesOutOnBothChannels)
{
    const auto result = run ({ "render", "mono.wav", "out.wav", "--set", "Bypass=on", "--float", "--block", "100" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    double rate = 0;
    const auto mono = readWav (folder / "mono.wav");
    const auto output = readWav (folder / "out.wav", &rate);
    EXPECT_EQ (rate, 44100);
    ASSERT_EQ (output.getNumChannels(), 2);
    for (int channel = 0; channel < 2; ++channel)
    {
        juce::AudioBuffer<float> one (1, output.getNumSamples());
        one.copyFrom (0, 0, output, channel, 0, output.getNumSamples());
        EXPECT_TRUE (buffersEqual (one, mono)) << "channel " << channel;
    }
}

TEST_F (RenderCommand, SavedStateCarriesSettingsIntoTheNextRender)
{
    ASSERT_EQ (run ({ "render", "in.wav", "a.wav", "--set", "gain=6", "--set", "type=Warps Fold", "--save-state", "a.state" }).exitCode, 0);
    const auto result = run ({ "render", "in.wav", "b.wav", "--state", "a.state", "--set", "mix=0.5", "--save-state", "b.state" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto values = parameterValuesInState (fileBytes (folder / "b.state"));
    ASSERT_TRUE (values.has_value());
    EXPECT_EQ (values->at ("gain"), "6.0");
    EXPECT_EQ (values->at ("type"), "3.0");
    EXPECT_EQ (values->at ("mix"), "0.5");
}

TEST_F (RenderCommand, InfoJsonIsValidAndComplete)
{
    const auto result = run ({ "info", "--json" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    juce::var json;
    ASSERT_TRUE (juce::JSON::parse (juce::String (result.out), json).wasOk()) << result.out;
    EXPECT_EQ (json["factory"]["vendor"].toString(), "Tormi Lab");
    EXPECT_EQ ((int) json["factory"]["flags"], 16);
    ASSERT_EQ (json["classes"].size(), 3);
    EXPECT_EQ (json["classes"][0]["cid"].toString(), "ABCDEF019182FAEB546F726D566F466C");
    EXPECT_EQ (json["classes"][2]["cidWords"][1].toString(), "0xC0DEF00D");
    ASSERT_EQ (json["parameters"].size(), 13);
    EXPECT_EQ (json["parameters"][12]["idHex"].toString(), "0x62797073");

    // Each parameter names the ID `render --set` takes, and that name reaches the parameter.
    std::vector<std::string> setNames;
    for (const auto& parameter : *json["parameters"].getArray())
        setNames.push_back (parameter["setName"].toString().toStdString());
    EXPECT_EQ (setNames, (std::vector<std::string> { "hp_res", "lp_res", "motion", "drive", "wide", "hp_freq", "lp_freq",
                                                     "time", "gain", "mix", "type", "resonator", "Bypass" }));
    // Each name, typed as a user types it, reaches the parameter it is listed for.
    for (size_t i = 0; i < setNames.size(); ++i)
    {
        const auto& listed = json["parameters"][(int) i];
        const auto typed = run ({ "param", "--plain", "--json", setNames[i] + "=" + listed["defaultText"].toString().toStdString() });
        ASSERT_EQ (typed.exitCode, 0) << typed.err;
        juce::var changes;
        ASSERT_TRUE (juce::JSON::parse (juce::String (typed.out), changes).wasOk()) << typed.out;
        EXPECT_EQ (changes["changes"][0]["title"].toString(), listed["title"].toString()) << setNames[i];
    }
    const auto text = run ({ "info" });
    EXPECT_NE (text.out.find ("LFO        resonator"), std::string::npos) << text.out;
    EXPECT_EQ (json["parameters"][8]["defaultText"].toString(), "0.00");
    EXPECT_EQ (json["buses"].size(), 2);

    const auto& trials = *json["busArrangements"]["trials"].getArray();
    ASSERT_FALSE (trials.isEmpty());
    for (const auto& trial : trials)
    {
        const bool stereo = trial["input"].toString() == "Stereo" && trial["output"].toString() == "Stereo";
        EXPECT_EQ ((bool) trial["accepted"], stereo) << trial["input"].toString() << " -> " << trial["output"].toString();
    }
    EXPECT_EQ (json["compatibility"]["json"].toString(), "[]");
}

// Every key of a JSON answer, at any depth.
void collectKeys (const juce::var& value, std::set<std::string>& keys)
{
    if (auto* object = value.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
        {
            keys.insert (property.name.toString().toStdString());
            collectKeys (property.value, keys);
        }
    }
    else if (auto* array = value.getArray())
    {
        for (const auto& element : *array)
            collectKeys (element, keys);
    }
}

// `key` stands in `text` as a word of its own ("id" is not found in "idHex").
bool namesWord (const std::string& text, const std::string& key)
{
    const auto identifierChar = [] (char c) { return std::isalnum ((unsigned char) c) != 0 || c == '_'; };
    for (auto at = text.find (key); at != std::string::npos; at = text.find (key, at + 1))
        if ((at == 0 || ! identifierChar (text[at - 1]))
            && (at + key.size() == text.size() || ! identifierChar (text[at + key.size()])))
            return true;
    return false;
}

// Scripts learn the JSON keys from the tool's help: every key an answer carries is listed
// there, under its own command.
TEST_F (RenderCommand, JsonKeysAreListedInTheHelp)
{
    const auto help = run ({ "--help" }).out;
    struct Case { const char* heading; std::vector<std::string> arguments; };
    const Case cases[] = {
        { "JSON of `info --json`", { "info", "--json" } },
        { "JSON of `render --json`", { "render", "in.wav", "out.wav", "--json", "--set", "mix=0.5", "--preset", "Bar Wah" } },
        { "JSON of `param --json`", { "param", "--json", "gain=0.5" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.heading);
        const auto start = help.find (c.heading);
        ASSERT_NE (start, std::string::npos) << help;
        const auto listed = help.substr (start, help.find ("JSON of", start + 1) - start);

        const auto result = run (c.arguments);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        juce::var json;
        ASSERT_TRUE (juce::JSON::parse (juce::String (result.out), json).wasOk()) << result.out;
        std::set<std::string> keys;
        collectKeys (json, keys);
        EXPECT_GT (keys.size(), 5u);
        for (const auto& key : keys)
            EXPECT_TRUE (namesWord (listed, key)) << key << " is not listed in\n" << listed;
    }
}

TEST_F (RenderCommand, ParamReportsControllerAndProcessorViews)
{
    const auto result = run ({ "param", "--json", "gain=0.5", "type=0.5", "Bypass=1" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    juce::var json;
    ASSERT_TRUE (juce::JSON::parse (juce::String (result.out), json).wasOk()) << result.out;
    const auto& changes = json["changes"];
    ASSERT_EQ (changes.size(), 3);
    // Numbers are JSON numbers, not numbers in quotes.
    EXPECT_TRUE (changes[0]["stateValue"].isInt() || changes[0]["stateValue"].isDouble()) << result.out;
    EXPECT_EQ ((double) changes[0]["stateValue"], 0.0);
    EXPECT_EQ (changes[0]["text"].toString(), "0.00");
    EXPECT_EQ (changes[1]["text"].toString(), "Warps Fold");
    EXPECT_TRUE (changes[2]["stateValue"].isInt()) << result.out;
    EXPECT_EQ ((int) changes[2]["stateValue"], 1);

    // Each column is named for what it holds: the controller's plain value of a JUCE
    // plug-in is the normalized one, so it is not called plain as if it were in units.
    const auto text = run ({ "param", "--plain", "hp_freq=120" });
    ASSERT_EQ (text.exitCode, 0) << text.err;
    EXPECT_EQ (text.out.find (" plain "), std::string::npos) << text.out;
    EXPECT_NE (text.out.find ("text \"120.0\" Hz"), std::string::npos) << text.out;
    std::smatch columns;
    ASSERT_TRUE (std::regex_search (text.out, columns, std::regex (R"(normalized (\S+) +read back \S+ +vst3-plain (\S+) )")))
        << text.out;
    EXPECT_EQ (columns[1].str(), columns[2].str()) << text.out;

    EXPECT_EQ (run ({ "param", "gain=2" }).exitCode, 2);
    const auto outside = run ({ "param", "--plain", "drive=7" });
    EXPECT_EQ (outside.exitCode, 2);
    EXPECT_EQ (outside.err, "vornelle-host: drive: 7 is outside 0..1\n");
}

TEST_F (RenderCommand, HelpDocumentsEveryCommand)
{
    struct Case { std::vector<std::string> arguments; std::vector<const char*> words; };
    const Case cases[] = {
        { { "--help" }, { "info", "param", "render", "--set", "--state", "--save-state", "--block", "--rate", "--float",
                          "Exit status" } },
        { { "info", "--help" }, { "--json", "--bundle" } },
        { { "param", "-h" }, { "--plain", "--json", "--bundle" } },
        { { "render", "--help" }, { "--set", "--state", "--save-state", "--block", "--rate", "--float", "--realtime",
                                    "--preset", "--out-dir", "--jobs", "--overwrite", "render OUTPUT.wav", "--demo",
                                    "--json" } },
        { { "--version" }, { "vornelle-host 0." } },
        { { "presets", "--help" }, { "--json", "--names", "--write-vst3", "--bundle" } },
        { { "render", "in.wav", "out.wav", "--help" }, { "--set" } },
        // Help is answered even beside a value render would refuse.
        { { "render", "--block", "lots", "--demo", "jazz", "--help" }, { "--block" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.front() + " " + c.arguments.back());
        const auto result = run (c.arguments);
        EXPECT_EQ (result.exitCode, 0) << result.err;
        EXPECT_EQ (result.err, "");
        for (const auto* word : c.words)
            EXPECT_NE (result.out.find (word), std::string::npos) << word;
        // Which options exclude each other the refusal says; the help lists what each takes.
        EXPECT_EQ (result.out.find ("Excludes"), std::string::npos) << result.out;
    }
    EXPECT_EQ (folder.fileNames(), fixtures) << "asking for help renders nothing";
}
} // namespace
} // namespace vhost::test
