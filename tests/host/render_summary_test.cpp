// What `render` tells the user while and after it works on real-length material: progress
// for the whole job (a bar on a terminal, plain lines in a pipe when asked), a speed that
// is the pace the user waited at, and a summary that compares like with like.
#include "host_test_support.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include <chrono>
#include <cmath>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace vhost::test
{
namespace
{
namespace fs = std::filesystem;

struct TerminalRun
{
    int exitCode = -1;
    std::string screen;   // stdout and stderr, as the terminal got them
};

// Runs vornelle-host on a pseudo-terminal, as a user at a shell would, and reads all it
// writes until it exits.
TerminalRun runOnTerminal (const std::vector<std::string>& arguments, const fs::path& workingFolder)
{
    const ToolInvocation tool (arguments);

    winsize size {};
    size.ws_col = 100;
    size.ws_row = 30;
    int terminal = -1;
    const auto child = forkpty (&terminal, nullptr, nullptr, &size);
    if (child == 0)
    {
        if (chdir (workingFolder.c_str()) == 0)
            execve (tool.path(), tool.argv(), tool.envp());
        _exit (127);
    }
    TerminalRun run;
    if (child < 0)
        return run;
    char buffer[4096];
    for (ssize_t got; (got = read (terminal, buffer, sizeof (buffer))) > 0;)
        run.screen.append (buffer, (size_t) got);
    close (terminal);
    // The terminal ends each line with "\r\n"; the program wrote "\n".
    for (size_t at; (at = run.screen.find ("\r\n")) != std::string::npos;)
        run.screen.erase (at, 1);
    int status = 0;
    waitpid (child, &status, 0);
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return run;
}

// Every "NN%" the bar showed, in order.
std::vector<int> barPercentages (const std::string& screen)
{
    std::vector<int> seen;
    const std::regex percent (R"(\] +(\d+)%)");
    for (std::sregex_iterator it (screen.begin(), screen.end(), percent), end; it != end; ++it)
        seen.push_back (std::stoi ((*it)[1]));
    return seen;
}

bool hasControlCharacters (const std::string& text)
{
    return std::any_of (text.begin(), text.end(), [] (char c) { return c == '\r' || c == '\033'; });
}

// A number from the summary: the first match of `pattern`'s group.
double numberIn (const std::string& text, const std::string& pattern)
{
    std::smatch match;
    if (! std::regex_search (text, match, std::regex (pattern)))
        return NAN;
    return std::stod (match[1]);
}

class RenderProgress : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Long enough that the job has a beginning, a middle and an end to show: a minute
        // at 44.1 kHz, resampled on the way, through a sound that works the chain.
        writeWav (folder / "long.wav", distinctStereo (60 * 44100), 44100, 24);
        writeWav (folder / "short.wav", distinctStereo (44100), 44100, 24);
    }

    ToolRun run (const std::vector<std::string>& arguments) { return runTool (arguments, folder.path); }

    const std::vector<std::string> longRender { "render", "long.wav", "out.wav", "--rate", "48000", "--preset", "Sweeping Band" };
    ScratchFolder folder;
};

TEST_F (RenderProgress, BarOnATerminalRunsFromStartToEnd)
{
    const auto result = runOnTerminal (longRender, folder.path);
    ASSERT_EQ (result.exitCode, 0) << result.screen;

    const auto seen = barPercentages (result.screen);
    ASSERT_FALSE (seen.empty()) << result.screen;
    EXPECT_LT (seen.front(), 10) << "the bar starts late";
    EXPECT_EQ (seen.back(), 100);
    EXPECT_TRUE (std::is_sorted (seen.begin(), seen.end()));
    EXPECT_GE (std::set<int> (seen.begin(), seen.end()).size(), 50u) << "the bar jumps";

    // The bar is taken away before the summary, which reads as it does in a pipe.
    const auto summary = result.screen.find ("plug-in   ");
    ASSERT_NE (summary, std::string::npos);
    EXPECT_FALSE (hasControlCharacters (result.screen.substr (summary)));
    EXPECT_NE (result.screen.rfind ("\r\033[K", summary), std::string::npos);
}

