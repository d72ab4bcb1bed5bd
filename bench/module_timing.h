// Timing the plug-in as a host runs it: the VST3 bundle loaded with dlopen, one instance
// created through its factory, audio pushed through IAudioProcessor::process.
#pragma once

#include "bench_cases.h"

#include <memory>
#include <string>
#include <vector>

namespace vornelle::bench {

class ModuleBench {
public:
    // Throws (vhost::HostError) when the bundle cannot be loaded.
    explicit ModuleBench(const std::string& bundlePath);
    ~ModuleBench();

    // Best of `repetitions` renders of the input at 48 kHz in blocks of blockSize: ns per
    // stereo frame of process() calls alone.
    double nsPerFrame(const BlockParameters& p, const std::vector<float>& left, const std::vector<float>& right,
                      int blockSize, int repetitions);

    // One instance created, connected, prepared (48 kHz, 512) and destroyed, in µs:
    // the best and the median of `repetitions`.
    struct Lifecycle {
        double bestMicroseconds;
        double medianMicroseconds;
    };
    Lifecycle lifecycle(int repetitions);

    // Heap bytes one more prepared instance holds while the module is loaded.
    long long instanceBytes();

private:
    struct Loaded;
    std::unique_ptr<Loaded> loaded;
};

} // namespace vornelle::bench
