// One render from a file (or a built-in programme) into a WAV file, streamed: read,
// resampled, processed, measured and written a piece at a time, so that an hour of audio
// takes no more memory than a minute. `render` and batches both render through here.
#pragma once

#include "audio_io.h"
#include "loudness.h"
#include "render.h"
#include "resample.h"
#include "signal_levels.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vhost
{
// One side of the plug-in, as measured.
struct SignalMeasures
{
    Loudness loudness;
    std::vector<ChannelLevels> channels;
};

// The input, opened: what it is and at which rate it renders. Opening checks everything
// that can be checked before the plug-in is loaded.
class RenderInput
{
public:
    // A file. Throws UsageError when it cannot be read.
    explicit RenderInput (const std::string& path);
    // A built-in programme, made at the render's rate.
    explicit RenderInput (juce::AudioBuffer<float> programme);
    ~RenderInput();

    bool isFile() const { return reader != nullptr; }
    const std::string& path() const { return filePath; }
    double fileRate() const;
    int numChannels() const;
    const AudioFileReader* file() const { return reader.get(); }

    // Fixes the render's rate (the file's, when none is given) and checks the shape:
    // UsageError for a channel count, rate or block size that cannot render.
    void prepare (std::optional<double> rate, int blockSize);
    double renderRate() const { return rate; }
    bool resampled() const { return resampler != nullptr; }
    long long renderFrames() const;   // at the render's rate

private:
    friend class StreamedInput;
    std::string filePath;
    std::unique_ptr<AudioFileReader> reader;
    juce::AudioBuffer<float> programme;
    std::unique_ptr<StreamingResampler> resampler;
    double rate = 0;
};

struct FileRenderOutcome
{
    SignalMeasures in, out;   // the input as fed to the plug-in, and its output
    StreamResult result;
};

// `progress` hears the fraction of the input done (0..1) as the render goes. The file is
// complete but not yet in place: the caller finishes it once all else has succeeded.
FileRenderOutcome renderIntoWavFile (PluginInstance&, RenderInput&, const RenderSetup&, WavFileWriter&,
                                     const std::function<void (double)>& progress);
} // namespace vhost
