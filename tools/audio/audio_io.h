// Reading audio files in any format JUCE knows and writing WAV results without ever
// leaving a half-written file behind.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <vector>

namespace vhost
{
struct AudioFileData
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0;
    std::string formatName;
    int bitsPerSample = 0;
    bool floatingPoint = false;
};

// Channels of plain samples (a built-in programme) as a buffer for the plug-in.
juce::AudioBuffer<float> bufferFrom (const std::vector<std::vector<float>>& channels);

// WAV, AIFF, FLAC and Ogg Vorbis. Throws UsageError when the file is missing or not in a
// format that can be read.
AudioFileData readAudioFile (const std::string& path);

// What becomes of a file that is already where a result is written.
enum class ExistingFile
{
    keep,      // refuse: the result is not written and UsageError says so
    replace    // the user asked for it
};

// 24-bit integer or 32-bit float WAV. The data goes to a hidden file beside the target,
// which takes the target's name only once complete; with ExistingFile::keep it never
// takes the place of a file that appeared meanwhile. Throws HostError.
void writeWavFile (const std::string& path, const juce::AudioBuffer<float>&, double sampleRate, bool asFloat,
                   ExistingFile);

// The same all-or-nothing write for arbitrary bytes.
void writeFileAtomically (const std::string& path, const std::vector<char>& bytes, ExistingFile);

// The one-line refusal for a result that would land on an existing file.
[[noreturn]] void refuseToReplace (const std::string& path);

// Throws UsageError when the file is missing, unreadable or empty.
std::vector<char> readWholeFile (const std::string& path, const std::string& whatItIs);

// Whether two paths name the same file (also when the second does not exist yet).
bool sameFile (const std::string& a, const std::string& b);
} // namespace vhost
