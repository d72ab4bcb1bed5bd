// What a plug-in factory says about itself and its classes, read through IPluginFactory,
// IPluginFactory2 and IPluginFactory3 into plain values.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vhost
{
struct FactoryInfo
{
    std::string vendor, url, email;
    std::int32_t flags = 0;
    bool hasFactory2 = false, hasFactory3 = false;
};

struct ClassInfo
{
    int index = 0;
    Steinberg::TUID cid {};
    std::string category, name;
    std::int32_t cardinality = 0;

    // From PClassInfo2 (IPluginFactory2).
    std::string subCategories, vendor, version, sdkVersion;
    std::uint32_t classFlags = 0;

    // The same strings as PClassInfoW (IPluginFactory3), for comparison with the above.
    struct Unicode { std::string name, subCategories, vendor, version, sdkVersion; };
    std::optional<Unicode> unicode;

    std::array<std::uint32_t, 4> cidWords() const;
    std::string cidHex() const;
};

FactoryInfo readFactoryInfo (Steinberg::IPluginFactory&);
std::vector<ClassInfo> readClassInfos (Steinberg::IPluginFactory&);

// Names of the factory flag bits that are set ("unicode", …).
std::vector<std::string> factoryFlagNames (std::int32_t flags);
} // namespace vhost
