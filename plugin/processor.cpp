// Processor lifecycle, host-facing answers and the thin audio callback.
#include "plugin/processor.h"

#include "editor/editor.h"
#include "block_parameters.h"

// The null argument means no undo manager, so parameter changes are not recorded for undo.
VornelleFiltersAudioProcessor::VornelleFiltersAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, "PARAMETERS", createParameterLayout())
{
}

VornelleFiltersAudioProcessor::~VornelleFiltersAudioProcessor() = default;

const juce::String VornelleFiltersAudioProcessor::getName() const { return "Vornelle Filters"; }

void VornelleFiltersAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // Only the sample rate reaches the chain; the host's expected block size is ignored.
    vornelle::prepareDspState (dspState, sampleRate);
}

void VornelleFiltersAudioProcessor::releaseResources() {}

void VornelleFiltersAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Flushes denormals to zero until the callback returns, so decaying signals do not slow the
    // arithmetic.
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    // The call below needs two channel pointers, so a mono or empty buffer is left as it came.
    if (buffer.getNumChannels() < 2 || numSamples <= 0)
        return;

    // One snapshot serves the whole block, so a control moved meanwhile is heard from the next
    // block on. The first two channels are both input and output.
    vornelle::processStereoBlock (dspState, parameterValues.snapshot(),
                                  buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);

    // Channels beyond the pair are silenced, so stale contents never reach the output.
    for (int channel = 2; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);
}

// Tells the host how long sound may continue after the input stops: 12000 samples at 48 kHz.
double VornelleFiltersAudioProcessor::getTailLengthSeconds() const { return 0.25; }
bool VornelleFiltersAudioProcessor::acceptsMidi() const { return false; }
bool VornelleFiltersAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* VornelleFiltersAudioProcessor::createEditor()
{
    return new VornelleFiltersAudioProcessorEditor (*this);
}

bool VornelleFiltersAudioProcessor::hasEditor() const { return true; }

int VornelleFiltersAudioProcessor::getNumPrograms() { return 1; }
int VornelleFiltersAudioProcessor::getCurrentProgram() { return 0; }
void VornelleFiltersAudioProcessor::setCurrentProgram (int) {}
const juce::String VornelleFiltersAudioProcessor::getProgramName (int) { return {}; }
void VornelleFiltersAudioProcessor::changeProgramName (int, const juce::String&) {}

bool VornelleFiltersAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Only stereo in, stereo out: the chain and its width stage work on a channel pair.
    const auto mainInput = layouts.inputBuses.isEmpty() ? juce::AudioChannelSet::disabled()
                                                        : layouts.inputBuses.getReference (0);
    const auto mainOutput = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet::disabled()
                                                          : layouts.outputBuses.getReference (0);
    // A missing bus counts as disabled, so it fails here, as do mono to stereo and matching mono
    // buses.
    return mainInput == mainOutput && mainOutput == juce::AudioChannelSet::stereo();
}

//==============================================================================
VornelleFiltersAudioProcessor::ParameterValues::ParameterValues (juce::AudioProcessorValueTreeState& state)
{
    // The pointers are looked up by ID once, sparing the audio callback the string searches. They
    // point into the state's own atomics, so the state must be built first and outlive this
    // object.
    for (int i = 0; i < vornelle::ids::count; ++i)
    {
        values[(size_t) i] = state.getRawParameterValue (vornelle::ids::all[i]);
        jassert (values[(size_t) i] != nullptr); // every ID is created by createParameterLayout
    }
}

vornelle::BlockParameters VornelleFiltersAudioProcessor::ParameterValues::snapshot() const noexcept
{
    // Filled in the order of ids::all, which blockParametersFrom relies on. Each load is atomic
    // but the twelve together are not, so a block may mix old and new values while several
    // controls change.
    float now[vornelle::ids::count];
    for (int i = 0; i < vornelle::ids::count; ++i)
        now[i] = values[(size_t) i]->load (std::memory_order_relaxed);
    return vornelle::parameters::blockParametersFrom (now);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VornelleFiltersAudioProcessor();
}
