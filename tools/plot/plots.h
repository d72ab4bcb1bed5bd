// The three pictures of how the effect sounds, each measured on the module and drawn
// into one image: drive shapes, filter responses and the motion LFO per target.
#pragma once

#include "measurements.h"

#include <juce_graphics/juce_graphics.h>

namespace vplot
{
constexpr int saturationWidth = 1600, saturationHeight = 900;
constexpr int filtersWidth = 1600, filtersHeight = 760;
constexpr int motionWidth = 1400, motionHeight = 1320;

juce::Image plotSaturation (const ModuleRenderer&);
juce::Image plotFilters (const ModuleRenderer&);
juce::Image plotMotion (const ModuleRenderer&);

// Round tick positions covering [low, high], about `wanted` of them.
std::vector<double> niceTicks (double low, double high, int wanted);
} // namespace vplot
