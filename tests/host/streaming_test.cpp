// The pieces a streamed render is made of: each must give, piece by piece, exactly what
// it gives for the whole signal at once, and a replaced file keeps what it was.
#include "host_test_support.h"

#include "audio_io.h"
#include "host_error.h"
#include "loudness.h"
#include "output_file.h"
#include "resample.h"
#include "signal_levels.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace vhost::test
{
namespace
{
namespace fs = std::filesystem;

juce::AudioBuffer<float> noise (int channels, int frames)
{
    juce::Random random (1234);
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
    return buffer;
}

// The input handed over `piece` frames at a time, output taken `room` frames at a time.
juce::AudioBuffer<float> resampleInPieces (const juce::AudioBuffer<float>& input, double from, double to, int piece,
                                           int room)
{
    StreamingResampler resampler (input.getNumChannels(), from, to, input.getNumSamples());
    juce::AudioBuffer<float> output (input.getNumChannels(), (int) resampler.outputFrames());
    const auto last = input.getNumChannels() - 1;
    int made = 0;
    // Up to `room` frames at the end of what is made so far; returns how many came.
    juce::AudioBuffer<float> full (2, 1);   // where nothing more may land
    const auto take = [&] (const float* const* in, int count, bool finishing)
    {
        auto& into = made < output.getNumSamples() ? output : full;
        const auto at = made < output.getNumSamples() ? made : 0;
        float* out[2] = { into.getWritePointer (0, at), into.getWritePointer (last, at) };
        const auto roomLeft = std::min (room, output.getNumSamples() - made);
        const auto got = finishing ? resampler.finish (out, roomLeft) : resampler.convert (in, count, out, roomLeft);
        made += got;
        return got;
    };
    for (int start = 0; start < input.getNumSamples(); start += piece)
    {
        const float* in[2] = { input.getReadPointer (0, start), input.getReadPointer (last, start) };
        take (in, std::min (piece, input.getNumSamples() - start), false);
        // What did not fit is collected before more goes in, as a render does.
        while (made < output.getNumSamples() && take (in, 0, false) > 0)
            continue;
    }
    while (take (nullptr, 0, true) > 0)
        continue;
    EXPECT_EQ (made, output.getNumSamples());
    return output;
}

TEST (Streaming, ResampledPiecesJoinIntoTheWholeConversion)
{
    struct Case { double from, to; int frames, piece, room; };
    const Case cases[] = {
        { 44100, 48000, 30011, 16384, 16384 },
        { 48000, 44100, 30011, 1, 7 },
        { 96000, 44100, 20000, 333, 100000 },
        // Far down, where a whole conversion leaves the last input frame unheard: the
        // pieces must leave out the same one.
        { 96000, 8000, 4001, 64, 3 },
        { 96000, 11025, 1234, 500, 64 },
        { 8000, 96000, 5003, 4096, 50 },
        { 44100, 300000, 3000, 17, 100000 },
        { 48000, 44100, 1, 1, 1 },
    };
    for (const int channels : { 1, 2 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::to_string (channels) + " ch, " + std::to_string ((int) c.from) + " -> "
                          + std::to_string ((int) c.to) + ", " + std::to_string (c.frames) + " frames, pieces of "
                          + std::to_string (c.piece) + ", room " + std::to_string (c.room));
            const auto input = noise (channels, c.frames);
            EXPECT_TRUE (buffersEqual (resampleInPieces (input, c.from, c.to, c.piece, c.room), resample (input, c.from, c.to)));
        }
}

TEST (Streaming, MetersInPiecesReadAsTheWholeSignal)
{
    const auto signal = noise (2, 4 * 48000 + 123);
    const auto whole = measureLoudness (signal, 48000);
    const auto wholeLevels = measureLevels (signal);
    for (const int piece : { 1, 480, 48001, signal.getNumSamples() })
    {
        SCOPED_TRACE (piece);
        LoudnessMeter loudness (2, 48000);
        LevelMeter levels (2);
        for (int start = 0; start < signal.getNumSamples(); start += piece)
        {
            const float* at[] = { signal.getReadPointer (0, start), signal.getReadPointer (1, start) };
            const auto count = std::min (piece, signal.getNumSamples() - start);
            loudness.add (at, count);
            levels.add (at, count);
        }
        const auto pieces = loudness.result();
        EXPECT_EQ (pieces.integratedLufs, whole.integratedLufs);
        EXPECT_EQ (pieces.rangeLu, whole.rangeLu);
        EXPECT_EQ (pieces.truePeakDbtp, whole.truePeakDbtp);
        const auto pieceLevels = levels.result();
        for (size_t c = 0; c < 2; ++c)
        {
            EXPECT_EQ (pieceLevels[c].peakDb, wholeLevels[c].peakDb);
            EXPECT_EQ (pieceLevels[c].rmsDb, wholeLevels[c].rmsDb);
        }
    }
}

std::string contents (const fs::path& file)
{
    std::ifstream in (file, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

void writeThrough (const fs::path& path, const std::string& text, ExistingFile existing)
{
    writeFileAtomically (path.string(), std::vector<char> (text.begin(), text.end()), existing);
}

// Replacing a file changes what it holds, not what it is: its permissions, owner and
// group, and a link the user named stays a link.
TEST (Streaming, ReplacedFilesKeepTheirIdentity)
{
    ScratchFolder folder;
    const auto file = folder / "private.wav";
    std::ofstream (file) << "old";
    // A mode no umask gives a new file.
    ASSERT_EQ (chmod (file.c_str(), 0751), 0);
    // Another owner can be kept only by root; anyone may keep their own group.
    const bool root = geteuid() == 0;
    if (root)
        ASSERT_EQ (chown (file.c_str(), 4321, 4321), 0);

    writeThrough (file, "new", ExistingFile::replace);
    struct stat after {};
    ASSERT_EQ (stat (file.c_str(), &after), 0);
    EXPECT_EQ (after.st_mode & 07777, 0751u);
    if (root)
    {
        EXPECT_EQ (after.st_uid, 4321u);
        EXPECT_EQ (after.st_gid, 4321u);
    }
    EXPECT_EQ (contents (file), "new");

    // A link is followed: the file it points to gets the result, the link stays.
    fs::create_directory (folder / "takes");
    const auto target = folder / "takes" / "mix.wav";
    std::ofstream (target) << "old";
    fs::create_symlink ("takes/mix.wav", folder / "latest.wav");
    writeThrough (folder / "latest.wav", "new", ExistingFile::replace);
    EXPECT_TRUE (fs::is_symlink (folder / "latest.wav"));
    EXPECT_EQ (contents (target), "new");
    const auto everything = [&]
    {
        auto names = folder.fileNames();
        for (const auto& entry : fs::directory_iterator (folder / "takes"))
            names.push_back ("takes/" + entry.path().filename().string());
        return names;
    };
    const std::vector<std::string> expected { "latest.wav", "private.wav", "takes", "takes/mix.wav" };
    EXPECT_EQ (everything(), expected);

    // A link to nothing has no file to replace, and an existing file is kept unless asked.
    fs::create_symlink ("takes/gone.wav", folder / "dangling.wav");
    EXPECT_THROW (writeThrough (folder / "dangling.wav", "new", ExistingFile::replace), UsageError);
    EXPECT_FALSE (fs::exists (folder / "takes" / "gone.wav"));
    EXPECT_THROW (writeThrough (target, "newer", ExistingFile::keep), UsageError);
    EXPECT_EQ (contents (target), "new");
    auto withLink = expected;
    withLink.insert (withLink.begin(), "dangling.wav");
    EXPECT_EQ (everything(), withLink) << "a refusal left a file behind";
}

// A folder nobody may write into (not even root: the kernel's own) is named with the
// system's reason, as a mistake of the user's, before anything is made.
TEST (Streaming, UnwritableFolderIsRefusedWithTheReason)
{
    if (! kernelFolderRefusesFiles())
        GTEST_SKIP() << "/sys is not the kernel's own folder here";
    try
    {
        OutputFile output ("/sys/vornelle-test.wav", ExistingFile::keep);
        FAIL() << "a file was made in /sys";
    }
    catch (const UsageError& e)
    {
        const std::string message = e.what();
        EXPECT_EQ (message.rfind ("cannot write into the folder /sys: ", 0), 0u) << message;
        EXPECT_GT (message.size(), std::string ("cannot write into the folder /sys: ").size()) << message;
    }
}
} // namespace
} // namespace vhost::test
