// The texts on the plug-in's face: knob captions in screen order and the two boxes'
// items in choice order. Plain data with no JUCE in it, so that the web page shows the
// very same words.
#pragma once

#include "plugin/parameter_ids.h"

namespace vornelle::captions
{
// Top row, then bottom row, left to right; the parameter each knob sets is in knobIds.
inline constexpr const char* knobCaptions[] = { "HP RES", "LP RES", "MOTION", "DRIVE", "WIDE",
                                                "HP FREQ", "LP FREQ", "TIME", "GAIN", "MIX" };
inline constexpr const char* knobIds[] = { ids::hpRes, ids::lpRes, ids::motion, ids::drive, ids::wide,
                                           ids::hpFreq, ids::lpFreq, ids::time, ids::gain, ids::mix };

inline constexpr const char* typeItems[] = { "BRAIDS OD", "PLAITS OD", "WARPS SAT", "WARPS FOLD",
                                             "VCF CLIP", "PLAITS SHAPE", "CLEAN" };
inline constexpr const char* targetItems[] = { "LFO FILTERS", "LFO HP FREQ", "LFO LP FREQ", "LFO DRIVE", "LFO WIDE" };
} // namespace vornelle::captions
