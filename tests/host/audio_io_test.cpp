// Input files in every format the tool promises, and outputs that appear all at once.
#include "host_test_support.h"

#include "audio_io.h"
#include "host_error.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>

namespace vhost::test
{
namespace
{
TEST (AudioFiles, ReadsEachBasicFormat)
{
    struct Case { const char* extension; bool lossless; };
    const Case cases[] = { { ".wav", true }, { ".aiff", true }, { ".flac", true }, { ".ogg", false } };

    ScratchFolder folder;
    const auto original = distinctStereo (4410);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.extension);
        const auto file = folder / (std::string ("input") + c.extension);
        auto* format = formats.findFormatForFileExtension (c.extension);
        ASSERT_NE (format, nullptr);
        {
            auto stream = std::make_unique<juce::FileOutputStream> (juce::File (file.string()));
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format->createWriterFor (stream.get(), 44100, 2, c.lossless ? 24 : 16, {}, c.lossless ? 0 : 5));
            ASSERT_NE (writer, nullptr);
            stream.release();
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (original, 0, original.getNumSamples()));
        }

        const auto read = readAudioFile (file.string());
        EXPECT_EQ (read.sampleRate, 44100);
        ASSERT_EQ (read.samples.getNumChannels(), 2);
        ASSERT_EQ (read.samples.getNumSamples(), original.getNumSamples());
        if (! c.lossless)
            continue;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < original.getNumSamples(); ++i)
                ASSERT_NEAR (read.samples.getSample (ch, i), original.getSample (ch, i), 1.0e-6) << ch << ":" << i;
    }
}

TEST (AudioFiles, WavOutputReplacesTheTargetOnlyWhenWritten)
{
    ScratchFolder folder;
    const auto target = folder / "out.wav";
    const auto samples = distinctStereo (1000);

    writeWavFile (target.string(), samples, 48000, true, ExistingFile::keep);
    EXPECT_EQ (folder.fileNames(), std::vector<std::string> { "out.wav" });
    EXPECT_TRUE (buffersEqual (readWav (target), samples));

    // A second write over an existing file: refused unless replacing was asked for; then
    // same name, new content, no leftovers either way.
    const auto quieter = [&]
    {
        auto copy = samples;
        copy.applyGain (0.5f);
        return copy;
    }();
    EXPECT_THROW (writeWavFile (target.string(), quieter, 48000, true, ExistingFile::keep), UsageError);
    EXPECT_EQ (folder.fileNames(), std::vector<std::string> { "out.wav" });
    EXPECT_TRUE (buffersEqual (readWav (target), samples));

    writeWavFile (target.string(), quieter, 48000, true, ExistingFile::replace);
    EXPECT_EQ (folder.fileNames(), std::vector<std::string> { "out.wav" });
    EXPECT_TRUE (buffersEqual (readWav (target), quieter));

    EXPECT_THROW (writeWavFile ((folder / "no" / "such" / "out.wav").string(), samples, 48000, false, ExistingFile::keep),
                  UsageError);
}

TEST (AudioFiles, TwentyFourBitIsTheDefaultDepth)
{
    ScratchFolder folder;
    writeWavFile ((folder / "out.wav").string(), distinctStereo (10), 48000, false, ExistingFile::keep);
    int bits = 0;
    readWav (folder / "out.wav", nullptr, &bits);
    EXPECT_EQ (bits, 24);
}
// A damaged or hostile header may claim any length; the reader sizes its buffer before
// it reads a sample, so such a file is refused in one line instead.
namespace lying
{
std::vector<char> encoded (const char* extension, bool lossless)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto original = distinctStereo (4410);
    juce::MemoryBlock block;
    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (block, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (formats.findFormatForFileExtension (extension)->createWriterFor (
            stream.get(), 44100, 2, 16, {}, lossless ? 0 : 5));
        stream.release();
        writer->writeFromAudioSampleBuffer (original, 0, original.getNumSamples());
    }
    const auto* data = static_cast<const char*> (block.getData());
    return { data, data + block.getSize() };
}

size_t find (const std::vector<char>& bytes, const std::string& what, bool last = false)
{
    const auto at = last ? std::find_end (bytes.begin(), bytes.end(), what.begin(), what.end())
                         : std::search (bytes.begin(), bytes.end(), what.begin(), what.end());
    EXPECT_NE (at, bytes.end()) << what;
    return (size_t) (at - bytes.begin());
}

void putBigEndian (std::vector<char>& bytes, size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + (size_t) i] = (char) ((value >> (24 - 8 * i)) & 0xff);
}

void putLittleEndian (std::vector<char>& bytes, size_t at, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + (size_t) i] = (char) ((value >> (8 * i)) & 0xff);
}

