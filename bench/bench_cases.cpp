// The timed settings: the defaults, the shapes with both filters, and the modulated cases.
#include "bench_cases.h"

#include "block_parameters.h"
#include "parameter_values.h"

#include <cstdio>

namespace vornelle::bench {

namespace {

std::string text(float v)
{
    char s[32];
    std::snprintf(s, sizeof s, "%.9g", static_cast<double>(v));
    return s;
}

} // namespace

// One row per setting, the fields in BlockParameters order. Type: 0 Braids Overdrive,
// 1 Plaits Overdrive, 3 Warps Fold. Target: 0 Filters, 2 LP Freq, 3 Drive, 4 Wide. The
// plug-in's defaults (the first row): both filters off (hp 0 Hz, lp 22 kHz), no drive,
// no motion, mix 1.
const std::vector<BenchCase>& benchCases()
{
    static const std::vector<BenchCase> cases {
        //                    hpRes lpRes motion drive wide hpFreq  lpFreq    time  gain   mix   type  target
        { "defaults",       { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,   22000.0f, 0.0f, 0.0f,  1.0f, 0.0f, 0.0f } },
        { "braids+filters", { 0.3f, 0.5f, 0.0f, 0.5f, 0.0f, 100.0f, 5000.0f,  0.0f, 0.0f,  1.0f, 0.0f, 0.0f } },
        { "fold+filters",   { 0.3f, 0.5f, 0.0f, 0.5f, 0.0f, 100.0f, 5000.0f,  0.0f, 0.0f,  1.0f, 3.0f, 0.0f } },
        { "plaits+wide",    { 0.0f, 0.7f, 0.0f, 0.4f, 0.5f, 0.0f,   3000.0f,  0.0f, -6.0f, 0.8f, 1.0f, 0.0f } },
        { "filter motion",  { 0.6f, 0.8f, 0.8f, 0.3f, 0.0f, 200.0f, 3000.0f,  0.3f, 0.0f,  1.0f, 1.0f, 0.0f } },
        { "lp motion",      { 0.0f, 0.8f, 0.8f, 0.0f, 0.0f, 0.0f,   3000.0f,  0.0f, 0.0f,  1.0f, 0.0f, 2.0f } },
        { "wide motion",    { 0.0f, 0.0f, 0.8f, 0.0f, 0.4f, 0.0f,   22000.0f, 0.0f, 0.0f,  1.0f, 0.0f, 4.0f } },
        { "worst",          { 0.9f, 0.9f, 1.0f, 0.7f, 0.5f, 200.0f, 3000.0f,  0.5f, 3.0f,  0.7f, 0.0f, 3.0f } },
    };
    return cases;
}


std::vector<std::pair<std::string, std::string>> settingTexts(const BlockParameters& p)
{
    float values[ids::count];
    parameters::valuesFrom(p, values);
    std::vector<std::pair<std::string, std::string>> texts;
    for (int i = 0; i < ids::count; ++i) {
        const bool choice = parameters::findChoice(ids::all[i]) != nullptr;
        texts.emplace_back(ids::all[i], choice ? std::to_string(static_cast<int>(values[i])) : text(values[i]));
    }
    return texts;
}

} // namespace vornelle::bench
