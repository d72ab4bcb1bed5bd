// Saving and restoring the parameter tree as the framework's XML-in-binary block.
#include "plugin/parameter_ids.h"
#include "plugin/processor.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

// What the framework does with a restored tree needs two corrections before it sees it:
// - A parameter that has no child would be appended as a bare child and so fall back to
//   its default; it is meant to keep its current value, so the child is appended here
//   carrying that value.
// - A value that is not a number (a damaged file) cannot be brought into any range and
//   would reach the audio path and the host as NaN; such a child counts as having no
//   value, which means the default.
void prepareRestoredTree (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : tree)
        if (child.hasProperty (valueProperty) && std::isnan ((double) child.getProperty (valueProperty)))
            child.removeProperty (valueProperty, nullptr);

    // Ascending ID order, as in a fresh tree.
    std::vector<juce::String> missing;
    for (auto* id : vornelle::ids::all)
        if (! tree.getChildWithProperty (idProperty, id).isValid())
            missing.emplace_back (id);
    std::sort (missing.begin(), missing.end());

    for (const auto& id : missing)
    {
        juce::ValueTree child { "PARAM" };
        child.setProperty (idProperty, id, nullptr);
        child.setProperty (valueProperty, parameters.getRawParameterValue (id)->load(), nullptr);
        tree.appendChild (child, nullptr);
    }
}
} // namespace

void VornelleFiltersAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = valueTreeState.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VornelleFiltersAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Anything that is not a "PARAMETERS" document (in any letter case) changes nothing.
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (valueTreeState.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    prepareRestoredTree (tree, valueTreeState);
    valueTreeState.replaceState (tree);
}
