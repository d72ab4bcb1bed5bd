// libFuzzer target: arbitrary bytes as the audio file a user hands to `vornelle-host
// render` (WAV, AIFF, FLAC, Ogg Vorbis through JUCE's readers), read exactly as the
// command reads it: from a file, by name. The first byte picks the file's extension,
// which decides the reader JUCE tries first. Refusals are UsageErrors; what is read
// must have the shape the header promised.
#include "audio_io.h"
#include "host_error.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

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

    static const char* const extensions[] = { ".wav", ".aiff", ".flac", ".ogg" };
    const auto path = scratchFolder() + "/input" + extensions[size > 0 ? data[0] % 4 : 0];
    {
        std::ofstream file (path, std::ios::binary | std::ios::trunc);
        file.write (reinterpret_cast<const char*> (data), (std::streamsize) size);
        if (! file)
            fail ("cannot write the scratch file");
    }

    try
    {
        const auto read = vhost::readAudioFile (path);
        if (read.samples.getNumChannels() <= 0 || ! (read.sampleRate > 0))
            fail ("a file with no channels or no rate was read as audio");
    }
    catch (const vhost::UsageError&)
    {
        // A damaged file or one in no known format: refused in one line.
    }
    std::remove (path.c_str());
    return 0;
}
