// Processor lifecycle, host-facing answers and the thin audio callback.
#include "plugin/processor.h"

#include "editor/editor.h"
#include "plugin/parameter_ids.h"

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
    vornelle::prepareDspState (dspState, sampleRate);
}

void VornelleFiltersAudioProcessor::releaseResources() {}

void VornelleFiltersAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() < 2 || numSamples <= 0)
        return;

    vornelle::processStereoBlock (dspState, parameterValues.snapshot(),
                                  buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);

    for (int channel = 2; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);
}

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
    return mainInput == mainOutput && mainOutput == juce::AudioChannelSet::stereo();
}

//==============================================================================
static std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& state, const char* id)
{
    auto* value = state.getRawParameterValue (id);
    jassert (value != nullptr); // every ID is created by createParameterLayout
    return value;
}

VornelleFiltersAudioProcessor::ParameterValues::ParameterValues (juce::AudioProcessorValueTreeState& state)
    : hpRes (rawValue (state, vornelle::ids::hpRes)),
      lpRes (rawValue (state, vornelle::ids::lpRes)),
      motion (rawValue (state, vornelle::ids::motion)),
      drive (rawValue (state, vornelle::ids::drive)),
      wide (rawValue (state, vornelle::ids::wide)),
      hpFreq (rawValue (state, vornelle::ids::hpFreq)),
      lpFreq (rawValue (state, vornelle::ids::lpFreq)),
      time (rawValue (state, vornelle::ids::time)),
      gain (rawValue (state, vornelle::ids::gain)),
      mix (rawValue (state, vornelle::ids::mix)),
      type (rawValue (state, vornelle::ids::type)),
      resonator (rawValue (state, vornelle::ids::resonator))
{
}

vornelle::BlockParameters VornelleFiltersAudioProcessor::ParameterValues::snapshot() const noexcept
{
    vornelle::BlockParameters p;
    p.hpRes = hpRes->load (std::memory_order_relaxed);
    p.lpRes = lpRes->load (std::memory_order_relaxed);
    p.motion = motion->load (std::memory_order_relaxed);
    p.drive = drive->load (std::memory_order_relaxed);
    p.wide = wide->load (std::memory_order_relaxed);
    p.hpFreq = hpFreq->load (std::memory_order_relaxed);
    p.lpFreq = lpFreq->load (std::memory_order_relaxed);
    p.time = time->load (std::memory_order_relaxed);
    p.gain = gain->load (std::memory_order_relaxed);
    p.mix = mix->load (std::memory_order_relaxed);
    p.type = type->load (std::memory_order_relaxed);
    p.resonator = resonator->load (std::memory_order_relaxed);
    return p;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VornelleFiltersAudioProcessor();
}
