// The twelve host-automatable parameters: IDs, names, ranges, steps, skews, defaults.
#include "plugin/parameter_ids.h"
#include "plugin/processor.h"

namespace
{
std::unique_ptr<juce::AudioParameterFloat> plainFloat (const char* id, const char* name,
                                                       float start, float end, float defaultValue)
{
    // The framework's plain (start, end, default) form: step 0.01, linear.
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                        start, end, defaultValue);
}

std::unique_ptr<juce::AudioParameterFloat> rangedFloat (const char* id, const char* name,
                                                        juce::NormalisableRange<float> range,
                                                        float defaultValue, const char* label)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, range, defaultValue,
                                                        juce::AudioParameterFloatAttributes().withLabel (label));
}

// Cutoffs are skewed so the lower third of a host lane covers roughly the first kilohertz.
constexpr float cutoffInterval = 0.1f;
constexpr float cutoffSkew = 0.35f;
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout VornelleFiltersAudioProcessor::createParameterLayout()
{
    namespace ids = vornelle::ids;
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;

    parameters.push_back (plainFloat (ids::hpRes, "HP RES", 0.0f, 1.0f, 0.0f));
    parameters.push_back (plainFloat (ids::lpRes, "LP RES", 0.0f, 1.0f, 0.0f));
    parameters.push_back (plainFloat (ids::motion, "MOTION", -1.0f, 1.0f, 0.0f));
    parameters.push_back (plainFloat (ids::drive, "DRIVE", 0.0f, 1.0f, 0.0f));
    parameters.push_back (plainFloat (ids::wide, "WIDE", 0.0f, 1.0f, 0.0f));
    parameters.push_back (rangedFloat (ids::hpFreq, "HP FREQ", { 0.0f, 22000.0f, cutoffInterval, cutoffSkew }, 0.0f, "Hz"));
    parameters.push_back (rangedFloat (ids::lpFreq, "LP FREQ", { 200.0f, 22000.0f, cutoffInterval, cutoffSkew }, 22000.0f, "Hz"));
    parameters.push_back (plainFloat (ids::time, "TIME", -1.0f, 1.0f, 0.0f));
    parameters.push_back (rangedFloat (ids::gain, "GAIN", { -18.0f, 18.0f, 0.01f }, 0.0f, "dB"));
    parameters.push_back (plainFloat (ids::mix, "MIX", 0.0f, 1.0f, 1.0f));

    // Choice order is the saturation shape index and the motion target index.
    parameters.push_back (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { ids::type, 1 }, "TYPE",
        juce::StringArray { "Braids Overdrive", "Plaits Overdrive", "Warps Saturation", "Warps Fold",
                            "VCF Clip", "Plaits Shape", "Clean" },
        0));
    parameters.push_back (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { ids::resonator, 1 }, "LFO",
        juce::StringArray { "Filters", "HP Freq", "LP Freq", "Drive", "Wide" },
        0));

    return { parameters.begin(), parameters.end() };
}
