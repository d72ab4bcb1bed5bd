// The chain as it was first written: one channel after the other, every value worked out
// again for every sample. Kept unchanged as the yardstick the block-wise chain is timed
// against and compared with, bit for bit.
#pragma once

#include "chain.h"

namespace vornelle::plain {

// Same contract as vornelle::processStereoBlock.
void processStereoBlock(DspState& state, const BlockParameters& params,
                        float* left, float* right, int numSamples) noexcept;

} // namespace vornelle::plain
