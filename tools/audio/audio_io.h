// Reading audio files in any format JUCE knows and writing WAV results without ever
// leaving a half-written file behind.
#pragma once

#include "output_file.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace juce
{
class AudioFormatReader;
class AudioFormatWriter;
}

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

// WAV, AIFF, FLAC and Ogg Vorbis, read a piece at a time, so that an hour of audio needs no
// more memory than a second of it.
class AudioFileReader
{
public:
    // Throws UsageError when the file is missing, a folder, not in a format that can be
    // read, or its header claims more than the file can hold.
    explicit AudioFileReader (const std::string& path);
    ~AudioFileReader();

    double sampleRate() const;
    int numChannels() const;
    long long lengthInFrames() const;
    std::string formatName() const;   // JUCE's name: "WAV file", "Ogg-Vorbis file", ...
    int bitsPerSample() const;
    bool floatingPoint() const;

    // The next frames into the start of `into` (which has numChannels() channels): as many
    // as it has room for, fewer at the end. Returns how many; 0 once all are read.
    int read (juce::AudioBuffer<float>& into);
    long long framesRead() const { return position; }

private:
    std::string path;
    std::unique_ptr<juce::AudioFormatReader> reader;
    long long position = 0;
};

// The whole file at once (for short files and tests). Throws as AudioFileReader does, and
// for a file longer than a buffer holds.
AudioFileData readAudioFile (const std::string& path);

// A WAV result written as it is made, 24-bit integer or 32-bit float, into an OutputFile:
// it takes the target's name at finish(), and is gone if finish() is never reached.
class WavFileWriter
{
public:
    // Throws UsageError as OutputFile does, HostError when JUCE cannot start the file.
    WavFileWriter (const std::string& path, double sampleRate, int numChannels, bool asFloat, ExistingFile);
    ~WavFileWriter();

    void write (const float* const* channels, int numFrames);   // throws UsageError
    void finish();                                               // throws UsageError

private:
    std::string path;
    OutputFile output;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    int numChannels;
};

// The whole result at once.
void writeWavFile (const std::string& path, const juce::AudioBuffer<float>&, double sampleRate, bool asFloat,
                   ExistingFile);

// The same all-or-nothing write for arbitrary bytes.
void writeFileAtomically (const std::string& path, const std::vector<char>& bytes, ExistingFile);

// Throws UsageError when the file is missing, unreadable or empty.
std::vector<char> readWholeFile (const std::string& path, const std::string& whatItIs);

// Whether two paths name the same file (also when the second does not exist yet).
bool sameFile (const std::string& a, const std::string& b);
} // namespace vhost