TEST_F (RenderProgress, ProgressShowsWhereTheUserAsksAndNeverAsControlCharactersInAPipe)
{
    fs::create_directory (folder / "batch");
    struct Case { std::vector<std::string> extra; bool lines; const char* linePart; };
    const Case cases[] = {
        { {}, false, "" },
        { { "--progress" }, true, "progress 100%" },
        { { "--quiet" }, false, "" },
        { { "--quiet", "--progress" }, false, "" },
    };
    for (const bool batch : { false, true })
        for (const auto& c : cases)
        {
            auto arguments = batch ? std::vector<std::string> { "render", "long.wav", "short.wav", "--out-dir", "batch",
                                                                "--jobs", "2", "--overwrite" }
                                   : std::vector<std::string> { "render", "short.wav", "out.wav", "--overwrite" };
            arguments.insert (arguments.end(), c.extra.begin(), c.extra.end());
            SCOPED_TRACE ((batch ? "batch " : "one file ") + std::to_string (c.extra.size()) + " options");
            const auto result = run (arguments);
            ASSERT_EQ (result.exitCode, 0) << result.err;
            EXPECT_FALSE (hasControlCharacters (result.err + result.out));
            // A batch ends with its pace, as one render does.
            if (batch)
                EXPECT_NE (result.out.find ("2 of 2 files rendered; 61.00 s of audio in "), std::string::npos) << result.out;
            if (! c.lines)
            {
                EXPECT_EQ (result.err, "");
                continue;
            }
            EXPECT_NE (result.err.find (c.linePart), std::string::npos) << result.err;
            // A line a tenth of the way at most, each starting the same way.
            const auto lines = std::count (result.err.begin(), result.err.end(), '\n');
            EXPECT_GE (lines, 1);
            EXPECT_LE (lines, 10) << result.err;
            std::istringstream each (result.err);
            for (std::string line; std::getline (each, line);)
                EXPECT_EQ (line.rfind ("progress ", 0), 0u) << line;
            if (batch)
                EXPECT_NE (result.err.find ("of all files"), std::string::npos) << result.err;
        }

    // On a terminal, --quiet takes the bar away and leaves the summary.
    const auto quiet = runOnTerminal ({ "render", "short.wav", "out.wav", "--overwrite", "--quiet" }, folder.path);
    ASSERT_EQ (quiet.exitCode, 0) << quiet.screen;
    EXPECT_FALSE (hasControlCharacters (quiet.screen)) << quiet.screen;
    EXPECT_NE (quiet.screen.find ("plug-in   "), std::string::npos);
}

// The speed the summary reports is the pace of the whole command, as a stopwatch
// around it measures: reading, resampling, measuring and writing included.
TEST_F (RenderProgress, SpeedIsThePaceOfTheWholeCommand)
{
    for (const bool json : { false, true })
    {
        SCOPED_TRACE (json ? "json" : "text");
        auto arguments = longRender;
        arguments.push_back ("--overwrite");
        if (json)
            arguments.push_back ("--json");
        const auto started = std::chrono::steady_clock::now();
        const auto result = run (arguments);
        const auto waited = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
        ASSERT_EQ (result.exitCode, 0) << result.err;

        const auto elapsed = json ? numberIn (result.out, R"("elapsedSeconds": ([0-9.e+-]+))")
                                  : numberIn (result.out, R"(time +([0-9.]+) s, )");
        const auto processing = json ? numberIn (result.out, R"("processSeconds": ([0-9.e+-]+))")
                                     : numberIn (result.out, R"(processing alone: ([0-9.]+) s)");
        // Never more than the stopwatch saw (the kernel counts the start in 10 ms ticks,
        // the text in milliseconds); at most a tenth less, beside what comes after the
        // reading: the summary, the exit, and the test's wait for both, which a busy
        // machine may stretch.
        EXPECT_LE (elapsed, waited + 0.02) << result.out;
        EXPECT_GE (elapsed, 0.9 * waited - 0.25) << result.out;
        EXPECT_LT (processing, elapsed) << result.out;
        if (! json)
        {
            const auto speed = numberIn (result.out, R"(time +[0-9.]+ s, ([0-9.]+)x real time)");
            EXPECT_NEAR (speed, 60.0 / elapsed, 0.05 + 0.0005 * 60.0 / elapsed / elapsed) << result.out;
        }
    }
}

// Stopped halfway (Ctrl-C), a render leaves nothing behind: not its result, and not the
// hidden file it was writing, which the user would never see to delete.
TEST_F (RenderProgress, InterruptedRenderLeavesNoFileBehind)
{
    // One frame a block keeps the render busy for seconds, time enough to interrupt it.
    const ToolInvocation tool ({ "render", "long.wav", "out.wav", "--block", "1", "--quiet" });
    const auto before = folder.fileNames();

    const auto child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        const auto quiet = open ("/dev/null", O_WRONLY);
        dup2 (quiet, STDOUT_FILENO);
        dup2 (quiet, STDERR_FILENO);
        if (chdir (folder.path.c_str()) == 0)
            execve (tool.path(), tool.argv(), tool.envp());
        _exit (127);
    }
    // Interrupted once it has begun to write.
    const auto writing = [&] { return folder.fileNames().size() > before.size(); };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (120);
    while (! writing() && std::chrono::steady_clock::now() < deadline && waitpid (child, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_TRUE (writing()) << "the render never began to write";
    kill (child, SIGINT);
    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);

    EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGINT) << "status " << status;
    EXPECT_EQ (folder.fileNames(), before);
}

class RenderSummary : public RenderProgress
{
};

// Rows of the summary's loudness table: "  in   -17.0 LUFS ..." as its three cells.
std::string loudnessRow (const std::string& summary, const std::string& side)
{
    std::smatch match;
    std::regex_search (summary, match, std::regex ("\\n  " + side + " +([^\\n]*)\\n"));
    return match.empty() ? "(no row)" : match[1].str();
}

