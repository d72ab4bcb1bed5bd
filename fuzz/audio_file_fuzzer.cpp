// libFuzzer target: arbitrary bytes as the audio file a user hands to `vornelle-host
// render` (WAV, AIFF, FLAC, Ogg Vorbis through JUCE's readers), read exactly as the
// command reads it: from a file, by name. JUCE offers a file only to the readers that
// take its extension, so the input's last byte picks the extension and the bytes before
// it are the file. Refusals are UsageErrors; what is read has channels, a rate and no
// more samples than its bytes can hold, and resampling it to 48 kHz (as `render --rate`
// does) either works or is refused in one line.
#include "audio_io.h"
#include "host_error.h"
#include "resample.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "audio file fuzzer: %s\n", what);
    std::abort();
}

// The most sample frames a file of this many bytes can hold, from what each format is
// rather than from the reader's code, so a reader that sizes its buffer from a looser
// rule is caught: uncompressed frames take their full width; a FLAC frame is at least
// 10 bytes and holds at most 65535 samples per channel; a Vorbis packet is at least a
// byte and adds at most 4096 samples (half its longest block).
double mostFramesIn (const vhost::AudioFileData& read, size_t bytes)
{
    constexpr double flacLeastFrameBytes = 10, flacMostFrameSamples = 65535, vorbisMostPacketSamples = 4096;
    if (read.formatName == "FLAC file")
        return (double) (bytes / (size_t) flacLeastFrameBytes) * flacMostFrameSamples;
    if (read.formatName == "Ogg-Vorbis file")
        return (double) bytes * vorbisMostPacketSamples;
    if (read.formatName == "WAV file" || read.formatName == "AIFF file")
        return (double) (bytes / (size_t) (read.samples.getNumChannels() * std::max (1, read.bitsPerSample / 8)));
    fail (("read as a format render does not name: " + read.formatName).c_str());
}

// One scratch folder for the process; libFuzzer exits without unwinding, so it is made
// under the system's temporary folder and left to it.
const std::string& scratchFolder()
{
    static const auto folder = []
    {
        static auto* juceRuntime = new juce::ScopedJuceInitialiser_GUI();
        juce::ignoreUnused (juceRuntime);
        char pattern[] = "/tmp/vornelle-fuzz-audio.XXXXXX";
        const auto* made = mkdtemp (pattern);
        if (made == nullptr)
            fail ("cannot make a scratch folder");
        return std::string (made);
    }();
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return -1;

    if (size == 0)
        return 0;
    static const char* const extensions[] = { ".wav", ".aiff", ".flac", ".ogg" };
    const auto path = scratchFolder() + "/input" + extensions[data[size - 1] % 4];
    const auto fileSize = size - 1;
    {
        std::ofstream file (path, std::ios::binary | std::ios::trunc);
        file.write (reinterpret_cast<const char*> (data), (std::streamsize) fileSize);
        if (! file)
            fail ("cannot write the scratch file");
    }

    try
    {
        const auto read = vhost::readAudioFile (path);
        if (read.samples.getNumChannels() <= 0 || ! (read.sampleRate > 0))
            fail ("a file with no channels or no rate was read as audio");
        if ((double) read.samples.getNumSamples() > mostFramesIn (read, fileSize))
            fail ("more samples were read than the file's bytes can hold");
        // Resampled as `render --rate 48000` would, where that is quick enough to repeat
        // thousands of times: a long file, or a short one at a rate so low that it becomes
        // seconds of output, is honest work, not a finding.
        const auto frames = (double) read.samples.getNumSamples();
        if (frames <= 48000.0 && frames * 48000.0 / read.sampleRate <= 480000.0)
        {
            const auto resampled = vhost::resample (read.samples, read.sampleRate, 48000.0);
            if (resampled.getNumChannels() != read.samples.getNumChannels())
                fail ("resampling changed the channel count");
        }
    }
    catch (const vhost::UsageError&)
    {
        // A damaged file, one in no known format, or too long once resampled: one line.
    }
    std::remove (path.c_str());
    return 0;
}
