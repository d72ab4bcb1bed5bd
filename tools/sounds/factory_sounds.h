// The factory sounds (presets/factory.json): named sets of values for every parameter,
// read the way `render --set` takes them, so a sound and the same values typed by hand
// render alike.
#pragma once

#include "parameter_setting.h"

#include <string>
#include <vector>

namespace vhost
{
struct FactorySound
{
    std::string name, description;
    std::vector<ParameterSetting> values;   // string ID = value in the parameter's units or a choice name
};

// Throws UsageError when the file is missing or is not a list of sounds.
std::vector<FactorySound> readFactorySounds (const std::string& path);

// The list installed with the tool (<prefix>/share/vornelle-filters/factory.json, which
// is ~/.local/share/… beside ~/.local/bin), else the one in the source tree the tool
// was built from. Empty when neither is there.
std::string findFactorySoundList (const std::string& toolPath);

// The list installed with the running program, or the one of the source tree it was
// built from, and the sounds in it. Throw UsageError when there is none.
std::string factorySoundList();
std::vector<FactorySound> loadFactorySounds();

// By name, ignoring case. Throws UsageError naming every known sound otherwise.
const FactorySound& findFactorySound (const std::vector<FactorySound>&, const std::string& name);
} // namespace vhost
