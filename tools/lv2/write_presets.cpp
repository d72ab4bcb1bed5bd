// vornelle-lv2-presets: the factory sounds as an LV2 preset bundle, made by the built
// plug-in itself. Each sound's values go to a fresh instance on its parameters' control
// ports, as a host's controls set them; lilv then writes those port values and the state
// the plug-in saves in the standard preset form. Hosts that apply only port values
// (Audacity, GStreamer, lv2file) and those that restore the state too (Ardour, jalv,
// Carla) load the same sound.
#include "lv2_host.h"

#include "factory_sounds.h"
#include "host_error.h"
#include "parameter_setting.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>

namespace
{
// "Folded Bass" -> "folded-bass": the part of the preset's URI after the plug-in's.
// Letters, digits and '-' only, so that every host's console and URI parser takes it.
std::string uriPart (const std::string& name)
{
    std::string part;
    for (const char ch : name)
    {
        const auto c = (unsigned char) ch;
        if (std::isalnum (c))
            part += (char) std::tolower (c);
        else if (! part.empty() && part.back() != '-')
            part += '-';
    }
    while (! part.empty() && part.back() == '-')
        part.pop_back();
    return part;
}

// "Folded Bass" -> "Folded_Bass.ttl": no spaces to escape in the manifest's links.
std::string fileName (const std::string& name)
{
    std::string file;
    for (const char c : name)
        file += std::isalnum ((unsigned char) c) ? c : '_';
    return file + ".ttl";
}

// A choice by its name in the Turtle's list, a number as the plug-in's own units.
vlv2::Lv2Setting settingFor (const std::vector<vlv2::Lv2Parameter>& parameters, const vhost::ParameterSetting& value)
{
    const auto parameter = std::find_if (parameters.begin(), parameters.end(), [&] (const auto& p) { return p.symbol == value.name; });
    if (parameter == parameters.end())
        throw vhost::UsageError ("the plug-in has no parameter " + value.name);

    const auto& choices = parameter->scalePointLabels;
    if (! choices.empty())
    {
        const auto choice = std::find (choices.begin(), choices.end(), value.value);
        if (choice == choices.end())
            throw vhost::UsageError ("'" + value.value + "' is not a choice of " + value.name);
        return { value.name, (float) (choice - choices.begin()) };
    }
    const auto number = vhost::parseNumber (value.value);
    if (! number || *number < parameter->minimum || *number > parameter->maximum)
        throw vhost::UsageError ("'" + value.value + "' is not a value of " + value.name);
    return { value.name, (float) *number };
}
} // namespace

int main (int argc, char** argv)
{
    CLI::App tool ("Writes the factory sounds as an LV2 preset bundle, through the built plug-in.", "vornelle-lv2-presets");
    std::string pluginBundle, pluginUri, soundList, outputBundle;
    tool.add_option ("--bundle", pluginBundle, "the plug-in's LV2 bundle")->required()->type_name ("DIR");
    tool.add_option ("--uri", pluginUri, "the plug-in's URI")->required();
    tool.add_option ("--sounds", soundList, "the factory sound list (JSON)")->required()->type_name ("FILE");
    tool.add_option ("--out", outputBundle, "the preset bundle to write; must not exist yet")->required()->type_name ("DIR");
    CLI11_PARSE (tool, argc, argv);

    try
    {
        // lilv adds to a manifest that is there: a stale one would keep old presets.
        if (std::filesystem::exists (outputBundle))
            throw vhost::UsageError (outputBundle + " is there already");

        const vlv2::Lv2Bundle bundle (pluginBundle, pluginUri);
        const auto parameters = bundle.parameters();

        for (const auto& sound : vhost::readFactorySounds (soundList))
        {
            vlv2::Lv2RenderRequest request;
            request.input.setSize (2, 64);   // one block of silence, to deliver the settings
            request.input.clear();
            request.blockSize = 64;
            for (const auto& value : sound.values)
                request.settings.push_back (settingFor (parameters, value));

            const vlv2::Lv2Preset preset { pluginUri + ":preset:" + uriPart (sound.name), sound.name, sound.description };
            bundle.savePreset (request, preset, outputBundle, fileName (sound.name));
            std::cout << preset.uri << "  " << sound.name << "\n";
        }
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "vornelle-lv2-presets: " << e.what() << "\n";
        return 1;
    }
}
