// Shared pieces of the host tests.
#include "host_test_support.h"

#include <sys/vfs.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

// Gives the host tests their shared tools: build-time paths, one plug-in module per suite, scratch
// folders, WAV fixtures and a runner for the command-line tool. ModuleTest opens the module into a
// static pointer before a suite's first test and drops it after the last, and the tests make their
// instances from it. runTool has a ToolInvocation lay out the argument and environment arrays,
// spawns the tool with its output going to two files, waits for it, and reads the files back into
// a ToolRun.
extern char** environ;

namespace vhost::test
{
namespace fs = std::filesystem;

// Normalized by text alone, so "a/../b" becomes "b" without a look at the disk; symbolic links are
// not resolved.
std::string bundlePath() { return fs::path (VORNELLE_TEST_BUNDLE).lexically_normal().string(); }
std::string toolPath() { return VORNELLE_HOST_TOOL; }
std::vector<FactorySound> factorySounds() { return readFactorySounds (VORNELLE_FACTORY_SOUNDS); }

// One pointer serves the suites derived from ModuleTest. It is null outside a suite's set-up and
// tear-down, so module() and newInstance() may only be called from within a suite.
std::unique_ptr<Vst3Module> ModuleTest::loaded;

void ModuleTest::SetUpTestSuite() { loaded = Vst3Module::open (bundlePath()); }
void ModuleTest::TearDownTestSuite() { loaded.reset(); }
Vst3Module& ModuleTest::module() { return *loaded; }
std::unique_ptr<PluginInstance> ModuleTest::newInstance() { return std::make_unique<PluginInstance> (*loaded); }

namespace
{
fs::path freshFolder()
{
    std::random_device seed;
    for (;;)
    {
        auto candidate = fs::temp_directory_path() / ("vornelle-host-test-" + std::to_string (seed()));
        // Creating the folder is also the test for a free name: the call returns false if the
        // folder exists, and another number is drawn. Other errors throw, so the loop cannot spin
        // on them.
        if (fs::create_directory (candidate))
            return candidate;
    }
}

std::string slurp (const fs::path& file)
{
    // A file that cannot be opened yields an empty string, not an error.
    std::ifstream in (file, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}
} // namespace

ScratchFolder::ScratchFolder() : path (freshFolder()) {}

ScratchFolder::~ScratchFolder()
{
    // The overload with an error code does not throw on a failed removal; an exception leaving a
    // destructor would end the test program.
    std::error_code ignored;
    fs::remove_all (path, ignored);
}

std::vector<std::string> ScratchFolder::fileNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator (path))
        names.push_back (entry.path().filename().string());
    // Directory iteration has no fixed order, so only a sorted list can be compared with an
    // expected one.
    std::sort (names.begin(), names.end());
    return names;
}

juce::AudioBuffer<float> distinctStereo (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        // Climbs from -0.5 to just under 0.5, then wraps after 997 samples. As 997 is prime,
        // blocks of 64 start at different points: sample 64 is -0.5 + 64/997, about -0.436.
        buffer.setSample (0, i, -0.5f + (float) (i % 997) / 997.0f);
        buffer.setSample (1, i, 0.25f * (float) std::sin (0.05 * i));
    }
    return buffer;
}

void writeWav (const fs::path& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bits)
{
    auto stream = std::make_unique<juce::FileOutputStream> (juce::File (file.string()));
    // The ASSERT macros return from this function only, so the calling test goes on after a
    // failure here.
    ASSERT_TRUE (stream->openedOk());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    // A writer that was created owns the stream and deletes it; until then the unique_ptr had to.
    // Without the release it would be deleted twice.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

juce::AudioBuffer<float> readWav (const fs::path& file, double* sampleRate, int* bits)
{
    juce::WavAudioFormat wav;
    // The final argument makes createReaderFor delete the stream if it finds no WAV, so the bare
    // new has an owner either way. The caller then gets an empty buffer, with sampleRate and bits
    // untouched.
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::FileInputStream (juce::File (file.string())), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> samples ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&samples, 0, (int) reader->lengthInSamples, 0, true, true);
    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;
    if (bits != nullptr)
        *bits = (int) reader->bitsPerSample;
    return samples;
}

