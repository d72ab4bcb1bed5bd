// What the fuzz targets that feed the real module share: one instance for the whole run,
// and the checks that it is still sound after whatever it was handed.
#pragma once

#include "module_loader.h"
#include "plugin_instance.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzz
{
[[noreturn]] inline void fail (const char* target, const char* what)
{
    std::fprintf (stderr, "%s fuzzer: %s\n", target, what);
    std::abort();
}

// Made once and kept to the end of the process: libFuzzer exits without unwinding.
inline vhost::PluginInstance& moduleInstance()
{
    static auto module = vhost::Vst3Module::open (VORNELLE_FUZZ_BUNDLE);
    static vhost::PluginInstance plugin (*module);
    return plugin;
}

// Every parameter on the 0..1 host scale, a state saved that loads again, and a block
// processed within full scale. Returns the state it saved.
inline std::vector<char> checkModuleIsSound (vhost::PluginInstance& plugin, const char* target)
{
    for (const auto& parameter : plugin.parameters())
    {
        const auto v = plugin.controller().getParamNormalized (parameter.id);
        if (! (v >= 0.0 && v <= 1.0))
            fail (target, "a parameter left the 0..1 host scale");
    }

    const auto saved = plugin.saveState();
    if (saved.empty())
        fail (target, "the module saved an empty state");
    plugin.loadState (saved);

    if (! plugin.isProcessing())
        plugin.startProcessing ({ 48000.0, 64, Steinberg::Vst::kRealtime });
    float left[64], right[64], outLeft[64], outRight[64];
    for (int n = 0; n < 64; ++n)
    {
        left[n] = std::sin ((float) n * 0.3f);
        right[n] = n % 2 == 0 ? 1.0f : -1.0f;
    }
    const float* in[] = { left, right };
    float* out[] = { outLeft, outRight };
    plugin.processStereoBlock (in, out, 64, nullptr);
    for (int n = 0; n < 64; ++n)
        if (! (std::abs (outLeft[n]) <= 1.0f && std::abs (outRight[n]) <= 1.0f))
            fail (target, "a sample left [-1, 1]");
    return saved;
}
} // namespace fuzz
