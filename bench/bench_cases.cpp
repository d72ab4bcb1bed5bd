// The timed settings: the defaults, the shapes with both filters, and the modulated cases.
#include "bench_cases.h"

#include <cstdio>

namespace vornelle::bench {

namespace {

// The plug-in's defaults: both filters off, no drive, no motion, fully wet.
BlockParameters defaults()
{
    BlockParameters p {};
    p.lpFreq = 22000.0f;
    p.mix = 1.0f;
    return p;
}

BlockParameters withShapeAndFilters(float type)
{
    BlockParameters p = defaults();
    p.type = type;
    p.drive = 0.5f;
    p.hpFreq = 100.0f;
    p.hpRes = 0.3f;
    p.lpFreq = 5000.0f;
    p.lpRes = 0.5f;
    return p;
}

std::vector<BenchCase> makeCases()
{
    std::vector<BenchCase> cases;
    cases.push_back({ "defaults", defaults() });
    cases.push_back({ "braids+filters", withShapeAndFilters(0.0f) });
    cases.push_back({ "fold+filters", withShapeAndFilters(3.0f) });

    BlockParameters p = defaults();
    p.type = 1.0f;
    p.drive = 0.4f;
    p.gain = -6.0f;
    p.lpFreq = 3000.0f;
    p.lpRes = 0.7f;
    p.wide = 0.5f;
    p.mix = 0.8f;
    cases.push_back({ "plaits+wide", p });

    p = defaults();
    p.type = 1.0f;
    p.drive = 0.3f;
    p.hpFreq = 200.0f;
    p.hpRes = 0.6f;
    p.lpFreq = 3000.0f;
    p.lpRes = 0.8f;
    p.motion = 0.8f;
    p.time = 0.3f;
    p.resonator = 0.0f;
    cases.push_back({ "filter motion", p });

    p = defaults();
    p.lpFreq = 3000.0f;
    p.lpRes = 0.8f;
    p.motion = 0.8f;
    p.resonator = 2.0f;
    cases.push_back({ "lp motion", p });

    p = defaults();
    p.wide = 0.4f;
    p.motion = 0.8f;
    p.resonator = 4.0f;
    cases.push_back({ "wide motion", p });

    p = defaults();
    p.type = 0.0f;
    p.drive = 0.7f;
    p.gain = 3.0f;
    p.hpFreq = 200.0f;
    p.hpRes = 0.9f;
    p.lpFreq = 3000.0f;
    p.lpRes = 0.9f;
    p.wide = 0.5f;
    p.mix = 0.7f;
    p.motion = 1.0f;
    p.time = 0.5f;
    p.resonator = 3.0f;
    cases.push_back({ "worst", p });
    return cases;
}

std::string text(float v)
{
    char s[32];
    std::snprintf(s, sizeof s, "%.9g", static_cast<double>(v));
    return s;
}

} // namespace

const std::vector<BenchCase>& benchCases()
{
    static const std::vector<BenchCase> cases = makeCases();
    return cases;
}

std::vector<std::pair<std::string, std::string>> settingTexts(const BlockParameters& p)
{
    return { { "hp_res", text(p.hpRes) }, { "lp_res", text(p.lpRes) }, { "motion", text(p.motion) },
             { "drive", text(p.drive) },   { "wide", text(p.wide) },     { "hp_freq", text(p.hpFreq) },
             { "lp_freq", text(p.lpFreq) }, { "time", text(p.time) },    { "gain", text(p.gain) },
             { "mix", text(p.mix) },       { "type", std::to_string(static_cast<int>(p.type)) },
             { "resonator", std::to_string(static_cast<int>(p.resonator)) } };
}

} // namespace vornelle::bench
