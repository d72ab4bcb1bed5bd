// Rendering through the module as a function: blocks, channels, settings and state.
#include "host_test_support.h"

#include "audio_io.h"
#include "demo_signal.h"
#include "host_error.h"
#include "render.h"
#include "signal_levels.h"
#include "state_block.h"

#include <algorithm>
#include <cmath>

namespace vhost::test
{
namespace
{
// Builds a request at a fixed 48000 Hz. The assignment copies the samples, so a test can still
// compare its own buffer with the output. The state field is not touched here: tests that restore
// a state assign it to the returned request.
RenderRequest request (const juce::AudioBuffer<float>& input, int blockSize, std::vector<ParameterSetting> settings = {})
{
    RenderRequest r;
    r.input = input;
    r.sampleRate = 48000;
    r.blockSize = blockSize;
    r.settings = std::move (settings);
    return r;
}

// With the framework's bypass on, the input must come back untouched: anything else is
// the host mixing up channels, blocks or offsets.
TEST (Render, BypassedOutputIsTheInputForAnyBlockSize)
{
    const auto input = distinctStereo (1000);   // not a multiple of any size below
    // For 1000 frames, size 7 leaves 6 over, 64 leaves 40 and 512 leaves 488, while 4096 is longer
    // than the whole input. The short last block is therefore exercised as well as the full ones;
    // size 1 divides evenly and changes block at every frame.
    for (int blockSize : { 1, 7, 64, 512, 4096 })
    {
        SCOPED_TRACE (blockSize);
        const auto output = renderThroughModule (bundlePath(), input, 48000, blockSize, { { "Bypass", "on" } });
        EXPECT_TRUE (buffersEqual (output, input));
    }
}

// Bypass passes on whatever the plug-in was fed, so each output channel shows directly what the
// host put on the matching input channel.
TEST (Render, MonoInputFeedsBothChannels)
{
    juce::AudioBuffer<float> mono (1, 300);
    mono.copyFrom (0, 0, distinctStereo (300), 0, 0, 300);

    const auto output = renderThroughModule (bundlePath(), mono, 44100, 128, { { "Bypass", "on" } });
    // Fatal, because the copy from channel 1 below would read a channel that a mono output does
    // not have.
    ASSERT_EQ (output.getNumChannels(), 2);
    // The comparison takes whole buffers, so each output channel is first cut out into a mono
    // buffer of its own.
    juce::AudioBuffer<float> left (1, 300), right (1, 300);
    left.copyFrom (0, 0, output, 0, 0, 300);
    right.copyFrom (0, 0, output, 1, 0, 300);
    EXPECT_TRUE (buffersEqual (left, mono));
    EXPECT_TRUE (buffersEqual (right, mono));
}

TEST (Render, OutputHasTheInputsLengthAndStaysInRange)
{
    const auto input = bufferFrom (makeDemoSignal (48000));
    // High gain and full drive push the level up, so the limit of 1.0 below is tested under load
    // and not with a signal that would stay under it anyway.
    const auto output = renderThroughModule (bundlePath(), input, 48000, 512, { { "gain", "18" }, { "drive", "1" } });
    ASSERT_EQ (output.getNumChannels(), 2);
    // Must hold before the loop, which takes its sample range from the output.
    ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_LE (std::abs (output.getSample (c, i)), 1.0f) << "channel " << c << " sample " << i;
}

// Settings are in force from the first sample: a host that delivered them late would
// leave the first block at the defaults.
TEST (Render, FirstBlockAlreadyUsesTheSettings)
{
    // The input is exactly one block long. Settings that arrived a block late would miss it
    // entirely, both renders would use the defaults, and their levels would match.
    const auto input = distinctStereo (256);
    const auto quiet = renderThroughModule (bundlePath(), input, 48000, 256, { { "gain", "-18" } });
    const auto loud = renderThroughModule (bundlePath(), input, 48000, 256, { { "gain", "18" } });
    const auto quietLevels = measureLevels (quiet);
    const auto loudLevels = measureLevels (loud);
    // The two gain settings lie 36 apart, yet a difference of just over 12 dB in RMS is enough.
    // That leaves room for the chain to change the level in its own way, but not for two renders
    // at the same gain.
    for (size_t channel = 0; channel < 2; ++channel)
        EXPECT_LT (quietLevels[channel].rmsDb + 12.0, loudLevels[channel].rmsDb) << "channel " << channel;
}

TEST (Render, SettingsReachTheProcessorAndAreSavedWithItsState)
{
    const auto result = renderThroughModule (bundlePath(), request (distinctStereo (256), 64,
                                                                    { { "gain", "6" }, { "type", "Clean" }, { "hp_freq", "120" } }));
    // The state holds numbers even for a parameter set by name: "Clean" comes back as "6.0", while
    // the applied list keeps the text. The applied entries follow the order of the request, so
    // index 1 is the type.
    const auto values = parameterValuesInState (result.stateAfter);
    ASSERT_TRUE (values.has_value());
    EXPECT_EQ (values->at ("gain"), "6.0");
    EXPECT_EQ (values->at ("type"), "6.0");
    EXPECT_EQ (values->at ("hp_freq"), "120.0");
    ASSERT_EQ (result.applied.size(), 3u);
    EXPECT_EQ (result.applied[1].text, "Clean");
}

TEST (Render, SavedStateRendersTheSameAsTheSettingsItCameFrom)
{
    const auto input = bufferFrom (makeDemoSignal (48000));
    const auto first = renderThroughModule (bundlePath(), request (input, 512,
                                                                   { { "gain", "9" }, { "type", "Warps Fold" }, { "lp_freq", "900" },
                                                                     { "lp_res", "0.6" }, { "wide", "0.8" } }));
    // Carries no settings of its own, so only the restored state can make the second render match.
    // The block size stays at 512 so that it cannot be a cause of difference.
    auto again = request (input, 512);
    again.state = first.stateAfter;
    const auto second = renderThroughModule (bundlePath(), again);

    EXPECT_TRUE (buffersEqual (second.output, first.output));
    EXPECT_EQ (parameterValuesInState (second.stateAfter), parameterValuesInState (first.stateAfter));
}

TEST (Render, SettingsApplyOnTopOfALoadedState)
{
    const auto saved = renderThroughModule (bundlePath(), request (distinctStereo (64), 64, { { "gain", "6" }, { "mix", "0.5" } }));
    // Gain is in both the state and the settings, mix only in the state. A final gain of -6.0
    // shows that the setting came after the load; a mix of 0.5 shows that the load took place and
    // was not reset.
    auto next = request (distinctStereo (64), 64, { { "gain", "-6" } });
    next.state = saved.stateAfter;
    const auto values = parameterValuesInState (renderThroughModule (bundlePath(), next).stateAfter);
    ASSERT_TRUE (values.has_value());
    EXPECT_EQ (values->at ("gain"), "-6.0");
    EXPECT_EQ (values->at ("mix"), "0.5");
}

// Bypass lives in the framework's trailer, not in the plug-in's block: a host that cut
// the stream short would lose it.
TEST (Render, BypassTravelsInTheStateTrailer)
{
    const auto input = distinctStereo (500);
    const auto saved = renderThroughModule (bundlePath(), request (input, 100, { { "Bypass", "on" } }));
    const auto parts = splitState (saved.stateAfter);
    ASSERT_TRUE (parts.hasTrailer);
    ASSERT_TRUE (parts.bypass.has_value());
    EXPECT_TRUE (*parts.bypass);

    // No Bypass setting here: the output can equal the input only if the restored state switched
    // bypass on again.
    auto restored = request (input, 100);
    restored.state = saved.stateAfter;
    EXPECT_TRUE (buffersEqual (renderThroughModule (bundlePath(), restored).output, input));
}

// After a render the instance must still take edits from the controller, as a host's
// instance does once the transport stops.
TEST (Render, InstanceTakesControllerEditsAfterARender)
{
    // Declared before the instance that is built from it, so it is destroyed after it.
    auto module = Vst3Module::open (bundlePath());
    PluginInstance plugin (*module);
    renderWithInstance (plugin, request (distinctStereo (300), 100, { { "gain", "6" } }));

    const auto gain = paramIdForStringId ("gain");
    // The controller takes a normalised value: 0.75 reads back as 9.0, which fits a linear range
    // of -18 to 18 (-18 + 0.75 * 36). The render left gain at 6, so an edit that was lost would
    // show as 6.0.
    plugin.setParameterOnController (gain, 0.75);
    EXPECT_EQ (parameterValuesInState (plugin.saveState())->at ("gain"), "9.0");
}

TEST (Render, BadRequestsAreRefusedBeforeProcessing)
{
    // Each request is wrong in one respect only, so the expected part of the message tells which
    // check refused it.
    struct Case { const char* name; RenderRequest request; const char* messagePart; };
    auto zeroBlock = request (distinctStereo (16), 0);
    auto negativeRate = request (distinctStereo (16), 16);
    negativeRate.sampleRate = -1;
    auto threeChannels = request (juce::AudioBuffer<float> (3, 16), 16);
    auto notAState = request (distinctStereo (16), 16);
    notAState.state = std::vector<char> { 'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd' };

    const Case cases[] = {
        { "block 0", zeroBlock, "block size" },
        { "rate -1", negativeRate, "sample rate" },
        { "three channels", threeChannels, "mono and stereo" },
        { "not a state", notAState, "not a state" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        try
        {
            renderThroughModule (bundlePath(), c.request);
            // Reached only when nothing was thrown. It records the failure and lets the remaining
            // cases run; an exception of another type is not caught here and ends the test.
            ADD_FAILURE() << "accepted";
        }
        catch (const UsageError& e)
        {
            EXPECT_NE (std::string (e.what()).find (c.messagePart), std::string::npos) << e.what();
        }
    }
}

// Each built-in programme: as long as its header says at any rate, the same samples every
// time, peaking where its header says, and panned so the two channels differ.
TEST (Render, ProgrammesAreStereoRepeatableAndPeakWhereTheySay)
{
    struct Programme { const char* name; ChannelSamples (*make) (double); double seconds, peakDb; };
    const Programme programmes[] = { { "music", makeDemoSignal, demoSignalSeconds, -3.0 },
                                     { "noise", makeNoiseProgramme, noiseProgrammeSeconds, -6.0 },
                                     { "drums", makeDrumsProgramme, drumsProgrammeSeconds, -4.0 } };
    for (const auto& programme : programmes)
    {
        SCOPED_TRACE (programme.name);
        const auto demo = bufferFrom (programme.make (44100));
        EXPECT_EQ (demo.getNumChannels(), 2);
        EXPECT_EQ (demo.getNumSamples(), (int) std::lround (programme.seconds * 44100));
        // Generates the programme a second time and compares sample by sample, so a random source
        // must start from the same point on each call.
        EXPECT_TRUE (buffersEqual (demo, bufferFrom (programme.make (44100))));

        const auto levels = measureLevels (demo);
        // The channels differ in level through panning, so the stated peak is held against the
        // louder of the two.
        EXPECT_NEAR (std::max (levels[0].peakDb, levels[1].peakDb), programme.peakDb, 0.01);
        juce::AudioBuffer<float> left (1, demo.getNumSamples()), right (1, demo.getNumSamples());
        left.copyFrom (0, 0, demo, 0, 0, demo.getNumSamples());
        right.copyFrom (0, 0, demo, 1, 0, demo.getNumSamples());
        EXPECT_FALSE (buffersEqual (left, right));
    }
}
} // namespace
} // namespace vhost::test
