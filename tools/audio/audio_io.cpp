// Reads audio files and writes WAV results all-or-nothing.
#include "audio_io.h"

#include "host_error.h"

#include <juce_audio_formats/juce_audio_formats.h>


#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace vhost
{
namespace fs = std::filesystem;

namespace
{
// More than any real recording carries (a 22.2 mix has 24); render takes one or two.
constexpr unsigned int maxChannels = 64;

// The most sample frames a file of this many bytes can hold in the reader's format. A
// header may claim any length, and the buffer is sized from it before a sample is read:
// a 60-byte file must not get gigabytes. Uncompressed frames take their full size; a
// FLAC frame holds at most 65535 samples per channel in at least 10 bytes, a Vorbis
// packet at most 4096 new samples in at least a byte.
std::uintmax_t mostFramesIn (const juce::AudioFormatReader& reader, std::uintmax_t fileBytes)
{
    const auto name = reader.getFormatName();
    if (name == "FLAC file")
        return fileBytes / 10 * 65535;
    if (name == "Ogg-Vorbis file")
        return fileBytes * 4096;
    const auto bytesPerFrame = std::max (1u, reader.numChannels) * std::max (1u, reader.bitsPerSample / 8);
    return fileBytes / bytesPerFrame;
}

void refuseLengthTheFileCannotHold (const juce::AudioFormatReader& reader, std::uintmax_t fileBytes,
                                    const std::string& path)
{
    // A negative length is a damaged header too: read as zero it would pass, and the buffer
    // sized from it would not.
    if (reader.lengthInSamples < 0)
        throw UsageError ("damaged " + reader.getFormatName().toStdString() + ": its header claims "
                          + std::to_string (reader.lengthInSamples) + " sample frames: " + path);
    const auto claimed = (std::uintmax_t) reader.lengthInSamples;
    if (claimed > mostFramesIn (reader, fileBytes))
        throw UsageError ("damaged " + reader.getFormatName().toStdString() + ": its header claims "
                          + std::to_string (claimed) + " sample frames, more than its " + std::to_string (fileBytes)
                          + " bytes can hold: " + path);
}
} // namespace

juce::AudioBuffer<float> bufferFrom (const std::vector<std::vector<float>>& channels)
{
    const auto length = channels.empty() ? 0 : channels.front().size();
    juce::AudioBuffer<float> buffer ((int) channels.size(), (int) length);
    for (size_t c = 0; c < channels.size(); ++c)
        buffer.copyFrom ((int) c, 0, channels[c].data(), (int) std::min (length, channels[c].size()));
    return buffer;
}

AudioFileReader::AudioFileReader (const std::string& filePath) : path (filePath)
{
    std::error_code error;
    if (! fs::exists (path, error))
        throw UsageError ("no such input file: " + path);
    if (fs::is_directory (path, error))
        throw UsageError ("input is a directory, not an audio file: " + path);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path)));
    reader.reset (formats.createReaderFor (file));
    if (reader == nullptr)
        throw UsageError ("not an audio file in a known format (WAV, AIFF, FLAC, Ogg Vorbis): " + path);

    // A buffer gets one channel per channel the header claims, before a sample is read.
    if (reader->numChannels < 1 || reader->numChannels > maxChannels)
        throw UsageError ("damaged " + reader->getFormatName().toStdString() + ": its header claims "
                          + std::to_string (reader->numChannels) + " channels (at most "
                          + std::to_string (maxChannels) + " are read): " + path);
    refuseLengthTheFileCannotHold (*reader, fs::file_size (path, error), path);
}

AudioFileReader::~AudioFileReader() = default;

double AudioFileReader::sampleRate() const { return reader->sampleRate; }
int AudioFileReader::numChannels() const { return (int) reader->numChannels; }
long long AudioFileReader::lengthInFrames() const { return reader->lengthInSamples; }
std::string AudioFileReader::formatName() const { return reader->getFormatName().toStdString(); }
int AudioFileReader::bitsPerSample() const { return (int) reader->bitsPerSample; }
bool AudioFileReader::floatingPoint() const { return reader->usesFloatingPointData; }

int AudioFileReader::read (juce::AudioBuffer<float>& into)
{
    const auto count = (int) std::min<long long> (into.getNumSamples(), lengthInFrames() - position);
    if (count <= 0)
        return 0;
    if (! reader->read (&into, 0, count, position, true, true))
        throw UsageError ("could not read the samples of " + path);
    position += count;
    return count;
}

AudioFileData readAudioFile (const std::string& path)
{
    AudioFileReader reader (path);
    // Held whole, the samples must fit a buffer; read a piece at a time, any length does.
    if (reader.lengthInFrames() > std::numeric_limits<int>::max())
        throw UsageError ("input file is too long: " + path);
    AudioFileData data;
    data.sampleRate = reader.sampleRate();
    data.formatName = reader.formatName();
    data.bitsPerSample = reader.bitsPerSample();
    data.floatingPoint = reader.floatingPoint();
    data.samples.setSize (reader.numChannels(), (int) reader.lengthInFrames());
    reader.read (data.samples);
    return data;
}

WavFileWriter::WavFileWriter (const std::string& pathAsNamed, double sampleRate, int channels, bool asFloat,
                              ExistingFile existing)
    : path (pathAsNamed), output (pathAsNamed, existing), numChannels (channels)
{
    auto stream = std::make_unique<juce::FileOutputStream> (output.file());
    if (! stream->openedOk())
        throw UsageError ("could not write " + path + ": " + stream->getStatus().getErrorMessage().toStdString());

    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, asFloat ? 32 : 24, {}, 0));
    if (writer == nullptr)
        throw HostError ("could not start a WAV file at " + juce::String (sampleRate).toStdString() + " Hz");
    stream.release();   // the writer owns it now
}

WavFileWriter::~WavFileWriter() = default;

void WavFileWriter::write (const float* const* channels, int numFrames)
{
    if (! writer->writeFromFloatArrays (channels, numChannels, numFrames))
        throw UsageError ("could not write the samples to " + path + ": " + std::strerror (errno));
}

void WavFileWriter::finish()
{
    if (! writer->flush())
        throw UsageError ("could not write the samples to " + path + ": " + std::strerror (errno));
    writer.reset();   // closes the file, with its header complete
    output.commit();
}

void writeWavFile (const std::string& path, const juce::AudioBuffer<float>& samples, double sampleRate, bool asFloat,
                   ExistingFile existing)
{
    WavFileWriter writer (path, sampleRate, samples.getNumChannels(), asFloat, existing);
    writer.write (samples.getArrayOfReadPointers(), samples.getNumSamples());
    writer.finish();
}

void writeFileAtomically (const std::string& path, const std::vector<char>& bytes, ExistingFile existing)
{
    OutputFile output (path, existing);
    output.write (bytes);
    output.commit();
}

std::vector<char> readWholeFile (const std::string& path, const std::string& whatItIs)
{
    std::error_code error;
    if (! fs::is_regular_file (path, error))
        throw UsageError ("no such " + whatItIs + ": " + path);
    std::ifstream in (path, std::ios::binary);
    if (! in)
        throw UsageError ("cannot read " + whatItIs + ": " + path);
    std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw UsageError ("cannot read " + whatItIs + ": " + path);
    if (bytes.empty())
        throw UsageError (whatItIs + " is empty: " + path);
    return bytes;
}

bool sameFile (const std::string& a, const std::string& b)
{
    std::error_code error;
    if (fs::exists (a, error) && fs::exists (b, error))
        return fs::equivalent (a, b, error);
    return fs::weakly_canonical (a, error) == fs::weakly_canonical (b, error);
}
} // namespace vhost
