// `param`: sets values on the controller and reads back what the controller and the
// processor make of them.
#include "commands.h"

#include "host_error.h"
#include "json_output.h"
#include "parameter_settings.h"
#include "plugin_instance.h"
#include "state_block.h"
#include "vst3_strings.h"

#include <cstdio>
#include <iostream>

namespace vhost
{
namespace
{
struct ParameterProbe
{
    ParameterEntry parameter;
    std::string requested;
    double normalized = 0, readBack = 0, plain = 0;
    std::string text, stateValue;
};

// The processor's own value, as it writes it into its state: the one place a host sees
// the value in the parameter's units rather than on the 0..1 scale.
std::string valueInState (const PluginInstance& plugin, const ParameterEntry& parameter)
{
    const auto state = plugin.saveState();
    if (isBypass (parameter))
    {
        const auto bypass = splitState (state).bypass;
        return bypass ? (*bypass ? "1" : "0") : "";
    }
    if (const auto values = parameterValuesInState (state))
        for (const auto& [stringId, value] : *values)
            if (paramIdForStringId (stringId) == parameter.id)
                return value;
    return {};
}

struct ParamOptions
{
    std::vector<std::string> words, bundles;
    bool json = false, plain = false;
};

int runParam (const ParamOptions& options)
{
    auto words = options.words;
    const auto bundle = pickBundle (words, options.bundles);
    if (words.empty())
        throw UsageError ("param needs at least one ID=VALUE");

    std::vector<ParameterSetting> settings;
    for (const auto& word : words)
        settings.push_back (parseSetting (word));

    auto module = Vst3Module::open (bundle);
    PluginInstance plugin (*module);
    const auto parameters = plugin.parameters();

    std::vector<ParameterProbe> probes;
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
            if (! number || *number < 0 || *number > 1)
                throw UsageError ("'" + setting.value + "' is not a normalized value from 0 to 1 (for "
                                  + probe.parameter.title + "; use --plain for values in units or choice names)");
            probe.normalized = *number;
        }

        plugin.setParameterOnController (probe.parameter.id, probe.normalized);
        probe.readBack = plugin.controller().getParamNormalized (probe.parameter.id);
        probe.plain = plugin.controller().normalizedParamToPlain (probe.parameter.id, probe.normalized);
        probe.text = plugin.parameterText (probe.parameter.id, probe.normalized);
        probe.stateValue = valueInState (plugin, probe.parameter);
        probes.push_back (probe);
    }

    if (options.json)
    {
        auto changes = Json::array();
        for (const auto& p : probes)
            changes.push_back ({ { "id", p.parameter.id },
                                 { "idHex", hexWord (p.parameter.id) },
                                 { "title", p.parameter.title },
                                 { "units", p.parameter.units },
                                 { "requested", p.requested },
                                 { "normalized", p.normalized },
                                 { "readBack", p.readBack },
                                 { "plain", p.plain },
                                 { "text", p.text },
                                 { "stateValue", numberOrText (p.stateValue) } });
        printJson ({ { "changes", changes } }, std::cout);
        return 0;
    }

    for (const auto& p : probes)
    {
        char line[512];
        std::snprintf (line, sizeof (line), "%-10s %-10s normalized %-10.8g read back %-10.8g plain %-10.8g text \"%s\"%s%s  state value %s\n",
                       p.parameter.title.c_str(), hexWord (p.parameter.id).c_str(), p.normalized, p.readBack, p.plain,
                       p.text.c_str(), p.parameter.units.empty() ? "" : " ", p.parameter.units.c_str(),
                       p.stateValue.empty() ? "(none)" : p.stateValue.c_str());
        std::cout << line;
    }
    return 0;
}
} // namespace

Command addParamCommand (CLI::App& tool)
{
    auto options = std::make_shared<ParamOptions>();
    auto* command = addCommand (tool, "param",
                                "Sets each VALUE on the controller (setParamNormalized) and reads back the normalized\n"
                                "value, the controller's plain value (normalizedParamToPlain), its text\n"
                                "(getParamStringByValue) and the value the processor saves in its state.");
    command->add_option ("ID=VALUE", options->words, "a parameter and its value on the host's 0..1 scale; "
                                                      "a word naming a .vst3 or .so is the BUNDLE")
        ->type_name ("");
    addBundleOption (*command, options->bundles);
    command->add_flag ("--plain", options->plain, "VALUE is written as for render --set: in units, or a choice name");
    command->add_flag ("--json", options->json, "print JSON (keys listed in vornelle-host --help)");
    return { command, [options] { return runParam (*options); } };
}
} // namespace vhost
