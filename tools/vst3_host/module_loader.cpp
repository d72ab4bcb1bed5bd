// Opens a VST3 module with dlopen and hands out its plug-in factory.
#include "module_loader.h"

#include "host_error.h"

#include <dlfcn.h>
#include <sys/utsname.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace vhost
{
namespace
{
std::string architectureFolder()
{
    utsname names {};
    std::string machine = uname (&names) == 0 ? names.machine : "x86_64";
    return machine + "-linux";
}

// dlerror() texts start with the path, which the caller prints already.
std::string lastLoaderError()
{
    const char* text = dlerror();
    return text != nullptr ? text : "unknown loader error";
}
} // namespace

std::string moduleFileInBundle (const std::string& bundlePath)
{
    // "X.vst3/", "X.vst3/Contents/x86_64-linux/../.." and "X.vst3" all name the same bundle.
    auto bundle = fs::path (bundlePath).lexically_normal();
    if (bundle.filename().empty())
        bundle = bundle.parent_path();
    const auto stem = bundle.stem().string();
    return (bundle / "Contents" / architectureFolder() / (stem + ".so")).string();
}

std::unique_ptr<Vst3Module> Vst3Module::open (const std::string& path)
{
    std::error_code error;
    const auto status = fs::status (path, error);

    if (! fs::exists (status))
        throw HostError ("no such bundle or module: " + path);

    std::unique_ptr<Vst3Module> result (new Vst3Module());

    if (fs::is_directory (status))
    {
        result->module = moduleFileInBundle (path);
        result->bundle = fs::path (result->module).parent_path().parent_path().parent_path().string();
        if (! fs::is_regular_file (result->module, error))
            throw HostError ("not a VST3 bundle (no " + fs::relative (result->module, path, error).string()
                             + " inside): " + path);
    }
    else
    {
        result->module = path;
    }

    // A bare file name would make dlopen search the library path instead.
    result->module = fs::absolute (result->module, error).lexically_normal().string();

    // RTLD_LOCAL keeps the module's symbols (its own copy of JUCE) away from ours.
    result->handle = dlopen (result->module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (result->handle == nullptr)
        throw HostError ("not a loadable VST3 module: " + lastLoaderError());

    using FactoryFunction = Steinberg::IPluginFactory* (*)();
    auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (result->handle, "GetPluginFactory"));
    if (getFactory == nullptr)
        throw HostError ("not a VST3 module (no GetPluginFactory export): " + result->module);

    result->moduleEntry = reinterpret_cast<EntryFunction> (dlsym (result->handle, "ModuleEntry"));
    result->moduleExit = reinterpret_cast<ExitFunction> (dlsym (result->handle, "ModuleExit"));

    // Linux modules must be entered before anything else is asked of them.
    if (result->moduleEntry != nullptr)
    {
        if (! result->moduleEntry (result->handle))
            throw HostError ("the module refused to start (ModuleEntry returned false): " + result->module);
        result->entered = true;
    }

    result->pluginFactory = getFactory();
    if (result->pluginFactory == nullptr)
        throw HostError ("the module has no plug-in factory (GetPluginFactory returned null): " + result->module);

    return result;
}

bool Vst3Module::exportsSymbol (const char* name) const
{
    return handle != nullptr && dlsym (handle, name) != nullptr;
}

Vst3Module::~Vst3Module()
{
    // Factory first, then ModuleExit, and only then may the code go away.
    if (pluginFactory != nullptr)
        pluginFactory->release();
    if (entered && moduleExit != nullptr)
        moduleExit();
    if (handle != nullptr)
        dlclose (handle);
}
} // namespace vhost