// A mono input is heard on both channels, and measured so: when nothing changes it, in
// and out read the same.
TEST_F (RenderSummary, UnchangedMonoReadsTheSameInAndOut)
{
    juce::AudioBuffer<float> mono (1, 4 * 44100);
    mono.copyFrom (0, 0, distinctStereo (mono.getNumSamples()), 1, 0, mono.getNumSamples());
    writeWav (folder / "mono.wav", mono, 44100, 32);
    for (const auto* bypass : { "off", "on" })
    {
        SCOPED_TRACE (bypass);
        const auto result = run ({ "render", "mono.wav", "out.wav", "--overwrite", "--float", "--set",
                                   std::string ("Bypass=") + bypass });
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_EQ (loudnessRow (result.out, "in"), loudnessRow (result.out, "out")) << result.out;
        EXPECT_NE (loudnessRow (result.out, "in").find ("LUFS"), std::string::npos) << result.out;
    }
}

// After a state or preset file the summary says what was heard: every parameter's value.
TEST_F (RenderSummary, SettingsFromAStateOrPresetFileAreListed)
{
    ASSERT_EQ (run ({ "render", "short.wav", "first.wav", "--set", "hp_freq=120", "--save-state", "saved.state" }).exitCode, 0);
    fs::copy_file (fs::path (VORNELLE_VST3_PRESETS) / "Bar Wah.vstpreset", folder / "wah.vstpreset");

    struct Case { std::vector<std::string> extra; const char* heading; const char* row; };
    const Case cases[] = {
        { { "--state", "saved.state" }, "settings  (as loaded)\n", "  HP FREQ    = 120.0 Hz " },
        { { "--preset", "wah.vstpreset" }, "settings  (as loaded)\n", "  TYPE       = VCF Clip " },
        { { "--state", "saved.state", "--set", "lp_freq=5000" }, "settings  (as loaded, then --set)\n", "  LP FREQ    = 5000.0 Hz " },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.extra[1]);
        auto arguments = std::vector<std::string> { "render", "short.wav", "out.wav", "--overwrite" };
        arguments.insert (arguments.end(), c.extra.begin(), c.extra.end());
        const auto text = run (arguments);
        ASSERT_EQ (text.exitCode, 0) << text.err;
        const auto heading = text.out.find (c.heading);
        ASSERT_NE (heading, std::string::npos) << text.out;
        EXPECT_NE (text.out.find (c.row, heading), std::string::npos) << text.out;
        // Every parameter, Bypass last, each on its own row.
        const auto listed = text.out.substr (heading, text.out.find ("loudness ", heading) - heading);
        EXPECT_EQ (std::count (listed.begin(), listed.end(), '\n'), 1 + 13) << listed;
        EXPECT_EQ (listed.rfind ("\n  Bypass "), listed.rfind ('\n', listed.size() - 2)) << listed;

        arguments.push_back ("--json");
        const auto json = run (arguments);
        ASSERT_EQ (json.exitCode, 0) << json.err;
        EXPECT_NE (json.out.find ("\"values\": ["), std::string::npos) << json.out;
    }
    const auto plain = run ({ "render", "short.wav", "out.wav", "--overwrite", "--json" });
    EXPECT_NE (plain.out.find ("\"values\": null"), std::string::npos) << plain.out;
}

// What the input is, in the words that fit it: an Ogg Vorbis file is lossy, whatever
// depth its decoder reports.
TEST_F (RenderSummary, LossyInputIsNotGivenABitDepth)
{
    {
        auto stream = std::make_unique<juce::FileOutputStream> (juce::File ((folder / "song.ogg").string()));
        ASSERT_TRUE (stream->openedOk());
        juce::OggVorbisAudioFormat ogg;
        std::unique_ptr<juce::AudioFormatWriter> writer (ogg.createWriterFor (stream.get(), 44100, 2, 16, {}, 5));
        ASSERT_NE (writer, nullptr);
        stream.release();
        const auto samples = distinctStereo (44100);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
    }
    const auto result = run ({ "render", "song.ogg", "out.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_NE (result.out.find ("song.ogg (Ogg-Vorbis file, lossy, 2 ch, 44100 Hz)"), std::string::npos) << result.out;
    EXPECT_EQ (result.out.find ("-bit float, 2 ch, 44100"), std::string::npos) << result.out;
}

// Output that cannot be written is the user's to fix: the folder, the system's reason,
// exit status 2, before the render.
TEST_F (RenderSummary, UnwritableOutputFolderIsNamedWithItsReason)
{
    if (! kernelFolderRefusesFiles())
        GTEST_SKIP() << "/sys is not the kernel's own folder here";
    const auto files = folder.fileNames();
    // The state file's folder too, before OUTPUT is written: no half of the result stays.
    for (const auto& arguments : { std::vector<std::string> { "render", "short.wav", "/sys/out.wav" },
                                   std::vector<std::string> { "render", "short.wav", "out.wav", "--save-state", "/sys/s.state" } })
    {
        SCOPED_TRACE (arguments.back());
        const auto result = run (arguments);
        EXPECT_EQ (result.exitCode, 2);
        EXPECT_EQ (result.err.rfind ("vornelle-host: cannot write into the folder /sys: ", 0), 0u) << result.err;
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ (folder.fileNames(), files);
    }
}
} // namespace
} // namespace vhost::test
