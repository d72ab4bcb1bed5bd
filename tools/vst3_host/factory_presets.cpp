// Makes a factory sound's .vstpreset through the plug-in's own state.
#include "factory_presets.h"

#include "parameter_settings.h"
#include "plugin_instance.h"
#include "preset_file.h"

namespace vhost
{
std::vector<char> factoryPresetFile (Vst3Module& module, const FactorySound& sound)
{
    PluginInstance plugin (module);
    const auto parameters = plugin.parameters();
    // Values are set one by one in the sound's order. A value that is refused throws midway, and
    // the local instance goes away with those already set.
    for (const auto& value : sound.values)
    {
        const auto resolved = resolveSetting (plugin, parameters, value);
        plugin.setParameterOnController (resolved.parameter.id, resolved.normalized);
    }
    const auto& component = plugin.componentClass();
    // Braces evaluate left to right, so the component's state is saved before the controller's.
    return encodePresetFile ({ component.cidHex(), plugin.saveState(), plugin.saveControllerState(),
                               presetMetaInfo (sound.name, component.name, component.subCategories) });
}
} // namespace vhost
