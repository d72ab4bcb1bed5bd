/*
 * Renders a setting through the LV2 bundle opened by the constructor and converts the best run's
 * seconds to nanoseconds per stereo frame.
 */
#include "lv2_timing.h"

#include "lv2_host.h"

#include <algorithm>

namespace vornelle::bench {

Lv2Bench::Lv2Bench(const std::string& bundlePath, const std::string& pluginUri)
    : bundle(std::make_unique<vlv2::Lv2Bundle>(bundlePath, pluginUri))
{
}

// Defined here because the header only forward-declares Lv2Bundle, and unique_ptr needs the
// complete type to delete it.
Lv2Bench::~Lv2Bench() = default;

double Lv2Bench::nsPerFrame(const BlockParameters& p, const std::vector<float>& left,
                            const std::vector<float>& right, int blockSize, int repetitions)
{
    const int frames = static_cast<int>(left.size());
    vlv2::Lv2RenderRequest request;
    request.input.setSize(2, frames);
    request.input.copyFrom(0, 0, left.data(), frames);
    request.input.copyFrom(1, 0, right.data(), frames);
    request.sampleRate = 48000.0;
    request.blockSize = blockSize;
    for (const auto& [id, value] : settingTexts(p))
        request.settings.push_back({ id, std::stof(value) });

    return bundle->bestRunSeconds(request, repetitions) * 1e9 / frames;
}

} // namespace vornelle::bench
