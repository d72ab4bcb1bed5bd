// What the module tells a host about itself: exports, factory, classes, buses, layouts.
#include "host_test_support.h"

#include "compatibility.h"
#include "factory_info.h"
#include "vst3_strings.h"

#include "pluginterfaces/vst/vstspeaker.h"
#include "public.sdk/source/vst/moduleinfo/moduleinfoparser.h"

#include <juce_core/juce_core.h>

#include <fstream>
#include <sstream>

namespace vhost::test
{
namespace
{
using namespace Steinberg;

// Checks the module's description of itself against fixed values, from its exported symbols and
// factory down to the buses of a live instance. The Identity tests share the suite's module and
// create an instance where they need one; the Loader test opens its own, once per spelling of the
// path. The manifest test takes most of its expected values from the running factory, so the
// bundle's JSON and the binary cannot drift apart unnoticed.
class Identity : public ModuleTest {};

// Packs four characters with the first in the top byte: "Torm" becomes 0x546F726D. The array
// reference of size 5 admits only literals of four characters plus the null, and the unsigned char
// casts keep bytes above 0x7F from being sign-extended.
constexpr std::uint32_t fourChars (const char (&code)[5])
{
    return ((std::uint32_t) (unsigned char) code[0] << 24) | ((std::uint32_t) (unsigned char) code[1] << 16)
         | ((std::uint32_t) (unsigned char) code[2] << 8) | (std::uint32_t) (unsigned char) code[3];
}

TEST (Loader, OpensTheBundleHoweverItsPathIsWritten)
{
    const auto bundle = bundlePath();
    const auto moduleFile = moduleFileInBundle (bundle);
    const auto moduleFolder = std::filesystem::path (moduleFile).parent_path().string();
    // The same bundle four ways: plain, with a trailing slash, by its module file, and by the
    // module's folder climbed two levels back up. Each must lead to the same module file.
    for (const auto& path : { bundle, bundle + "/", moduleFile, moduleFolder + "/../.." })
    {
        SCOPED_TRACE (path);
        const auto module = Vst3Module::open (path);
        EXPECT_EQ (module->modulePath(), moduleFile);
        EXPECT_EQ (readFactoryInfo (module->factory()).vendor, "Tormi Lab");
    }
}

TEST_F (Identity, ModuleExportsTheLinuxEntryPoints)
{
    EXPECT_TRUE (module().exportsSymbol ("GetPluginFactory"));
    EXPECT_TRUE (module().exportsSymbol ("ModuleEntry"));
    EXPECT_TRUE (module().exportsSymbol ("ModuleExit"));
}

TEST_F (Identity, FactoryNamesTheVendorWithUnicodeFlagOnly)
{
    const auto info = readFactoryInfo (module().factory());
    EXPECT_EQ (info.vendor, "Tormi Lab");
    EXPECT_EQ (info.url, "");
    EXPECT_EQ (info.email, "");
    // 16 is 1 << 4, the SDK's kUnicode. Comparing the whole value also rules out the other factory
    // flags.
    EXPECT_EQ (info.flags, 16);
    EXPECT_TRUE (info.hasFactory2);
    EXPECT_TRUE (info.hasFactory3);
}

TEST_F (Identity, ThreeClassesWithTheirIdsCategoriesAndVersions)
{
    // The class IDs differ in their second word only, so that is the word listed. The rows stand
    // in the order the factory must list its classes.
    struct Expected { std::uint32_t word2; const char* category; const char* subCategories; };
    const Expected expected[] = {
        { 0x9182FAEB, "Audio Module Class", "Fx" },
        { 0x1234ABCD, "Component Controller Class", "Fx" },
        { 0xC0DEF00D, "Plugin Compatibility Class", "" },
    };

    const auto classes = readClassInfos (module().factory());
    // Must stop the test on a mismatch, because the loop indexes expected by the factory's count.
    ASSERT_EQ (classes.size(), std::size (expected));

    for (size_t i = 0; i < classes.size(); ++i)
    {
        SCOPED_TRACE (expected[i].category);
        const auto& c = classes[i];
        const auto words = c.cidWords();
        EXPECT_EQ (words[0], 0xABCDEF01u);
        EXPECT_EQ (words[1], expected[i].word2);
        EXPECT_EQ (words[2], fourChars ("Torm"));
        EXPECT_EQ (words[3], fourChars ("VoFl"));
        // The text form is the four words in order, eight digits each. substr (2) drops the prefix
        // hexWord puts before the digits, and the literal is "TormVoFl" in ASCII, from 54 for T to
        // 6C for l.
        EXPECT_EQ (c.cidHex(), hexWord (words[0]).substr (2) + hexWord (words[1]).substr (2) + "546F726D566F466C");

        EXPECT_EQ (c.category, expected[i].category);
        EXPECT_EQ (c.subCategories, expected[i].subCategories);
        EXPECT_EQ (c.name, "Vornelle Filters");
        EXPECT_EQ (c.vendor, "Tormi Lab");
        EXPECT_EQ (c.version, "0.3.0");
        EXPECT_EQ (c.sdkVersion, "VST 3.7.12");
        // The SDK's kManyInstances: a host may create as many instances as it likes.
        EXPECT_EQ (c.cardinality, 0x7FFFFFFF);
        EXPECT_EQ (c.classFlags, 0u);

        // Hosts that read the Unicode infos must see the same strings.
        ASSERT_TRUE (c.unicode.has_value());
        EXPECT_EQ (c.unicode->name, c.name);
        EXPECT_EQ (c.unicode->subCategories, c.subCategories);
        EXPECT_EQ (c.unicode->vendor, c.vendor);
        EXPECT_EQ (c.unicode->version, c.version);
        EXPECT_EQ (c.unicode->sdkVersion, c.sdkVersion);
    }
}

TEST_F (Identity, ComponentNamesTheControllerClass)
{
    const auto plugin = newInstance();
    TUID controller {};
    // On a failed call the ID would stay all zero, so the comparison below needs this to pass
    // first.
    ASSERT_EQ (plugin->component().getControllerClassId (controller), kResultTrue);
    // The second word of the "Component Controller Class" row above, and the word that tells the
    // three classes apart.
    EXPECT_EQ (classIdWords (controller)[1], 0x1234ABCDu);
    EXPECT_TRUE (plugin->controllerIsSeparate());
    EXPECT_TRUE (plugin->isConnected());
}

TEST_F (Identity, CompatibilityClassAnswersWithAnEmptyList)
{
    const auto report = queryCompatibility (module());
    ASSERT_TRUE (report.classPresent);
    ASSERT_TRUE (report.interfaceAvailable);
    EXPECT_EQ (report.result, kResultTrue);
    const auto parsed = juce::JSON::parse (juce::String (report.json));
    // The type has to be checked before the size: a juce::var that is no array also reports size
    // 0, so malformed JSON would otherwise pass as an empty list.
    ASSERT_TRUE (parsed.isArray()) << report.json;
    EXPECT_EQ (parsed.size(), 0);
}

TEST_F (Identity, OneStereoMainBusEachWayAndNoEventBuses)
{
    const auto plugin = newInstance();
    const auto buses = plugin->buses();
    ASSERT_EQ (buses.size(), 2u);

    const std::pair<Vst::BusDirection, const char*> expected[] = { { Vst::kInput, "Input" }, { Vst::kOutput, "Output" } };
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (expected[i].second);
        EXPECT_EQ (buses[i].mediaType, Vst::kAudio);
        EXPECT_EQ (buses[i].direction, expected[i].first);
        EXPECT_EQ (buses[i].name, expected[i].second);
        EXPECT_EQ (buses[i].channelCount, 2);
        EXPECT_EQ (buses[i].busType, Vst::kMain);
        // Masked, so that the bus may carry further flags; only default activation is required.
        EXPECT_EQ (buses[i].flags & Vst::BusInfo::kDefaultActive, (std::uint32_t) Vst::BusInfo::kDefaultActive);
    }

