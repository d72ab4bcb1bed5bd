// `presets`: the factory sounds, with what each one does.
#include "commands.h"

#include "audio_io.h"
#include "factory_presets.h"
#include "host_error.h"
#include "json_output.h"

#include <filesystem>
#include <iostream>

namespace vhost
{
namespace
{
// Each sound's preset, into the folder under the sound's name; each path is printed once written.
void writeVst3Presets (const std::vector<FactorySound>& sounds, const std::string& bundle, const std::string& folder)
{
    // The error code only keeps this call from throwing. The check below decides, so a folder that
    // already exists is accepted and a path that is no folder is refused before the plug-in loads.
    std::error_code error;
    std::filesystem::create_directories (folder, error);
    if (! std::filesystem::is_directory (folder))
        throw UsageError ("cannot make the folder " + folder);

    // Opened once and used for every sound.
    auto module = Vst3Module::open (bundle);
    for (const auto& sound : sounds)
    {
        // Sounds are handled one at a time, so when one fails, the files written before it stay in
        // the folder and their paths have already been printed.
        const auto bytes = factoryPresetFile (*module, sound);
        const auto path = (std::filesystem::path (folder) / (sound.name + ".vstpreset")).string();
        writeFileAtomically (path, bytes, ExistingFile::replace);   // the folder holds the list's files, made again
        std::cout << path << "\n";
    }
}
} // namespace

Command addPresetsCommand (CLI::App& tool)
{
    // Filled by the parser after this function returns; the callback shares ownership, so the
    // fields live as long as the command can run.
    struct Options
    {
        bool json = false, names = false;
        std::string vst3Folder;
        BundleArguments bundles;
    };
    auto options = std::make_shared<Options>();
    auto* command = addCommand (tool, "presets",
                                "Lists the factory sounds, each with a line on what it does. Render one with\n"
                                "`vornelle-host render [INPUT] OUTPUT --preset NAME`.");
    command->add_flag ("--json", options->json, "print JSON: [{name, description, values: {ID: VALUE}}]");
    command->add_flag ("--names", options->names, "print the names only, one a line (for scripts)");
    command->add_option ("--write-vst3", options->vst3Folder,
                         "write each sound as NAME.vstpreset into this folder, through the plug-in's own state "
                         "(files of those names are replaced: the folder holds the list's presets)")
        ->type_name ("DIR");
    addBundleOption (*command, options->bundles);

    return { command, [options]
             {
                 // The list is read first in every mode, so a failure to read it ends the command
                 // before any output or folder is made.
                 const auto list = factorySoundList();
                 const auto sounds = readFactorySounds (list);
                 // The modes are tried in a fixed order and the first one given wins:
                 // --write-vst3, then --names, then --json, then the readable listing.
                 if (! options->vst3Folder.empty())
                 {
                     // Only this mode needs a plug-in, so the bundle is looked for here and the
                     // listings work without one.
                     writeVst3Presets (sounds, pickBundle (options->bundles), options->vst3Folder);
                     return 0;
                 }
                 if (options->names)
                 {
                     for (const auto& sound : sounds)
                         std::cout << sound.name << "\n";
                     return 0;
                 }
                 if (options->json)
                 {
                     auto entries = Json::array();
                     for (const auto& sound : sounds)
                     {
                         // Made an object explicitly, so that a sound without values prints {} and
                         // not null.
                         Json values = Json::object();
                         // Values typed as numbers become JSON numbers and choice names stay
                         // strings. If a name occurs twice, the later value replaces the earlier
                         // one but keeps its place in the order.
                         for (const auto& value : sound.values)
                             values[value.name] = numberOrText (value.value);
                         entries.push_back ({ { "name", sound.name }, { "description", sound.description }, { "values", values } });
                     }
                     printJson (entries, std::cout);
                     return 0;
                 }
                 for (const auto& sound : sounds)
                     std::cout << sound.name << "\n    " << sound.description << "\n";
                 // The count and the source of the list appear only in the readable form; --names
                 // and --json print nothing beyond their data.
                 std::cout << "\n(" << sounds.size() << " sounds, from " << list << ")\n";
                 return 0;
             },
             {} };
}
} // namespace vhost
