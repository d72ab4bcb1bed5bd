// A minimal LV2 host on lilv: loads the plug-in's bundle (and preset bundles beside it),
// reads the parameters from its Turtle, renders audio through a fresh instance as a
// session host would, and saves and restores the plug-in's state as LV2 presets.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vlv2
{
struct Lv2Error : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// A parameter of the plug-in: a control input port with no designation (not enabled,
// not free-wheeling), as its Turtle describes it.
struct Lv2Parameter
{
    std::string symbol;
    uint32_t portIndex = 0;
    std::string label;
    std::string unit;   // the units: URI, empty for none
    float minimum = 0, maximum = 0, defaultValue = 0;
    std::vector<std::string> scalePointLabels;   // in rdf:value order; empty for plain numbers
};

// A control port's value for the whole render, in the parameter's own units, as hosts
// such as ffmpeg and lv2apply set it.
struct Lv2Setting
{
    std::string symbol;
    float value = 0;
};

struct Lv2RenderRequest
{
    juce::AudioBuffer<float> input;   // two channels
    double sampleRate = 48000;
    int blockSize = 512;              // the last block may be shorter
    std::string presetUri;            // restored through lilv before the first block; empty for none
    std::vector<Lv2Setting> settings; // set on the ports after the preset
    bool enabled = true;              // the lv2:enabled control port
};

// A pset:Preset that applies to the plug-in, from any bundle loaded.
struct Lv2Preset
{
    std::string uri, label, comment;
};

class Lv2Bundle
{
public:
    // Loads the plug-in's bundle and the given preset bundles, nothing installed on the
    // machine. Throws Lv2Error when the bundles do not describe the plug-in.
    Lv2Bundle (const std::string& bundleDirectory, const std::string& pluginUri,
               const std::vector<std::string>& presetBundles = {});
    ~Lv2Bundle();

    std::string name() const;
    std::vector<std::string> pluginValues (const std::string& predicateUri) const;   // as text
    std::vector<Lv2Parameter> parameters() const;   // in port order
    std::vector<Lv2Preset> presets() const;         // sorted by URI

    // Instantiates with urid:map/unmap, options and boundedBlockLength, connects every
    // port, renders, and frees the instance again. Throws Lv2Error if the plug-in
    // refuses to instantiate, a setting names no parameter port or the preset is unknown.
    juce::AudioBuffer<float> render (const Lv2RenderRequest&) const;

    // Renders the request's input `repetitions` times through one instance and returns
    // the shortest time its run() calls took for one pass (the benchmark's figure).
    double bestRunSeconds (const Lv2RenderRequest&, int repetitions) const;

    // Renders the request, then asks the instance for its state: the block the plug-in
    // keeps under "<plugin URI>:StateString", as its own setStateInformation reads it.
    std::vector<char> savedState (const Lv2RenderRequest&) const;

    // Renders the request, takes the instance's state through lilv and saves it as a
    // preset: <directory>/<fileName>, listed in <directory>/manifest.ttl. The preset holds
    // the parameter ports' values (the request's settings, as set: what hosts that apply
    // only port values use) and the plug-in's own state (which JUCE-aware hosts restore
    // whole), never the enabled or free-wheeling port: a preset must not switch the
    // plug-in off or offline.
    void savePreset (const Lv2RenderRequest&, const Lv2Preset&, const std::string& directory,
                     const std::string& fileName) const;

private:
    struct World;
    class Session;
    std::unique_ptr<World> world;
};
} // namespace vlv2
