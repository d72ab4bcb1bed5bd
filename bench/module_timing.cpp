// Drives the plug-in module through tools/host's loader, instance and renderer.
#include "module_timing.h"

#include "module_loader.h"
#include "plugin_instance.h"
#include "render.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>

namespace vornelle::bench {

// Keeps the loader's types out of the header. The module it owns must outlive the plug-in
// instances made from it; those are locals of the methods below.
struct ModuleBench::Loaded {
    std::unique_ptr<vhost::Vst3Module> module;
};

ModuleBench::ModuleBench(const std::string& bundlePath) : loaded(std::make_unique<Loaded>())
{
    loaded->module = vhost::Vst3Module::open(bundlePath);
}

// Defaulted here, where Loaded is complete, so that unique_ptr can delete it.
ModuleBench::~ModuleBench() = default;

double ModuleBench::nsPerFrame(const BlockParameters& p, const std::vector<float>& left,
                               const std::vector<float>& right, int blockSize, int repetitions)
{
    const int frames = static_cast<int>(left.size());
    vhost::RenderRequest request;
    request.input.setSize(2, frames);
    request.input.copyFrom(0, 0, left.data(), frames);
    request.input.copyFrom(1, 0, right.data(), frames);
    request.sampleRate = 48000.0;
    request.blockSize = blockSize;
    request.processMode = vhost::ProcessSettings {}.processMode;
    for (const auto& [id, value] : settingTexts(p))
        request.settings.push_back({ id, value });

    // One instance serves all repetitions, and only processSeconds is compared, so creating it
    // does not enter the figure.
    vhost::PluginInstance plugin(*loaded->module);
    double best = 1e30;
    for (int r = 0; r < repetitions; ++r)
        best = std::min(best, vhost::renderWithInstance(plugin, request).processSeconds);
    return best * 1e9 / frames;
}

ModuleBench::Lifecycle ModuleBench::lifecycle(int repetitions)
{
    std::vector<double> times;
    for (int r = 0; r < repetitions; ++r) {
        const auto started = std::chrono::steady_clock::now();
        {
            // The inner scope destroys the instance before the clock is read again, so teardown is
            // included in the time.
            vhost::PluginInstance plugin(*loaded->module);
            plugin.startProcessing({ 48000.0, 512, vhost::ProcessSettings {}.processMode });
        }
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
    }
    std::sort(times.begin(), times.end());
    // Needs at least one repetition. For an even count the median is the upper of the two middle
    // values: with 20 runs, index 10, the eleventh smallest.
    return { times.front(), times[times.size() / 2] };
}

long long ModuleBench::instanceBytes()
{
    auto heapInUse = [] {
        const struct mallinfo2 info = mallinfo2();
        // glibc counts large blocks obtained through mmap separately, in hblkhd, so both fields
        // are added.
        return static_cast<long long>(info.uordblks + info.hblkhd);
    };
    // The first instance also sets up what the module shares between instances.
    vhost::PluginInstance first(*loaded->module);
    first.startProcessing({ 48000.0, 512, vhost::ProcessSettings {}.processMode });
    const long long before = heapInUse();
    vhost::PluginInstance second(*loaded->module);
    second.startProcessing({ 48000.0, 512, vhost::ProcessSettings {}.processMode });
    // Read while both instances are still alive, so the difference is what the second one holds
    // after preparation.
    return heapInUse() - before;
}

} // namespace vornelle::bench
