// What each of the twelve parameters is: ID, name, range, step, skew, default and unit.
// Plain data with no JUCE in it, so that everything that shows or sets the parameters
// (the plug-in, the web page) reads them from here and cannot drift apart.
#pragma once

#include "plugin/parameter_ids.h"

namespace vornelle::parameters
{
struct FloatParameter
{
    const char* id;
    const char* name;
    float start, end;
    float interval;       // values snap to start + k·interval
    float skew;           // 1 is linear; below 1 gives the low end more of the travel
    float defaultValue;
    const char* label;    // unit shown after the value; empty when unitless
};

struct ChoiceParameter
{
    const char* id;
    const char* name;
    const char* const* choices;   // the index is what the signal chain receives
    int count;
    int defaultIndex;
};

// Cutoffs are skewed so the lower third of a host lane covers roughly the first kilohertz.
inline constexpr float cutoffInterval = 0.1f;
inline constexpr float cutoffSkew = 0.35f;

// The ten continuous parameters, in the order the host lists them.
inline constexpr FloatParameter floats[] = {
    { ids::hpRes,  "HP RES",  0.0f,   1.0f,     0.01f,          1.0f,       0.0f,     "" },
    { ids::lpRes,  "LP RES",  0.0f,   1.0f,     0.01f,          1.0f,       0.0f,     "" },
    { ids::motion, "MOTION",  -1.0f,  1.0f,     0.01f,          1.0f,       0.0f,     "" },
    { ids::drive,  "DRIVE",   0.0f,   1.0f,     0.01f,          1.0f,       0.0f,     "" },
    { ids::wide,   "WIDE",    0.0f,   1.0f,     0.01f,          1.0f,       0.0f,     "" },
    { ids::hpFreq, "HP FREQ", 0.0f,   22000.0f, cutoffInterval, cutoffSkew, 0.0f,     "Hz" },
    { ids::lpFreq, "LP FREQ", 200.0f, 22000.0f, cutoffInterval, cutoffSkew, 22000.0f, "Hz" },
    { ids::time,   "TIME",    -1.0f,  1.0f,     0.01f,          1.0f,       0.0f,     "" },
    { ids::gain,   "GAIN",    -18.0f, 18.0f,    0.01f,          1.0f,       0.0f,     "dB" },
    { ids::mix,    "MIX",     0.0f,   1.0f,     0.01f,          1.0f,       1.0f,     "" },
};

// The choice order is the saturation shape index and the motion target index.
inline constexpr const char* typeChoices[] = { "Braids Overdrive", "Plaits Overdrive", "Warps Saturation",
                                               "Warps Fold", "VCF Clip", "Plaits Shape", "Clean" };
inline constexpr const char* resonatorChoices[] = { "Filters", "HP Freq", "LP Freq", "Drive", "Wide" };

// The two choices follow the ten continuous parameters.
inline constexpr ChoiceParameter choices[] = {
    { ids::type,      "TYPE", typeChoices,      7, 0 },
    { ids::resonator, "LFO",  resonatorChoices, 5, 0 },
};
} // namespace vornelle::parameters
