// Saving and restoring the parameter tree as the framework's XML-in-binary block.
#include "parameter_ids.h"
#include "plugin/processor.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace
{
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

// The text of a state block as the framework's reader takes it: after the eight-byte
// header, no more than the length the header gives, and up to the first zero byte.
std::string_view textOf (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};
    const auto* bytes = static_cast<const char*> (data);
    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return {};
    const std::string_view text (bytes + 8, (size_t) std::min (sizeInBytes - 8, length));
    return text.substr (0, text.find ('\0'));
}

// Strict UTF-8 (RFC 3629): every multi-byte sequence complete, continuation bytes where
// they belong, no overlong forms, no surrogates, nothing above U+10FFFF.
bool isStrictUtf8 (std::string_view chars)
{
    const auto* text = reinterpret_cast<const unsigned char*> (chars.data());
    const auto size = chars.size();
    for (size_t i = 0; i < size;)
    {
        const auto lead = text[i];
        if (lead < 0x80) { ++i; continue; }

        size_t extra = 0;
        unsigned int low = 0x80, high = 0xbf; // allowed range of the first continuation byte
        if (lead >= 0xc2 && lead <= 0xdf)      extra = 1;
        else if (lead == 0xe0)                 { extra = 2; low = 0xa0; }
        else if (lead >= 0xe1 && lead <= 0xec) extra = 2;
        else if (lead == 0xed)                 { extra = 2; high = 0x9f; }
        else if (lead >= 0xee && lead <= 0xef) extra = 2;
        else if (lead == 0xf0)                 { extra = 3; low = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3) extra = 3;
        else if (lead == 0xf4)                 { extra = 3; high = 0x8f; }
        else return false;

        if (size - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            const auto c = text[i + k];
            if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xbf))
                return false;
        }
        i += extra + 1;
    }
    return true;
}

// The framework's reader decodes the text as UTF-8 without checking it, and malformed
// sequences make its XML parser read past the block (a host crash from a damaged project
// file). Text that is not valid UTF-8 is not XML: it is refused before parsing.
//
// A document type declaration lets a document define entities, which the framework's
// parser expands without limit: an entity that names itself recurses until the stack
// overflows, and entities built from entities grow exponentially. A saved state never
// carries one, so text that declares a document type is refused before parsing too.
bool isAcceptableText (std::string_view text)
{
    return isStrictUtf8 (text) && text.find ("<!DOCTYPE") == std::string_view::npos;
}

// An element that repeats an attribute is not well-formed XML, but the framework's parser
// accepts it and the tree then holds the name twice, answering one value and saving
// both: such a document is refused like any other malformed one. (An attribute and its
// "base64:" form give one name too.) The tree is checked rather than the XML, where
// each attribute is found by walking a list: in a crafted state with thousands of
// attributes that check alone held the host for minutes.
bool repeatsAProperty (const juce::ValueTree& tree)
{
    std::vector<const char*> names; // identifiers are pooled: one name, one address
    names.reserve ((size_t) tree.getNumProperties());
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.push_back (tree.getPropertyName (i).getCharPointer().getAddress());
    std::sort (names.begin(), names.end());
    if (std::adjacent_find (names.begin(), names.end()) != names.end())
        return true;

    for (const auto& child : tree)
        if (repeatsAProperty (child))
            return true;
    return false;
}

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
    if (! isAcceptableText (textOf (data, sizeInBytes)))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (valueTreeState.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (repeatsAProperty (tree))
        return;
    prepareRestoredTree (tree, valueTreeState);
    valueTreeState.replaceState (tree);
}
