// Reads the state stream a JUCE-built component saves: the plug-in's XML-in-binary block
// followed by the framework's "JUCEPrivateData" trailer (which carries Bypass).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vhost
{
struct StateParts
{
    std::vector<char> pluginBlock;        // what the plug-in's setStateInformation sees
    bool hasTrailer = false;
    std::optional<bool> bypass;           // from the trailer, when it says
};

StateParts splitState (const std::vector<char>& hostStream);

// True when the stream starts with the XML-in-binary block (magic 0x21324356).
bool startsWithXmlBlock (const std::vector<char>& hostStream);

// The "id" → "value" attributes of the children of the block's root element, as written.
// Empty optional when the block is not a readable XML-in-binary block.
std::optional<std::map<std::string, std::string>> parameterValuesInState (const std::vector<char>& hostStream);
} // namespace vhost