    EXPECT_EQ (plugin->component().getBusCount (Vst::kEvent, Vst::kInput), 0);
    EXPECT_EQ (plugin->component().getBusCount (Vst::kEvent, Vst::kOutput), 0);
}

// The trials run on one instance, one after another, so stereo has to survive each refusal and not
// just hold on a fresh plug-in. The accepted layout comes last.
TEST_F (Identity, OnlyStereoToStereoIsAcceptedAndRefusalsKeepStereo)
{
    struct Trial { const char* name; Vst::SpeakerArrangement in, out; bool noInput; tresult expected; };
    const Trial trials[] = {
        { "mono/mono", Vst::SpeakerArr::kMono, Vst::SpeakerArr::kMono, false, kResultFalse },
        { "stereo/mono", Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kMono, false, kResultFalse },
        { "mono/stereo", Vst::SpeakerArr::kMono, Vst::SpeakerArr::kStereo, false, kResultFalse },
        { "5.1/5.1", Vst::SpeakerArr::k51, Vst::SpeakerArr::k51, false, kResultFalse },
        { "none/stereo", 0, Vst::SpeakerArr::kStereo, true, kResultFalse },
        { "stereo/stereo", Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo, false, kResultTrue },
    };

    const auto plugin = newInstance();
    for (const auto& trial : trials)
    {
        SCOPED_TRACE (trial.name);
        EXPECT_EQ (plugin->setBusArrangements (trial.in, trial.out, trial.noInput), trial.expected);

        for (auto direction : { Vst::kInput, Vst::kOutput })
        {
            // Starts at 0, which is not kStereo, so a call that returns success without filling it
            // in still fails the comparison.
            Vst::SpeakerArrangement now = 0;
            ASSERT_EQ (plugin->audioProcessor().getBusArrangement (direction, 0, now), kResultTrue);
            EXPECT_EQ (now, Vst::SpeakerArr::kStereo);
        }
    }
}

TEST_F (Identity, ProcessesSinglePrecisionOnlyWithoutLatency)
{
    const auto plugin = newInstance();
    EXPECT_EQ (plugin->audioProcessor().canProcessSampleSize (Vst::kSample32), kResultTrue);
    EXPECT_EQ (plugin->audioProcessor().canProcessSampleSize (Vst::kSample64), kResultFalse);
    // Hosts delay other tracks by this figure, so processing that adds latency has to change the
    // expectation here too.
    EXPECT_EQ (plugin->audioProcessor().getLatencySamples(), 0u);
}

// Hosts that find moduleinfo.json in the bundle list the plug-in from it without loading
// the module, so it must say exactly what the factory says.
TEST_F (Identity, ManifestInTheBundleDescribesTheFactory)
{
   #if ! VORNELLE_BUNDLE_HAS_MANIFEST
    // GTEST_SKIP returns from the test, so nothing below runs in such a build, though it is still
    // compiled.
    GTEST_SKIP() << "sanitized builds write no manifest";
   #endif
    std::ifstream file (std::filesystem::path (bundlePath()) / "Contents" / "Resources" / "moduleinfo.json");
    ASSERT_TRUE (file.good()) << "no Contents/Resources/moduleinfo.json in the bundle";
    std::stringstream text;
    text << file.rdbuf();
    std::stringstream errors;
    const auto manifest = ModuleInfoLib::parseJson (text.str(), &errors);
    ASSERT_TRUE (manifest.has_value()) << errors.str();

    const auto factory = readFactoryInfo (module().factory());
    // Name and version are compared with literals because the factory info holds vendor, URL,
    // e-mail and flags, but neither of these.
    EXPECT_EQ (manifest->name, "Vornelle Filters");
    EXPECT_EQ (manifest->version, "0.3.0");
    EXPECT_EQ (manifest->factoryInfo.vendor, factory.vendor);
    EXPECT_EQ (manifest->factoryInfo.url, factory.url);
    EXPECT_EQ (manifest->factoryInfo.email, factory.email);
    EXPECT_EQ (manifest->factoryInfo.flags, factory.flags);
    EXPECT_TRUE (manifest->compatibility.empty());

    const auto classes = readClassInfos (module().factory());
    ASSERT_EQ (manifest->classes.size(), classes.size());
    // Entries are paired by index, so the manifest must list the classes in the factory's order as
    // well as with its content.
    for (size_t i = 0; i < classes.size(); ++i)
    {
        const auto& listed = manifest->classes[i];
        const auto& c = classes[i];
        SCOPED_TRACE (c.category);
        EXPECT_EQ (listed.cid, c.cidHex());
        EXPECT_EQ (listed.category, c.category);
        EXPECT_EQ (listed.name, c.name);
        EXPECT_EQ (listed.vendor, c.vendor);
        EXPECT_EQ (listed.version, c.version);
        EXPECT_EQ (listed.sdkVersion, c.sdkVersion);
        // The manifest holds a list where the factory has one string joined by "|". A list of "Fx"
        // and "Delay" would become "Fx|Delay"; "Fx" alone stays "Fx", and an empty list gives an
        // empty string.
        std::string subCategories;
        for (const auto& sub : listed.subCategories)
            subCategories += (subCategories.empty() ? "" : "|") + sub;
        EXPECT_EQ (subCategories, c.subCategories);
        EXPECT_EQ (listed.cardinality, c.cardinality);
        EXPECT_EQ (listed.flags, c.classFlags);
    }
}
} // namespace
} // namespace vhost::test
