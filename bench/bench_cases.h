// The settings the benchmark times, and the maths-library calls each needs per frame.
#pragma once

#include "chain.h"

#include <string>
#include <utility>
#include <vector>

namespace vornelle::bench {

struct BenchCase {
    const char* name;
    BlockParameters params;
};

// Every case, in the order the table prints them.
const std::vector<BenchCase>& benchCases();

// The same settings as "parameter ID = value" texts, for the plug-in module.
std::vector<std::pair<std::string, std::string>> settingTexts(const BlockParameters& p);

} // namespace vornelle::bench
