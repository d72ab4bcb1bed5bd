// Turns what a user types ("hp_freq=120", "type=Warps Fold", "Bypass=on") into a VST3
// parameter and a normalized value, using only what the controller tells a host.
#pragma once

#include "host_error.h"
#include "parameter_setting.h"
#include "plugin_instance.h"

#include <string>
#include <vector>

namespace vhost
{
// The VST3 parameter ID that JUCE-built plug-ins derive from a string parameter ID:
// h = 31 * h + c over the characters, in 32 bits, top bit cleared.
Steinberg::Vst::ParamID paramIdForStringId (const std::string& stringId);

struct ResolvedSetting
{
    ParameterEntry parameter;
    ParameterSetting requested;
    double normalized = 0;
    std::string text;    // the controller's text for the normalized value, units not included
};

// A number past either end of the parameter's range ("7 is outside 0..1").
struct OutOfRange : UsageError
{
    using UsageError::UsageError;
};

// Each of these throws UsageError with one line naming what was wrong.
ParameterEntry findParameter (const std::vector<ParameterEntry>&, const std::string& name);
double normalizedForValue (const PluginInstance&, const ParameterEntry&, const std::string& value);
ResolvedSetting resolveSetting (const PluginInstance&, const std::vector<ParameterEntry>&, const ParameterSetting&);

bool isBypass (const ParameterEntry&);
} // namespace vhost
