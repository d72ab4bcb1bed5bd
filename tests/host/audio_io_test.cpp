// Input files in every format the tool promises, and outputs that appear all at once.
#include "host_test_support.h"

#include "audio_io.h"
#include "host_error.h"

#include <juce_audio_formats/juce_audio_formats.h>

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

    writeWavFile (target.string(), samples, 48000, true);
    EXPECT_EQ (folder.fileNames(), std::vector<std::string> { "out.wav" });
    EXPECT_TRUE (buffersEqual (readWav (target), samples));

    // A second write over an existing file: same name, new content, no leftovers.
    const auto quieter = [&]
    {
        auto copy = samples;
        copy.applyGain (0.5f);
        return copy;
    }();
    writeWavFile (target.string(), quieter, 48000, true);
    EXPECT_EQ (folder.fileNames(), std::vector<std::string> { "out.wav" });
    EXPECT_TRUE (buffersEqual (readWav (target), quieter));

    EXPECT_THROW (writeWavFile ((folder / "no" / "such" / "out.wav").string(), samples, 48000, false), UsageError);
}

TEST (AudioFiles, TwentyFourBitIsTheDefaultDepth)
{
    ScratchFolder folder;
    writeWavFile ((folder / "out.wav").string(), distinctStereo (10), 48000, false);
    int bits = 0;
    readWav (folder / "out.wav", nullptr, &bits);
    EXPECT_EQ (bits, 24);
}
} // namespace
} // namespace vhost::test
