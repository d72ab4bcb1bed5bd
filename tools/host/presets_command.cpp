// `presets`: the factory sounds, with what each one does.
#include "commands.h"

#include "host_error.h"
#include "json_output.h"

#include <filesystem>
#include <iostream>

namespace vhost
{
std::string factorySoundList()
{
    std::error_code ignored;
    const auto self = std::filesystem::read_symlink ("/proc/self/exe", ignored);
    const auto path = findFactorySoundList (self.string());
    if (path.empty())
        throw UsageError ("no factory sound list found (it installs to <prefix>/share/vornelle-filters/factory.json)");
    return path;
}

std::vector<FactorySound> loadFactorySounds()
{
    return readFactorySounds (factorySoundList());
}

Command addPresetsCommand (CLI::App& tool)
{
    struct Options
    {
        bool json = false, names = false;
    };
    auto options = std::make_shared<Options>();
    auto* command = addCommand (tool, "presets",
                                "Lists the factory sounds, each with a line on what it does. Render one with\n"
                                "`vornelle-host render [INPUT] OUTPUT --preset NAME`.");
    command->add_flag ("--json", options->json, "print JSON: [{name, description, values: {ID: VALUE}}]");
    command->add_flag ("--names", options->names, "print the names only, one a line (for scripts)");

    return { command, [options]
             {
                 const auto list = factorySoundList();
                 const auto sounds = readFactorySounds (list);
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
                         Json values = Json::object();
                         for (const auto& value : sound.values)
                             values[value.name] = value.value;
                         entries.push_back ({ { "name", sound.name }, { "description", sound.description }, { "values", values } });
                     }
                     printJson (entries, std::cout);
                     return 0;
                 }
                 for (const auto& sound : sounds)
                     std::cout << sound.name << "\n    " << sound.description << "\n";
                 std::cout << "\n(" << sounds.size() << " sounds, from " << list << ")\n";
                 return 0;
             } };
}
} // namespace vhost
