// libFuzzer target: arbitrary bytes as a .vstpreset file a user hands to
// `vornelle-host render --preset`. The reader must refuse what it cannot read with a
// UsageError and nothing else; a file it reads is loaded into the real module, which
// must keep every parameter on the 0..1 host scale and still save and process.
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
    if (preset.classId.size() != 32)
        fail ("a class ID that is not 32 characters was accepted");

    auto& plugin = instance();
    try
    {
        vhost::loadPresetFile (plugin, preset);
    }
    catch (const vhost::HostError&)
    {
        return 0;   // another plug-in's preset, or states the module refuses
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
    return 0;
}
