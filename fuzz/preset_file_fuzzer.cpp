// libFuzzer target: arbitrary bytes as a .vstpreset file a user hands to
// `vornelle-host render --preset`. The reader must refuse what it cannot read with a
// UsageError and nothing else, and what it reads must survive being written again; a
// file it reads is loaded into the real module, which must keep every parameter on the
// 0..1 host scale, save a state that loads back as itself, and process within full scale.
#include "host_error.h"
#include "module_loader.h"
#include "plugin_instance.h"
#include "preset_file.h"
#include "render.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "preset file fuzzer: %s\n", what);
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

    vhost::PresetFile preset;
    try
    {
        preset = vhost::decodePresetFile ({ data, data + size }, "fuzz input");
    }
    catch (const vhost::UsageError&)
    {
        return 0;   // a damaged or foreign file, refused in one line
    }

    // What was read is what a file written from it reads back as.
    const auto again = vhost::decodePresetFile (vhost::encodePresetFile (preset), "re-encoded");
    if (again.classId != preset.classId || again.componentState != preset.componentState
        || again.controllerState != preset.controllerState || again.metaInfo != preset.metaInfo)
        fail ("a preset does not survive being written and read again");

    auto& plugin = instance();
    try
    {
        vhost::loadPresetFile (plugin, preset);
    }
    catch (const vhost::HostError&)
    {
        // Another plug-in's preset, or a state the module refuses; whatever the module
        // was handed before the refusal, it must still be sound.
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
    if (plugin.saveState() != saved)
        fail ("a saved state does not load back as itself");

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
