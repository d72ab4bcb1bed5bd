// The factory sounds as .vstpreset files, made as a host saves a preset: a fresh
// instance, the sound's values set through the controller as a user sets them, then both
// states in the standard container.
#pragma once

#include "factory_sounds.h"
#include "module_loader.h"

#include <vector>

namespace vhost
{
// The bytes of the sound's .vstpreset file. Throws UsageError for a value the plug-in
// does not take.
std::vector<char> factoryPresetFile (Vst3Module&, const FactorySound&);
} // namespace vhost
