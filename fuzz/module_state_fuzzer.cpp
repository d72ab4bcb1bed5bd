// libFuzzer target: arbitrary bytes as the component state stream a host stores in its
// project (or XML text wrapped as the processor writes it, see state_input.h), handed to
// the real module through IComponent::setState and the controller's setComponentState.
// The module must survive it, keep every parameter on the 0..1 host scale, and still
// save and process afterwards.
#include "host_error.h"
#include "module_loader.h"
#include "plugin_instance.h"
#include "state_input.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "module state fuzzer: %s\n", what);
    std::abort();
}

vhost::PluginInstance& instance()
{
    static auto module = vhost::Vst3Module::open (VORNELLE_FUZZ_BUNDLE);
    static vhost::PluginInstance plugin (*module);
    return plugin;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return -1;

    auto& plugin = instance();
    try
    {
        plugin.loadState (stateBytesFromFuzzInput (data, size));
    }
    catch (const vhost::HostError&)
    {
        // Refusing a damaged state is the right answer.
    }

    for (const auto& parameter : plugin.parameters())
    {
        const auto v = plugin.controller().getParamNormalized (parameter.id);
        if (! (v >= 0.0 && v <= 1.0))
            fail ("a parameter left the 0..1 host scale");
    }

    const auto saved = plugin.saveState();
    if (saved.empty())
        fail ("the module saved an empty state");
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
            fail ("a sample left [-1, 1]");
    return 0;
}