std::uint32_t bigEndianAt (const std::vector<char>& bytes, size_t at)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | (unsigned char) bytes[at + (size_t) i];
    return value;
}

std::uint32_t littleEndianAt (const std::vector<char>& bytes, size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | (unsigned char) bytes[at + (size_t) i];
    return value;
}

// An Ogg page's checksum (CRC-32, polynomial 0x04c11db7, MSB first, over the page with
// the checksum field zeroed): libogg skips a page whose checksum does not match.
void resealOggPage (std::vector<char>& bytes, size_t page)
{
    const auto segments = (size_t) (unsigned char) bytes[page + 26];
    size_t length = 27 + segments;
    for (size_t i = 0; i < segments; ++i)
        length += (unsigned char) bytes[page + 27 + i];
    putLittleEndian (bytes, page + 22, 0, 4);
    std::uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i)
    {
        crc ^= (std::uint32_t) (unsigned char) bytes[page + i] << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    putLittleEndian (bytes, page + 22, crc, 4);
}

constexpr std::uint32_t hugeLength = 0x7FFFFFF0;
} // namespace lying

TEST (AudioFiles, HeadersClaimingMoreThanTheFileHoldsAreRefused)
{
    using namespace lying;
    enum class Outcome
    {
        refused,
        // Vorbis is decoded with libvorbisfile, which does not believe a last granule position
        // past the packets it belongs to: that file still reads at about its real length;
        // an AIFF reads its sound data chunk's frames when the frame count claims more.
        readsItsRealLength,
        // FLAC's bound is coarse (a 10-byte frame may hold 65535 samples), so a claim of
        // twice the real length is within it: the frames that exist, then silence to the claim.
        readsTheClaimPaddedWithSilence
    };
    struct Case
    {
        const char* extension;
        bool lossless;
        std::function<void (std::vector<char>&)> lie;
        Outcome outcome = Outcome::refused;
    };
    // Beside the absurd lengths, files cut short (a copy or download that stopped half
    // way): the header claims twice the samples that are left, which a bound only a
    // little looser than the real one would let through.
    const Case cases[] = {
        { ".wav", true, [] (auto& b) { putLittleEndian (b, find (b, "data") + 4, hugeLength, 4); } },
        { ".wav", true, [] (auto& b) {
              const auto length = find (b, "data") + 4;
              putLittleEndian (b, length, 2 * littleEndianAt (b, length), 4); } },
        // RF64: the data length moves to a ds64 chunk, where the reader takes it as a signed
        // 64-bit number; with its top bit set it is a negative length, which read as zero
        // frames passed every check and then sized a buffer that failed to allocate. The
        // writer leaves a JUNK chunk where a ds64 chunk goes.
        { ".wav", true, [] (auto& b) {
              const auto junk = find (b, "JUNK"), data = find (b, "data");
              const auto realLength = littleEndianAt (b, data + 4);
              std::memcpy (b.data(), "RF64", 4);
              putLittleEndian (b, 4, 0xFFFFFFFF, 4);
              std::memcpy (b.data() + junk, "ds64", 4);
              putLittleEndian (b, junk + 8, b.size() - 8, 8);                                 // RIFF size
              putLittleEndian (b, junk + 16, 0x8000000000000000ull | realLength, 8);          // data size
              putLittleEndian (b, data + 4, 0xFFFFFFFF, 4); } },
        // A channel count the buffer would be sized from (a fuzzing finding: 58369 crashed it).
        { ".wav", true, [] (auto& b) { putLittleEndian (b, find (b, "fmt ") + 10, 58369, 2); } },
        { ".aiff", true, [] (auto& b) {
              putBigEndian (b, find (b, "COMM") + 10, hugeLength);   // frames, after the channel count
              putBigEndian (b, find (b, "SSND") + 4, hugeLength); } },
        { ".aiff", true, [] (auto& b) {
              const auto frames = find (b, "COMM") + 10, length = find (b, "SSND") + 4;
              putBigEndian (b, frames, 2 * bigEndianAt (b, frames));
              // The chunk's length counts its 8 bytes of offset and block size too.
              putBigEndian (b, length, 2 * bigEndianAt (b, length) - 8); } },
        // COMM's frame count is unsigned: with its top bit set it claims more than two billion
        // frames (a fuzzing finding: read as signed, it was a negative length that every
        // check let by, and the buffer sized from it failed to allocate). The sound data
        // chunk holds the claim to the frames it has.
        { ".aiff", true, [] (auto& b) {
              const auto frames = find (b, "COMM") + 10;
              putBigEndian (b, frames, 0x80000000u | bigEndianAt (b, frames)); }, Outcome::readsItsRealLength },
        { ".flac", true, [] (auto& b) {
              // STREAMINFO's 36-bit total: the low 4 bits of byte 21, then bytes 22..25.
              b[21] = (char) (b[21] & 0xf0);
              putBigEndian (b, 22, hugeLength); } },
        { ".flac", true, [] (auto& b) {
              b[21] = (char) (b[21] & 0xf0);
              putBigEndian (b, 22, 2 * bigEndianAt (b, 22)); }, Outcome::readsTheClaimPaddedWithSilence },
        { ".ogg", false, [] (auto& b) {
              const auto page = find (b, "OggS", true);   // the last page's granule position
              auto resealed = b;
              resealOggPage (resealed, page);
              EXPECT_EQ (resealed, b) << "the checksum is not libogg's";
              putLittleEndian (b, page + 6, hugeLength, 8);
              resealOggPage (b, page); }, Outcome::readsItsRealLength },
    };
    ScratchFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.extension);
        auto bytes = encoded (c.extension, c.lossless);
        const auto good = folder / (std::string ("good") + c.extension);
        std::ofstream (good, std::ios::binary).write (bytes.data(), (std::streamsize) bytes.size());
        const auto goodSamples = readAudioFile (good.string()).samples;
        ASSERT_EQ (goodSamples.getNumSamples(), 4410);

        c.lie (bytes);
        const auto damaged = folder / (std::string ("damaged") + c.extension);
        std::ofstream (damaged, std::ios::binary).write (bytes.data(), (std::streamsize) bytes.size());
        if (c.outcome != Outcome::refused)
        {
            const auto read = readAudioFile (damaged.string()).samples;
            ASSERT_GE (read.getNumSamples(), 4410);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 4410; ++i)
                    ASSERT_EQ (read.getSample (ch, i), goodSamples.getSample (ch, i)) << ch << ":" << i;
            const auto beyond = read.getNumSamples() - 4410;
            if (c.outcome == Outcome::readsItsRealLength)
            {
                // One Vorbis block (at most 4096 frames) of slack for the end it no longer
                // trims; an AIFF has its sound data's frames exactly.
                EXPECT_LE (beyond, std::string (c.extension) == ".ogg" ? 4096 : 0);
                continue;
            }
            EXPECT_EQ (beyond, 4410);
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ (read.getMagnitude (ch, 4410, beyond), 0.0f) << "channel " << ch;
            continue;
        }
        try
        {
            const auto read = readAudioFile (damaged.string());
            ADD_FAILURE() << "read " << read.samples.getNumSamples() << " frames from a file of " << bytes.size() << " bytes";
        }
        catch (const UsageError& error)
        {
            EXPECT_NE (std::string (error.what()).find ("claims"), std::string::npos) << error.what();
        }

        const auto result = runTool ({ "render", damaged.filename().string(), "out.wav" }, folder.path);
        EXPECT_EQ (result.exitCode, 2) << result.err;
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_FALSE (std::filesystem::exists (folder / "out.wav"));
    }
}
// An AIFF comment or marker chunk counts its entries in 16 bits, and a damaged or hostile
// file may claim 65535 of them in a chunk that holds one: the reader stops at the chunk's
// end instead of making up tens of thousands of empty comments from beyond it.
TEST (AudioFiles, AiffCommentCountsStopAtTheChunksEnd)
{
    using namespace lying;
    for (const auto* chunkName : { "COMT", "MARK" })
    {
        SCOPED_TRACE (chunkName);
        auto bytes = encoded (".aiff", true);
        // The count, then one entry of 8 bytes in either chunk: a COMT note (time stamp,
        // marker, empty text) or a MARK cue (identifier, position, empty name and its pad).
        std::vector<char> chunk (chunkName, chunkName + 4);
        const std::uint32_t length = 2 + 8;
        chunk.resize (8 + length, 0);
        putBigEndian (chunk, 4, length);
        chunk[8] = (char) 0xff;   // 65535 entries claimed
        chunk[9] = (char) 0xff;
        const auto ssnd = find (bytes, "SSND");
        bytes.insert (bytes.begin() + (std::ptrdiff_t) ssnd, chunk.begin(), chunk.end());
        putBigEndian (bytes, 4, (std::uint32_t) (bytes.size() - 8));

        juce::AiffAudioFormat aiff;
        std::unique_ptr<juce::AudioFormatReader> reader (
            aiff.createReaderFor (new juce::MemoryInputStream (bytes.data(), bytes.size(), false), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, 4410);
        int entries = 0;
        for (const auto& key : reader->metadataValues.getAllKeys())
            entries += key.endsWith ("Text") && (key.startsWith ("CueNote") || key.startsWith ("CueLabel")) ? 1 : 0;
        EXPECT_LE (entries, 1);
    }
}

} // namespace
} // namespace vhost::test
