// Gathers everything `info` shows from the module.
#include "info_report.h"

#include "parameter_settings.h"
#include "state_block.h"
#include "vst3_strings.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <filesystem>

namespace vhost
{
using namespace Steinberg;

// Fills one InfoReport from an opened module, asking the module and its factory first and then a
// single plug-in instance. The order matters on that instance: its buses are recorded as they are
// at the start, the layout trials then change it, and the sample sizes, latency, tail, parameters
// and state are read after the last trial. The naming of layouts is shared with the printers.
std::string arrangementName (Vst::SpeakerArrangement arrangement)
{
    const auto* name = Vst::SpeakerArr::getSpeakerArrangementString (arrangement, false);
    return name != nullptr && *name != '\0' ? name : "0x" + std::to_string (arrangement);
}

namespace
{
std::string currentArrangement (const PluginInstance& plugin, Vst::BusDirection direction)
{
    Vst::SpeakerArrangement arrangement = 0;
    // Asks about the first bus of the direction only; a plug-in that gives no answer for it reads
    // as "none".
    if (plugin.audioProcessor().getBusArrangement (direction, 0, arrangement) != kResultTrue)
        return "none";
    return arrangementName (arrangement);
}

} // namespace

InfoReport gatherInfo (Vst3Module& module)
{
    InfoReport report;
    report.bundle = module.bundlePath();
    report.module = module.modulePath();
    // The entry points of Linux, Windows and macOS follow the common factory function, so some are
    // expected to be absent on any platform, and each is recorded either way.
    for (const auto* symbol : { "GetPluginFactory", "ModuleEntry", "ModuleExit", "InitDll", "ExitDll", "bundleEntry", "bundleExit" })
        report.exports.emplace_back (symbol, module.exportsSymbol (symbol));
    if (! report.bundle.empty())
        report.hasModuleInfoJson = std::filesystem::exists (std::filesystem::path (report.bundle) / "Contents" / "Resources" / "moduleinfo.json");

    report.factory = readFactoryInfo (module.factory());
    report.classes = readClassInfos (module.factory());
    report.compatibility = queryCompatibility (module);

    PluginInstance plugin (module);
    TUID controllerId {};
    // Without an answer, controllerClass stays empty.
    if (plugin.component().getControllerClassId (controllerId) == kResultTrue)
        report.controllerClass = classIdHex (controllerId);
    report.separateController = plugin.controllerIsSeparate();
    report.connected = plugin.isConnected();
    report.buses = plugin.buses();

    // Refused layouts first, so the instance is left in the one a host would use.
    const std::vector<ArrangementTrial> trials {
        { Vst::SpeakerArr::kMono, Vst::SpeakerArr::kMono },
        { Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kMono },
        { Vst::SpeakerArr::kMono, Vst::SpeakerArr::kStereo },
        { Vst::SpeakerArr::k51, Vst::SpeakerArr::k51 },
        { 0, Vst::SpeakerArr::kStereo, true },
        { Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo },
    };
    // Taken by copy, because the list is const and each trial gets its result filled in before it
    // is stored.
    for (auto trial : trials)
    {
        trial.result = plugin.setBusArrangements (trial.input, trial.output, trial.noInput);
        report.arrangements.push_back (trial);
    }
    // Read back from the plug-in and not inferred from the trials, so a refused last layout shows
    // what is really in force.
    report.inputArrangementAfter = currentArrangement (plugin, Vst::kInput);
    report.outputArrangementAfter = currentArrangement (plugin, Vst::kOutput);

    report.canProcess32 = plugin.audioProcessor().canProcessSampleSize (Vst::kSample32) == kResultTrue;
    report.canProcess64 = plugin.audioProcessor().canProcessSampleSize (Vst::kSample64) == kResultTrue;
    report.latencySamples = plugin.audioProcessor().getLatencySamples();
    report.tailSamples = plugin.audioProcessor().getTailSamples();

    // Bypass gets its name here, which makes the state lookup below pass over it. Other parameters
    // start empty, take the first matching ID, and stay empty when none matches.
    for (const auto& p : plugin.parameters())
        report.parameters.push_back ({ p, plugin.parameterText (p.id, p.defaultNormalized), isBypass (p) ? "Bypass" : "" });

    // VST3 knows parameters by number only; the string IDs a user types come from the
    // saved state, matched through the same hash the plug-in's framework derives the numbers with.
    if (const auto stateValues = parameterValuesInState (plugin.saveState()))
        for (auto& p : report.parameters)
            for (const auto& entry : *stateValues)
                if (p.setName.empty() && paramIdForStringId (entry.first) == p.entry.id)
                    p.setName = entry.first;
    return report;
}
} // namespace vhost