std::vector<char> fileBytes (const fs::path& file)
{
    const auto text = slurp (file);
    return { text.begin(), text.end() };
}

bool kernelFolderRefusesFiles()
{
    constexpr long sysfsMagic = 0x62656572;
    struct statfs fileSystem {};
    return statfs ("/sys", &fileSystem) == 0 && (long) fileSystem.f_type == sysfsMagic;
}

namespace
{
std::vector<std::string> toolEnvironment()
{
    // Loading, rendering through and unloading the module are leak-checked in this
    // process. At the tool's exit, with the module's threads still winding down,
    // LeakSanitizer's own tracer can crash and fail a run that did nothing wrong, so the
    // tool goes without the leak check (later options win; without ASan it is ignored).
    std::vector<std::string> environment;
    std::string sanitizerOptions = "ASAN_OPTIONS=";
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string variable (*entry);
        // Matches at position 0 only. An existing "ASAN_OPTIONS=verbosity=1" ends up as
        // "ASAN_OPTIONS=verbosity=1:detect_leaks=0"; without one, the bare prefix gets the option.
        if (variable.rfind (sanitizerOptions, 0) == 0)
            sanitizerOptions = variable + ":";
        else
            environment.push_back (variable);
    }
    environment.push_back (sanitizerOptions + "detect_leaks=0");
    return environment;
}

std::vector<char*> pointersTo (std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back (s.data());
    // posix_spawn finds the end of each array by this null. The other pointers hold only while the
    // strings are neither changed nor moved.
    pointers.push_back (nullptr);
    return pointers;
}
} // namespace

ToolInvocation::ToolInvocation (const std::vector<std::string>& arguments)
    : argumentStrings { toolPath() }, environmentStrings (toolEnvironment())
{
    // The strings must be complete before pointers are taken: growing the vector can move them,
    // and short strings keep their characters inside the object.
    argumentStrings.insert (argumentStrings.end(), arguments.begin(), arguments.end());
    argumentPointers = pointersTo (argumentStrings);
    environmentPointers = pointersTo (environmentStrings);
}

ToolRun runTool (const std::vector<std::string>& arguments, const fs::path& workingFolder)
{
    const auto outFile = workingFolder / ".tool-stdout";
    const auto errFile = workingFolder / ".tool-stderr";

    // Relative paths in the arguments are relative to the folder the child starts in.
    const ToolInvocation tool (arguments);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Files rather than pipes: a full pipe would block the child while this process sits in
    // waitpid.
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Actions run in the order added, so the output files are opened before the folder changes.
    // The program itself is started after the change, so a relative tool path would be looked up
    // in workingFolder.
    posix_spawn_file_actions_addchdir_np (&actions, workingFolder.c_str());

    ToolRun run;
    pid_t child = 0;
    // If the spawn fails, exitCode keeps its -1.
    if (posix_spawn (&child, tool.path(), &actions, nullptr, tool.argv(), tool.envp()) == 0)
    {
        int status = 0;
        waitpid (child, &status, 0);
        // A child killed by a signal reports 128 plus its number, as shells do: SIGSEGV, 11, gives
        // 139.
        run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    }
    posix_spawn_file_actions_destroy (&actions);

    run.out = slurp (outFile);
    run.err = slurp (errFile);
    // Removed so that a listing of the working folder shows what the tool left there, not these
    // captures.
    fs::remove (outFile);
    fs::remove (errFile);
    return run;
}

::testing::AssertionResult buffersEqual (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return ::testing::AssertionFailure() << "shapes differ: " << a.getNumChannels() << "x" << a.getNumSamples()
                                             << " vs " << b.getNumChannels() << "x" << b.getNumSamples();
    // Compares bits, not values: 0.0 and -0.0 differ, while NaNs with the same bits match. The ==
    // operator would decide both the other way.
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::memcmp (a.getReadPointer (c) + i, b.getReadPointer (c) + i, sizeof (float)) != 0)
                return ::testing::AssertionFailure() << "channel " << c << " sample " << i << ": "
                                                     << a.getSample (c, i) << " vs " << b.getSample (c, i);
    return ::testing::AssertionSuccess();
}
} // namespace vhost::test
