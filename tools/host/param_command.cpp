// `param`: sets values on the controller and reads back what the controller and the
// processor make of them.
#include "commands.h"

#include "host_error.h"
#include "param_report.h"
#include "parameter_settings.h"
#include "plugin_instance.h"
#include "state_block.h"

#include <iostream>

namespace vhost
{
namespace
{
// The processor's own value, as it writes it into its state: the one place a host sees
// the value in the parameter's units rather than on the 0..1 scale.
std::string valueInState (const PluginInstance& plugin, const ParameterEntry& parameter)
{
    const auto state = plugin.saveState();
    // Bypass is looked up by its own route through splitState, and gives "1", "0", or empty text
    // when the state holds no bypass value.
    if (isBypass (parameter))
    {
        const auto bypass = splitState (state).bypass;
        return bypass ? (*bypass ? "1" : "0") : "";
    }
    // The state names its values by string ID while the host knows the parameter by number, so
    // each string ID is converted before comparing. The first match wins.
    if (const auto values = parameterValuesInState (state))
        for (const auto& [stringId, value] : *values)
            if (paramIdForStringId (stringId) == parameter.id)
                return value;
    // Empty text means the state has no value for this parameter; the reports print it as (none)
    // or null.
    return {};
}

struct ParamOptions
{
    std::vector<std::string> words;
    BundleArguments bundles;
    bool json = false, plain = false;
};

// Works in three stages: parse every word, then set and probe one value at a time on a single
// plug-in instance, then print. Since printing comes last, a setting refused halfway through
// leaves no partial report on stdout.
int runParam (const ParamOptions& options)
{
    const auto bundle = pickBundle (options.bundles);
    if (options.words.empty())
        throw UsageError ("param needs at least one ID=VALUE");

    // All words are parsed before the module is opened, so a malformed one is refused without
    // loading the plug-in.
    std::vector<ParameterSetting> settings;
    for (const auto& word : options.words)
        settings.push_back (parseSetting (word));

    auto module = Vst3Module::open (bundle);
    // Declared after the module so that it is destroyed first, while the module is still held.
    PluginInstance plugin (*module);
    const auto parameters = plugin.parameters();

    std::vector<ParameterProbe> probes;
    // Settings build up on the same instance: the second probe is taken with the first value
    // already set, and an ID given twice yields two entries.
    for (const auto& setting : settings)
    {
        ParameterProbe probe;
        probe.parameter = findParameter (parameters, setting.name);
        probe.requested = setting.value;
        if (options.plain)
        {
            probe.normalized = resolveSetting (plugin, parameters, setting).normalized;
        }
        else
        {
            const auto number = parseNumber (setting.value);
            // Both ends, 0 and 1, are accepted. A value such as 80 is refused here and needs
            // --plain.
            if (! number || *number < 0 || *number > 1)
                throw UsageError ("'" + setting.value + "' is not a normalized value from 0 to 1 (for "
                                  + probe.parameter.title + "; use --plain for values in units or choice names)");
            probe.normalized = *number;
        }

        plugin.setParameterOnController (probe.parameter.id, probe.normalized);
        // Asked of the controller after the set, so it shows what was kept. The plain value and
        // text below are computed from the requested number instead, so they describe the request
        // even where the two differ.
        probe.readBack = plugin.controller().getParamNormalized (probe.parameter.id);
        probe.plain = plugin.controller().normalizedParamToPlain (probe.parameter.id, probe.normalized);
        probe.text = plugin.parameterText (probe.parameter.id, probe.normalized);
        probe.stateValue = valueInState (plugin, probe.parameter);
        probes.push_back (probe);
    }

    if (options.json)
        printParamJson (probes, std::cout);
    else
        printParamText (probes, std::cout);
    return 0;
}
} // namespace

Command addParamCommand (CLI::App& tool)
{
    // The parser writes into these fields after this function has returned. The copy of the shared
    // pointer in the run callback keeps them alive until then and through the run.
    auto options = std::make_shared<ParamOptions>();
    auto* command = addCommand (tool, "param",
                                "Sets each VALUE on the controller (setParamNormalized) and reads back the normalized\n"
                                "value, what the controller's normalizedParamToPlain returns (\"vst3-plain\"; a JUCE\n"
                                "plug-in returns the normalized value there, so the value in units is the text),\n"
                                "its text (getParamStringByValue) and the value the processor saves in its state.");
    addWordsBesideBundle (*command, "ID=VALUE", options->words, options->bundles,
                          "a parameter and its value on the host's 0..1 scale; a word naming a .vst3 or .so is the BUNDLE");
    addBundleOption (*command, options->bundles);
    command->add_flag ("--plain", options->plain, "VALUE is written as for render --set: in units, or a choice name");
    command->add_flag ("--json", options->json, "print JSON (keys listed in vornelle-host --help)");
    return { command, [options] { return runParam (*options); }, {} };
}
} // namespace vhost
