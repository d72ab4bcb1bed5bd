// Reads factory and class infos into plain values.
#include "factory_info.h"

#include "host_error.h"
#include "vst3_strings.h"

#include <cstring>

namespace vhost
{
using namespace Steinberg;

namespace
{
// The SDK's fixed-size char arrays are not always terminated when full.
template <size_t N>
std::string fixedString (const char8 (&text)[N])
{
    // The length stops at N, so a full array without a terminator yields exactly N characters and
    // nothing past it is read.
    return std::string (text, strnlen (text, N));
}

template <size_t N>
std::string fixedString (const char16 (&text)[N])
{
    // One zeroed element more than the source has keeps the copy terminated even when all N units
    // are in use, since toUtf8 gets no length.
    Vst::TChar copy[N + 1] {};
    std::memcpy (copy, text, sizeof (text));
    return toUtf8 (copy);
}

template <typename Interface>
IPtr<Interface> queryFactory (IPluginFactory& factory)
{
    // A successful queryInterface hands over a reference already counted. owned takes that one
    // over without adding another, so the IPtr's release balances it.
    Interface* result = nullptr;
    if (factory.queryInterface (Interface::iid, reinterpret_cast<void**> (&result)) != kResultOk)
        return {};
    return owned (result);
}
} // namespace

std::array<std::uint32_t, 4> ClassInfo::cidWords() const { return classIdWords (cid); }
std::string ClassInfo::cidHex() const { return classIdHex (cid); }

FactoryInfo readFactoryInfo (IPluginFactory& factory)
{
    // Zeroed first, so a field the factory leaves alone reads as an empty string or 0.
    PFactoryInfo raw {};
    if (factory.getFactoryInfo (&raw) != kResultOk)
        throw HostError ("the plug-in factory gives no factory info");

    FactoryInfo info;
    info.vendor = fixedString (raw.vendor);
    info.url = fixedString (raw.url);
    info.email = fixedString (raw.email);
    info.flags = raw.flags;
    // The temporary pointer releases its reference at the end of the statement; just the yes or no
    // is kept.
    info.hasFactory2 = queryFactory<IPluginFactory2> (factory) != nullptr;
    info.hasFactory3 = queryFactory<IPluginFactory3> (factory) != nullptr;
    return info;
}

// PClassInfo is required: one failing index throws and the classes read so far are dropped. The
// two later interfaces are optional and are asked with the same index i, so all three answers land
// in one ClassInfo.
std::vector<ClassInfo> readClassInfos (IPluginFactory& factory)
{
    auto factory2 = queryFactory<IPluginFactory2> (factory);
    auto factory3 = queryFactory<IPluginFactory3> (factory);

    std::vector<ClassInfo> classes;
    const auto count = factory.countClasses();

    for (int32 i = 0; i < count; ++i)
    {
        ClassInfo info;
        info.index = i;

        PClassInfo basic {};
        if (factory.getClassInfo (i, &basic) != kResultOk)
            throw HostError ("the plug-in factory gives no info for class " + std::to_string (i));
        std::memcpy (info.cid, basic.cid, sizeof (TUID));
        info.category = fixedString (basic.category);
        info.name = fixedString (basic.name);
        info.cardinality = basic.cardinality;

        if (factory2 != nullptr)
        {
            PClassInfo2 extended {};
            // On failure these strings stay empty and classFlags stays 0, which looks the same as
            // a factory that reported them so.
            if (factory2->getClassInfo2 (i, &extended) == kResultOk)
            {
                info.subCategories = fixedString (extended.subCategories);
                info.vendor = fixedString (extended.vendor);
                info.version = fixedString (extended.version);
                info.sdkVersion = fixedString (extended.sdkVersion);
                info.classFlags = extended.classFlags;
            }
        }

        if (factory3 != nullptr)
        {
            PClassInfoW wide {};
            // Unlike the fields above, unicode stays without a value when the interface is missing
            // or the call fails, so absence can be told from empty strings.
            if (factory3->getClassInfoUnicode (i, &wide) == kResultOk)
                info.unicode = ClassInfo::Unicode { fixedString (wide.name), fixedString (wide.subCategories),
                                                    fixedString (wide.vendor), fixedString (wide.version),
                                                    fixedString (wide.sdkVersion) };
        }

        classes.push_back (info);
    }
    return classes;
}

// Names come in the order of the tests below, whatever else is set. Bits without a test are passed
// over, so an empty list does not prove that flags is 0.
std::vector<std::string> factoryFlagNames (std::int32_t flags)
{
    std::vector<std::string> names;
    if (flags & PFactoryInfo::kClassesDiscardable)       names.push_back ("classesDiscardable");
    if (flags & PFactoryInfo::kLicenseCheck)             names.push_back ("licenseCheck");
    if (flags & PFactoryInfo::kComponentNonDiscardable)  names.push_back ("componentNonDiscardable");
    if (flags & PFactoryInfo::kUnicode)                  names.push_back ("unicode");
    return names;
}
} // namespace vhost
