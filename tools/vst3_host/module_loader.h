// Opens a VST3 module (a .vst3 bundle or the shared object inside it) with dlopen and
// hands out its plug-in factory; closes it again in the order the VST3 rules ask for.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <memory>
#include <string>

namespace vhost
{
class Vst3Module
{
public:
    // Throws HostError with one line when the path is missing, is not a loadable module,
    // lacks GetPluginFactory, or its factory is null.
    static std::unique_ptr<Vst3Module> open (const std::string& bundleOrModulePath);

    ~Vst3Module();
    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

    Steinberg::IPluginFactory& factory() const noexcept { return *pluginFactory; }

    const std::string& bundlePath() const noexcept { return bundle; }   // empty for a bare .so
    const std::string& modulePath() const noexcept { return module; }

    bool exportsSymbol (const char* name) const;

private:
    Vst3Module() = default;

    using EntryFunction = bool (*) (void*);
    using ExitFunction = bool (*)();

    void* handle = nullptr;
    EntryFunction moduleEntry = nullptr;
    ExitFunction moduleExit = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* pluginFactory = nullptr;
    std::string bundle, module;
};

// The shared object a bundle holds for this machine: Contents/<arch>-linux/<name>.so.
// Exposed for the error messages and the info output.
std::string moduleFileInBundle (const std::string& bundlePath);
} // namespace vhost
