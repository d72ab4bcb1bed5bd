// The signal chain's parameters for one block, from the twelve values as a host holds
// them: the one place where a control's ID meets the chain's own word for it.
#pragma once

#include "parameter_ids.h"

#include "chain.h"

namespace vornelle::parameters
{
// `values` in the host's order (ids::all), each in its own units, a choice as its index.
BlockParameters blockParametersFrom (const float (&values)[ids::count]) noexcept;

// The other way: the twelve values, in the host's order, that give these parameters.
void valuesFrom (const BlockParameters&, float (&values)[ids::count]) noexcept;
} // namespace vornelle::parameters
