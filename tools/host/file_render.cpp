// The streamed render: input pieces go through a small queue to the plug-in a block at a
// time, and its output straight to the file.
#include "file_render.h"

#include "host_error.h"
#include "resample.h"

#include <algorithm>

namespace vhost
{
namespace
{
// Frames read from the file at a time: small enough to stay a few hundred kilobytes,
// large enough that reading costs nothing next to processing.
constexpr int framesPerRead = 16384;
} // namespace

RenderInput::RenderInput (const std::string& path) : filePath (path), reader (std::make_unique<AudioFileReader> (path)) {}

RenderInput::RenderInput (juce::AudioBuffer<float> made) : programme (std::move (made)) {}

RenderInput::~RenderInput() = default;

double RenderInput::fileRate() const
{
    return reader != nullptr ? reader->sampleRate() : rate;
}

int RenderInput::numChannels() const
{
    return reader != nullptr ? reader->numChannels() : programme.getNumChannels();
}

void RenderInput::prepare (std::optional<double> wanted, int blockSize)
{
    rate = wanted.value_or (fileRate());
    // The rate and shape first: resampling to a rate the plug-in refuses is wasted work.
    validateRenderShape (numChannels(), rate, blockSize);
    if (reader != nullptr && ratesDiffer (reader->sampleRate(), rate))
        resampler = std::make_unique<StreamingResampler> (numChannels(), reader->sampleRate(), rate,
                                                           reader->lengthInFrames());
}

long long RenderInput::renderFrames() const
{
    if (resampler != nullptr)
        return resampler->outputFrames();
    return reader != nullptr ? reader->lengthInFrames() : programme.getNumSamples();
}

// The input at the render's rate, measured as the plug-in is fed: a mono input on both
// channels for loudness (so that an unchanged signal reads the same in and out), and
// the levels of its own channels.
class StreamedInput final : public BlockSource
{
public:
    StreamedInput (RenderInput& in, const std::function<void (double)>& report)
        : input (in),
          progress (report),
          channels (in.numChannels()),
          pieceFrames (piecesFor (in)),
          piece (channels, pieceFrames),
          queue (channels, framesPerRead * 2),
          loudness (2, in.renderRate()),
          levels (channels)
    {
    }

    long long totalFrames() const override { return input.renderFrames(); }

    void read (float* const* stereo, int count) override
    {
        while (queued < count)
            refill (count);
        for (int channel = 0; channel < 2; ++channel)
            std::copy_n (queue.getReadPointer (std::min (channel, channels - 1), start), count, stereo[channel]);
        loudness.add (stereo, count);
        const float* own[] = { queue.getReadPointer (0, start), queue.getReadPointer (channels - 1, start) };
        levels.add (own, count);
        start += count;
        queued -= count;
        delivered += count;
        if (progress)
            progress (fraction());
    }

    SignalMeasures measures() { return { loudness.result(), levels.result() }; }

private:
    // A piece of input that resamples to about a queue's worth, however far apart the rates.
    static int piecesFor (const RenderInput& in)
    {
        if (in.resampler == nullptr)
            return framesPerRead;
        return std::clamp ((int) (framesPerRead * in.fileRate() / in.renderRate()), 64, framesPerRead);
    }

    double fraction() const
    {
        if (input.reader != nullptr && input.reader->lengthInFrames() > 0 && input.resampler != nullptr)
            return (double) input.reader->framesRead() / (double) input.reader->lengthInFrames();
        const auto total = totalFrames();
        return total > 0 ? (double) delivered / (double) total : 1.0;
    }

    // Moves what is left to the front of the queue, then adds a piece behind it.
    void refill (int needed)
    {
        if (queue.getNumSamples() < needed + framesPerRead)
            queue.setSize (channels, needed + framesPerRead, true);
        for (int channel = 0; channel < channels; ++channel)
            std::copy_n (queue.getReadPointer (channel, start), queued, queue.getWritePointer (channel));
        start = 0;
        const auto room = queue.getNumSamples() - queued;
        float* end[2] = { queue.getWritePointer (0, queued), queue.getWritePointer (channels - 1, queued) };

        int added = 0;
        if (input.resampler != nullptr)
            added = resampled (end, room);
        else if (input.reader != nullptr)
            added = readInto (queue, queued, room);
        else
        {
            added = (int) std::min<long long> (room, input.programme.getNumSamples() - programmePosition);
            for (int channel = 0; channel < channels; ++channel)
                std::copy_n (input.programme.getReadPointer (channel, (int) programmePosition), added, end[channel]);
            programmePosition += added;
        }
        if (added <= 0)
            throw HostError ("the input ended before its length: " + input.path());
        queued += added;
    }

    int readInto (juce::AudioBuffer<float>& into, int offset, int room)
    {
        piece.setSize (channels, std::min (room, framesPerRead), false, false, true);
        const auto got = input.reader->read (piece);
        for (int channel = 0; channel < channels; ++channel)
            std::copy_n (piece.getReadPointer (channel), got, into.getWritePointer (channel, offset));
        return got;
    }

    // What the resampler has ready first, so that it never holds more than a piece.
    int resampled (float* const* end, int room)
    {
        auto& resampler = *input.resampler;
        const float* none[2] = { piece.getReadPointer (0), piece.getReadPointer (channels - 1) };
        if (const auto ready = resampler.convert (none, 0, end, room); ready > 0)
            return ready;
        while (input.reader->framesRead() < input.reader->lengthInFrames())
        {
            piece.setSize (channels, pieceFrames, false, false, true);
            const auto got = input.reader->read (piece);
            const float* in[2] = { piece.getReadPointer (0), piece.getReadPointer (channels - 1) };
            if (const auto made = resampler.convert (in, got, end, room); made > 0)
                return made;
        }
        return resampler.finish (end, room);
    }

    RenderInput& input;
    const std::function<void (double)>& progress;
    const int channels, pieceFrames;
    juce::AudioBuffer<float> piece, queue;
    int start = 0, queued = 0;
    long long delivered = 0, programmePosition = 0;
    LoudnessMeter loudness;
    LevelMeter levels;
};

namespace
{
class MeasuredWavOutput final : public BlockSink
{
public:
    explicit MeasuredWavOutput (WavFileWriter& file, double sampleRate) : writer (file), loudness (2, sampleRate), levels (2) {}

    void write (const float* const* stereo, int count) override
    {
        writer.write (stereo, count);
        loudness.add (stereo, count);
        levels.add (stereo, count);
    }

    SignalMeasures measures() { return { loudness.result(), levels.result() }; }

private:
    WavFileWriter& writer;
    LoudnessMeter loudness;
    LevelMeter levels;
};
} // namespace

FileRenderOutcome renderIntoWavFile (PluginInstance& plugin, RenderInput& input, const RenderSetup& setup,
                                     WavFileWriter& writer, const std::function<void (double)>& progress)
{
    StreamedInput source (input, progress);
    MeasuredWavOutput sink (writer, setup.sampleRate);
    FileRenderOutcome outcome;
    outcome.result = renderStream (plugin, setup, source, sink);
    outcome.in = source.measures();
    outcome.out = sink.measures();
    if (progress)
        progress (1.0);
    return outcome;
}
} // namespace vhost
