// The processor the host talks to: buses, identity answers, parameters, state and the
// audio path, which hands plain values to the signal chain in dsp/.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

#include "chain.h"
#include "parameter_ids.h"

class VornelleFiltersAudioProcessor final : public juce::AudioProcessor
{
public:
    VornelleFiltersAudioProcessor();
    ~VornelleFiltersAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    juce::AudioProcessorValueTreeState valueTreeState;

    // What the audio path remembers between blocks (rate, oscillator phase, filter
    // memories). Owned by the audio thread while blocks run.
    const vornelle::DspState& getDspState() const noexcept { return dspState; }

private:
    // Looked up once here so the audio thread never searches parameters by name.
    struct ParameterValues
    {
        explicit ParameterValues (juce::AudioProcessorValueTreeState&);
        vornelle::BlockParameters snapshot() const noexcept;

        // In the host's order (vornelle::ids::all).
        std::array<std::atomic<float>*, vornelle::ids::count> values;
    };

    vornelle::DspState dspState;
    const ParameterValues parameterValues { valueTreeState };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VornelleFiltersAudioProcessor)
};
