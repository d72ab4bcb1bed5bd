// Everything `info` shows, gathered from the module in one pass: factory, classes,
// compatibility class, buses, bus-arrangement trials and parameters. The text and the
// JSON are two printings of this one report (info_printers.cpp).
#pragma once

#include "compatibility.h"
#include "factory_info.h"
#include "plugin_instance.h"

#include <cstdint>
#include <ostream>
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

struct InfoParameter
{
    ParameterEntry entry;
    std::string defaultText;   // the controller's text for the default value
    std::string setName;       // what `render --set` takes: the string ID, or "Bypass"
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
    std::vector<InfoParameter> parameters;
};

// The keys of `info --json`, as `vornelle-host --help` lists them: scripts rely on them,
// so a key changes here and in the JSON printer together.
inline constexpr const char* infoJsonKeys = R"(  module            {bundle, file, moduleInfoJson, exports: {GetPluginFactory,
                    ModuleEntry, ModuleExit, InitDll, ExitDll, bundleEntry,
                    bundleExit}}
  factory           {vendor, url, email, flags, flagNames[], factory2, factory3}
  classes[]         {index, cid (32 hex digits), cidWords[4] ("0x..."), category,
                    subCategories, name, vendor, version, sdkVersion, cardinality,
                    classFlags, unicode: {name, subCategories, vendor, version,
                    sdkVersion} or null}
  compatibility     {classPresent, interfaceAvailable, result, json}
  component         {controllerClass, separateController, connected, canProcess32,
                    canProcess64, latencySamples, tailSamples}
  buses[]           {mediaType, direction, index, name, channelCount, busType,
                    flags, defaultActive}
  busArrangements   {trials[]: {input, output, result, accepted}, inputAfter,
                    outputAfter}
  parameters[]      {index, id, idHex, title, setName (the ID `render --set`
                    takes), shortTitle, units, stepCount, defaultNormalized,
                    defaultText, flags, flagNames[], unitId}
)";

InfoReport gatherInfo (Vst3Module&);
std::string arrangementName (Steinberg::Vst::SpeakerArrangement);

void printInfoText (const InfoReport&, std::ostream&);
void printInfoJson (const InfoReport&, std::ostream&);
} // namespace vhost
