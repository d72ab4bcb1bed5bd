// What each of the twelve controls is: ID, name, range, step, skew, default and unit,
// and the words the plug-in's window shows for it. Plain data with no JUCE in it, so
// that everything that shows or sets the controls (the plug-in, its window, the web
// page, the tools) reads them from here and cannot drift apart. Adding a control is one
// entry here, its ID in parameter_ids.h and its use in the signal chain.
#pragma once

#include "parameter_ids.h"

namespace vornelle::parameters
{
struct FloatParameter
{
    const char* id;
    const char* name;     // the host's name, and the caption under the control's knob
    float start, end;
    float interval;       // values snap to start + k·interval
    float skew;           // 1 is linear; below 1 gives the low end more of the travel
    float defaultValue;
    const char* label;    // unit shown after the value; empty when unitless
};

struct ChoiceParameter
{
    const char* id;
    const char* name;             // the host's name, and the caption of the control's box
    const char* const* choices;   // the index is what the signal chain receives
    int count;
    int defaultIndex;
    const char* const* items;     // what the window's box shows for each choice
};

// Cutoffs are skewed so the lower third of a host lane covers roughly the first kilohertz.
inline constexpr float cutoffInterval = 0.1f;
inline constexpr float cutoffSkew = 0.35f;

// The ten continuous parameters, in the order the host lists them. The window shows
// their knobs in the same order: the first five in the top row, the rest below.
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

// The boxes' items: shorter words in capitals, the target's named as the LFO's.
inline constexpr const char* typeItems[] = { "BRAIDS OD", "PLAITS OD", "WARPS SAT", "WARPS FOLD",
                                             "VCF CLIP", "PLAITS SHAPE", "CLEAN" };
inline constexpr const char* resonatorItems[] = { "LFO FILTERS", "LFO HP FREQ", "LFO LP FREQ", "LFO DRIVE", "LFO WIDE" };

// The two choices follow the ten continuous parameters.
inline constexpr ChoiceParameter choices[] = {
    { ids::type,      "TYPE", typeChoices,      7, 0, typeItems },
    { ids::resonator, "LFO",  resonatorChoices, 5, 0, resonatorItems },
};

inline constexpr int floatCount = (int) (sizeof (floats) / sizeof (floats[0]));
inline constexpr int choiceCount = (int) (sizeof (choices) / sizeof (choices[0]));
static_assert (floatCount + choiceCount == ids::count);

// The table lists the controls in the host's order: the floats, then the choices.
constexpr bool followsTheHostsOrder()
{
    for (int i = 0; i < floatCount; ++i)
        if (ids::indexOf (floats[i].id) != i)
            return false;
    for (int i = 0; i < choiceCount; ++i)
        if (ids::indexOf (choices[i].id) != floatCount + i)
            return false;
    return true;
}
static_assert (followsTheHostsOrder());
static_assert (sizeof (typeItems) == sizeof (typeChoices) && sizeof (resonatorItems) == sizeof (resonatorChoices));
} // namespace vornelle::parameters
