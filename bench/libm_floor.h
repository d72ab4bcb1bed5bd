// The "libm floor" of a setting: the maths-library calls the chain's formulas cannot
// avoid per frame, made with the very arguments the chain would pass, and nothing else.
// No chain can run that setting faster than these calls alone.
#pragma once

#include "chain.h"

#include <string>
#include <vector>

namespace vornelle::bench {

struct LibmCalls {
    int frames = 0;
    int tanhPerFrame = 0;   // tanh(k·c) per channel, and tanh(k) while the drive moves
    int fmodPerFrame = 0;   // fmod(p, 4) per channel: the fold
    int powPerFrame = 0;    // pow(2, 2.25·m): a filter target's frequency ratio
    int floorPerFrame = 0;  // floor(cycles): the modulator's phase
    std::vector<float> tanhArgs, fmodArgs, powArgs, floorArgs;  // frame after frame

    std::string describe() const;  // e.g. "3 tanh + 1 floor"
    bool empty() const { return tanhPerFrame + fmodPerFrame + powPerFrame + floorPerFrame == 0; }
};

// Walks the setting block by block over the input as the chain does (block-constant
// calls are left out: they are shared by the block's frames).
LibmCalls gatherLibmCalls(const BlockParameters& p, double sampleRate, const std::vector<float>& left,
                          const std::vector<float>& right, int blockSize);

// One pass over every frame's calls; returns seconds. sink receives the results.
double timeLibmCalls(const LibmCalls& calls, std::vector<float>& sink);

} // namespace vornelle::bench
