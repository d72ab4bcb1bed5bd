// libFuzzer target: arbitrary bytes as a .vstpreset file a user hands to
// `vornelle-host render --preset`. The reader must refuse what it cannot read with a
// UsageError and nothing else, and what it reads must survive being written again; a
// file it reads is loaded into the real module, which must keep every parameter on the
// 0..1 host scale, save a state that loads back as itself, and process within full scale.
#include "host_error.h"
#include "module_checks.h"
#include "preset_file.h"
#include "render.h"

#include <cstdint>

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
        fuzz::fail ("preset file", "a preset does not survive being written and read again");

    auto& plugin = fuzz::moduleInstance();
    try
    {
        vhost::loadPresetFile (plugin, preset);
    }
    catch (const vhost::HostError&)
    {
        // Another plug-in's preset, or a state the module refuses; whatever the module
        // was handed before the refusal, it must still be sound.
    }
    const auto saved = fuzz::checkModuleIsSound (plugin, "preset file");
    if (plugin.saveState() != saved)
        fuzz::fail ("preset file", "a saved state does not load back as itself");
    return 0;
}
