// Saving and restoring the parameter tree as the framework's XML-in-binary block.
#include "plugin/processor.h"

void VornelleFiltersAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = valueTreeState.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VornelleFiltersAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Anything that is not a "PARAMETERS" document is ignored and changes nothing.
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml != nullptr && xml->getTagName().equalsIgnoreCase (valueTreeState.state.getType().toString()))
        valueTreeState.replaceState (juce::ValueTree::fromXml (*xml));
}
