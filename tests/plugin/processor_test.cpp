// The processor's answers to the host: name, tail, MIDI, programs, bus layouts, rates.
#include <gtest/gtest.h>

#include "plugin/processor.h"

#include <cmath>
#include <limits>

namespace
{
using Set = juce::AudioChannelSet;

// Asks the processor the questions a host asks before and around playback, and checks the answers
// without ever processing a block. Each test makes its own processor, so settings don't carry over
// between tests. Bus layouts are offered as a host would offer them, while the effect of preparing
// is read from the DSP state. The last tests cover lifetime: instances that are never prepared,
// the plug-in's factory function, and editors opened and closed on a living processor.
TEST (Processor, AnswersTheHostsQuestions)
{
    VornelleFiltersAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Vornelle Filters");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.25);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);

    // The processor has one unnamed program. Indices outside it, such as -1 and 7, must still give
    // an empty name.
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    for (int index : { 0, 1, -1, 7 })
        EXPECT_EQ (processor.getProgramName (index), juce::String()) << index;
    // Choosing a program that doesn't exist and renaming the one that does must both leave no
    // trace.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), juce::String());
}

TEST (Processor, StartsWithStereoBusesNamedForTheHost)
{
    VornelleFiltersAudioProcessor processor;
    // ASSERT, because the lines below use bus 0 of each direction without a null check.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
}

struct LayoutCase
{
    const char* name;
    // False means the layout has no input bus at all, which is a different case from a bus that is
    // present but disabled.
    bool hasInput;
    Set input;
    Set output;
    bool accepted;
};

TEST (Processor, AcceptsOnlyStereoInStereoOut)
{
    const LayoutCase cases[] = {
        { "stereo/stereo", true, Set::stereo(), Set::stereo(), true },
        { "mono/mono", true, Set::mono(), Set::mono(), false },
        { "stereo/mono", true, Set::stereo(), Set::mono(), false },
        { "mono/stereo", true, Set::mono(), Set::stereo(), false },
        { "no input/stereo", false, {}, Set::stereo(), false },
        { "disabled/stereo", true, Set::disabled(), Set::stereo(), false },
        { "5.1/5.1", true, Set::create5point1(), Set::create5point1(), false },
        { "disabled/disabled", true, Set::disabled(), Set::disabled(), false },
    };

    VornelleFiltersAudioProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        if (c.hasInput)
            layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        // JUCE compares the number of buses before it asks the processor, so the row without an
        // input is refused for its count alone.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.name;
    }

    // A refused layout leaves the buses as they were.
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (Set::mono());
    mono.outputBuses.add (Set::mono());
    EXPECT_FALSE (processor.setBusesLayout (mono));
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), Set::stereo());
}

TEST (Processor, PrepareStoresTheRateOrFallsBackTo44100)
{
    // NaN needs its own row because every comparison with it is false, so a plain "rate <= 0" test
    // would let it through. The 1.0 row shows that a low but positive rate is kept.
    const struct { double given, stored; } cases[] = {
        { 48000.0, 48000.0 },
        { 96000.0, 96000.0 },
        { 1.0, 1.0 },
        { 0.0, 44100.0 },
        { -1.0, 44100.0 },
        { std::numeric_limits<double>::quiet_NaN(), 44100.0 },
        { -std::numeric_limits<double>::infinity(), 44100.0 },
    };

    // One processor takes all the rows, so a bad rate must replace the stored one: after 1.0,
    // preparing with 0.0 has to give 44100, not leave 1.0.
    VornelleFiltersAudioProcessor processor;
    EXPECT_EQ (processor.getDspState().sampleRate, 44100.0);
    for (const auto& c : cases)
    {
        processor.prepareToPlay (c.given, 512);
        EXPECT_EQ (processor.getDspState().sampleRate, c.stored) << c.given;
        EXPECT_EQ (processor.getDspState().lfoPhase, 0.0f);
    }
}

TEST (Processor, ConstructedAndDestroyedWithoutPreparingManyTimes)
{
    // The compatibility query makes short-lived instances that are never prepared.
    for (int i = 0; i < 50; ++i)
    {
        // The destructor runs at the end of each pass, and the DSP state must already be readable
        // before prepareToPlay.
        VornelleFiltersAudioProcessor processor;
        EXPECT_EQ (processor.getDspState().sampleRate, 44100.0);
    }
}

TEST (Processor, CreatePluginFilterMakesAFreshProcessor)
{
    // The factory returns a raw pointer that the caller owns.
    std::unique_ptr<juce::AudioProcessor> processor { createPluginFilter() };
    ASSERT_NE (dynamic_cast<VornelleFiltersAudioProcessor*> (processor.get()), nullptr);
    EXPECT_EQ (processor->getParameters().size(), 12);
}

TEST (Processor, EditorsComeAndGoWithoutTouchingTheParameters)
{
    VornelleFiltersAudioProcessor processor;
    // 0.42 is away from the default of 0, so an editor that reset or rewrote the parameter would
    // show up at the end.
    processor.valueTreeState.getParameter ("drive")->setValueNotifyingHost (0.42f);
    for (int i = 0; i < 5; ++i)
    {
        // The caller owns the editor. It goes away at the end of each pass, before the processor
        // it refers to.
        std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 900);
        EXPECT_EQ (editor->getHeight(), 560);
    }
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("drive")->load(), 0.42f);
}
} // namespace
