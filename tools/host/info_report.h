// Everything `info` shows, gathered from the module in one pass: factory, classes,
// compatibility class, buses, bus-arrangement trials and parameters.
#pragma once

#include "compatibility.h"
#include "factory_info.h"
#include "plugin_instance.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vhost
{
struct ArrangementTrial
{
    Steinberg::Vst::SpeakerArrangement input = 0, output = 0;
    bool noInput = false;                  // offer no input bus at all
    Steinberg::tresult result = Steinberg::kResultFalse;
};

struct InfoReport
{
    std::string bundle, module;
    std::vector<std::pair<std::string, bool>> exports;
    bool hasModuleInfoJson = false;
    FactoryInfo factory;
    std::vector<ClassInfo> classes;
    CompatibilityReport compatibility;
    std::string controllerClass;
    bool separateController = false, connected = false;
    std::vector<BusEntry> buses;
    std::vector<ArrangementTrial> arrangements;
    std::string inputArrangementAfter, outputArrangementAfter;
    bool canProcess32 = false, canProcess64 = false;
    std::uint32_t latencySamples = 0, tailSamples = 0;
    std::vector<ParameterEntry> parameters;
    std::vector<std::string> defaultTexts;
    std::vector<std::string> setNames;    // what `render --set` takes: the string ID, or "Bypass"
};

InfoReport gatherInfo (Vst3Module&);
std::string arrangementName (Steinberg::Vst::SpeakerArrangement);
} // namespace vhost
