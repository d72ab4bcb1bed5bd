// Reads audio files and writes WAV results all-or-nothing.
#include "audio_io.h"

#include "host_error.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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

AudioFileData readAudioFile (const std::string& path)
{
    std::error_code error;
    if (! fs::exists (path, error))
        throw UsageError ("no such input file: " + path);
    if (fs::is_directory (path, error))
        throw UsageError ("input is a directory, not an audio file: " + path);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path)));
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        throw UsageError ("not an audio file in a known format (WAV, AIFF, FLAC, Ogg Vorbis): " + path);

    if (reader->lengthInSamples > std::numeric_limits<int>::max())
        throw UsageError ("input file is too long: " + path);
    // The buffer gets one channel per channel the header claims, before a sample is read.
    if (reader->numChannels < 1 || reader->numChannels > maxChannels)
        throw UsageError ("damaged " + reader->getFormatName().toStdString() + ": its header claims "
                          + std::to_string (reader->numChannels) + " channels (at most "
                          + std::to_string (maxChannels) + " are read): " + path);
    refuseLengthTheFileCannotHold (*reader, fs::file_size (path, error), path);

    AudioFileData data;
    data.sampleRate = reader->sampleRate;
    data.formatName = reader->getFormatName().toStdString();
    data.bitsPerSample = (int) reader->bitsPerSample;
    data.floatingPoint = reader->usesFloatingPointData;
    data.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&data.samples, 0, (int) reader->lengthInSamples, 0, true, true))
        throw UsageError ("could not read the samples of " + path);
    return data;
}

namespace
{
juce::File absoluteFile (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path));
}

// Gives the finished file the target's name unless something already has it. The kernel
// checks and renames in one step, so a file that appeared during a long render is safe too.
bool renameWithoutReplacing (const juce::File& from, const juce::File& to)
{
    const auto source = from.getFullPathName().toStdString(), target = to.getFullPathName().toStdString();
    if (renameat2 (AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that rename: a hard link fails just as well on an existing name.
    if (link (source.c_str(), target.c_str()) != 0)
        return false;
    unlink (source.c_str());
    return true;
}

template <typename WriteFunction>
void writeWhenComplete (const std::string& path, ExistingFile existing, WriteFunction&& write)
{
    const auto target = absoluteFile (path);
    if (! target.getParentDirectory().isDirectory())
        throw UsageError ("output folder does not exist: " + target.getParentDirectory().getFullPathName().toStdString());
    if (target.isDirectory())
        throw UsageError ("output is a directory: " + path);
    if (existing == ExistingFile::keep && (target.exists() || target.isSymbolicLink()))
        refuseToReplace (path);

    // Deleted by its destructor unless it has taken the target's place.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    write (temporary.getFile());
    if (existing == ExistingFile::replace)
    {
        if (! temporary.overwriteTargetFileWithTemporary())
            throw HostError ("could not replace " + path);
    }
    else if (! renameWithoutReplacing (temporary.getFile(), target))
    {
        if (errno == EEXIST)
            refuseToReplace (path);
        throw HostError ("could not write " + path);
    }
}
} // namespace

void refuseToReplace (const std::string& path)
{
    throw UsageError (path + " already exists; add --overwrite to replace it");
}

void writeWavFile (const std::string& path, const juce::AudioBuffer<float>& samples, double sampleRate, bool asFloat,
                   ExistingFile existing)
{
    writeWhenComplete (path, existing, [&] (const juce::File& file)
    {
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        if (! stream->openedOk())
            throw HostError ("could not write " + file.getFullPathName().toStdString());

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) samples.getNumChannels(),
                                 asFloat ? 32 : 24, {}, 0));
        if (writer == nullptr)
            throw HostError ("could not start a WAV file at " + juce::String (sampleRate).toStdString() + " Hz");
        stream.release();   // the writer owns it now

        if (! writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()) || ! writer->flush())
            throw HostError ("could not write the samples to " + path);
    });
}

void writeFileAtomically (const std::string& path, const std::vector<char>& bytes, ExistingFile existing)
{
    writeWhenComplete (path, existing, [&] (const juce::File& file)
    {
        if (! file.replaceWithData (bytes.data(), bytes.size()))
            throw HostError ("could not write " + path);
    });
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
