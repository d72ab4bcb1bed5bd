// The module's compatibility class (category "Plugin Compatibility Class"), when it has
// one: created, asked for its JSON through IPluginCompatibility, released.
#pragma once

#include "module_loader.h"

#include "pluginterfaces/base/funknown.h"

#include <string>

namespace vhost
{
struct CompatibilityReport
{
    bool classPresent = false;
    bool interfaceAvailable = false;
    Steinberg::tresult result = Steinberg::kNotImplemented;
    std::string json;
};

CompatibilityReport queryCompatibility (Vst3Module&);
} // namespace vhost
