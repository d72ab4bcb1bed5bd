// Timing the LV2 build as an LV2 host runs it: the bundle loaded through lilv, one
// instance with every port connected, the settings on its control ports, audio pushed
// through run(). Beside the VST3 module's figures, it shows what the LV2 wrapper costs.
#pragma once

#include "bench_cases.h"

#include <memory>
#include <string>
#include <vector>

namespace vlv2 {
class Lv2Bundle;
}

namespace vornelle::bench {

class Lv2Bench {
public:
    // Throws (vlv2::Lv2Error) when the bundle cannot be loaded.
    Lv2Bench(const std::string& bundlePath, const std::string& pluginUri);
    ~Lv2Bench();

    // Best of `repetitions` renders of the input through one instance at 48 kHz in blocks
    // of blockSize, as the VST3 module's figure is taken: ns per stereo frame of run()
    // calls alone.
    double nsPerFrame(const BlockParameters& p, const std::vector<float>& left, const std::vector<float>& right,
                      int blockSize, int repetitions);

private:
    std::unique_ptr<vlv2::Lv2Bundle> bundle;
};

} // namespace vornelle::bench
