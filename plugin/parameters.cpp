// The twelve host-automatable parameters, made from the plain table in parameter_table.h.
#include "parameter_table.h"
#include "plugin/processor.h"

namespace
{
std::unique_ptr<juce::AudioParameterFloat> makeFloat (const vornelle::parameters::FloatParameter& p)
{
    const juce::ParameterID id { p.id, 1 };
    // A linear parameter without a unit keeps the framework's plain (start, end, default)
    // form, step 0.01, exactly as it was first published.
    if (p.skew == 1.0f && p.interval == 0.01f && p.label[0] == '\0')
        return std::make_unique<juce::AudioParameterFloat> (id, p.name, p.start, p.end, p.defaultValue);

    return std::make_unique<juce::AudioParameterFloat> (id, p.name,
                                                        juce::NormalisableRange<float> { p.start, p.end, p.interval, p.skew },
                                                        p.defaultValue,
                                                        juce::AudioParameterFloatAttributes().withLabel (p.label));
}

std::unique_ptr<juce::AudioParameterChoice> makeChoice (const vornelle::parameters::ChoiceParameter& p)
{
    juce::StringArray names;
    for (int i = 0; i < p.count; ++i)
        names.add (p.choices[i]);
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { p.id, 1 }, p.name, names, p.defaultIndex);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout VornelleFiltersAudioProcessor::createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
    for (const auto& p : vornelle::parameters::floats)
        parameters.push_back (makeFloat (p));
    for (const auto& p : vornelle::parameters::choices)
        parameters.push_back (makeChoice (p));
    return { parameters.begin(), parameters.end() };
}
