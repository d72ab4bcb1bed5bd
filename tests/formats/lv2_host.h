// A minimal LV2 host on lilv: loads one bundle, reads the plug-in's parameters from its
// Turtle and renders audio through a fresh instance, as a session host would.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vformats
{
struct Lv2Error : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// A patch:writable property of the plug-in, as its Turtle describes it.
struct Lv2Parameter
{
    std::string uri;
    std::string label;
    float minimum = 0, maximum = 0, defaultValue = 0;
    std::vector<std::string> scalePointLabels;   // in rdf:value order; empty for plain numbers
};

// One patch:Set sent at frame 0 of the first block, value in the parameter's own units.
struct Lv2Setting
{
    std::string property;   // full URI, or the part after "<plugin URI>:"
    float value = 0;
};

struct Lv2RenderRequest
{
    juce::AudioBuffer<float> input;   // two channels
    double sampleRate = 48000;
    int blockSize = 512;              // the last block may be shorter
    std::vector<Lv2Setting> settings;
    bool enabled = true;              // the lv2:enabled control port
};

class Lv2Bundle
{
public:
    // Throws Lv2Error when the bundle does not describe the plug-in.
    Lv2Bundle (const std::string& bundleDirectory, const std::string& pluginUri);
    ~Lv2Bundle();

    std::string name() const;
    std::vector<std::string> pluginValues (const std::string& predicateUri) const;   // as text
    std::vector<Lv2Parameter> parameters() const;   // sorted by URI

    // Instantiates with urid:map/unmap, options and boundedBlockLength, connects every
    // port, renders, and frees the instance again. Throws Lv2Error if the plug-in
    // refuses to instantiate or a setting names no writable property.
    juce::AudioBuffer<float> render (const Lv2RenderRequest&) const;

private:
    struct World;
    std::unique_ptr<World> world;
};
} // namespace vformats
