// What an LV2 host reads from the bundle's Turtle: name, version and the parameters'
// control ports, which hosts and sessions set by symbol, with their labels, ranges in the
// parameters' own units, defaults and choice lists.
#include "format_test_support.h"
#include "lv2_host.h"

namespace vformats::test
{
namespace
{
class Lv2Bundle : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { bundle = std::make_unique<vlv2::Lv2Bundle> (lv2BundlePath(), lv2PluginUri()); }
    static void TearDownTestSuite() { bundle.reset(); }
    static std::unique_ptr<vlv2::Lv2Bundle> bundle;
};

std::unique_ptr<vlv2::Lv2Bundle> Lv2Bundle::bundle;

TEST_F (Lv2Bundle, NamesThePlugin)
{
    EXPECT_EQ (bundle->name(), "Vornelle Filters");
}

// Hosts compare these to decide whether a newer copy of the bundle replaces an old one.
TEST_F (Lv2Bundle, VersionFollowsTheProjectVersion)
{
    EXPECT_EQ (bundle->pluginValues ("http://lv2plug.in/ns/lv2core#minorVersion"),
               std::vector<std::string> { std::to_string (VORNELLE_VERSION_MINOR) });
    EXPECT_EQ (bundle->pluginValues ("http://lv2plug.in/ns/lv2core#microVersion"),
               std::vector<std::string> { std::to_string (VORNELLE_VERSION_PATCH) });
}

TEST_F (Lv2Bundle, ControlPortsAreTheTwelveParameters)
{
    struct Expected
    {
        const char* id;
        const char* label;
        float minimum, maximum, defaultValue;
        std::vector<std::string> choices;
        std::string unit = {};
    };
    const std::vector<std::string> shapes { "Braids Overdrive", "Plaits Overdrive", "Warps Saturation", "Warps Fold",
                                            "VCF Clip", "Plaits Shape", "Clean" };
    const std::vector<std::string> targets { "Filters", "HP Freq", "LP Freq", "Drive", "Wide" };
    const std::string hz = "http://lv2plug.in/ns/extensions/units#hz";
    // In port order: the parameters' order, after the nine ports every build has.
    const Expected expected[] = {
        { "hp_res", "HP RES", 0, 1, 0, {} },
        { "lp_res", "LP RES", 0, 1, 0, {} },
        { "motion", "MOTION", -1, 1, 0, {} },
        { "drive", "DRIVE", 0, 1, 0, {} },
        { "wide", "WIDE", 0, 1, 0, {} },
        { "hp_freq", "HP FREQ", 0, 22000, 0, {}, hz },
        { "lp_freq", "LP FREQ", 200, 22000, 22000, {}, hz },
        { "time", "TIME", -1, 1, 0, {} },
        { "gain", "GAIN", -18, 18, 0, {}, "http://lv2plug.in/ns/extensions/units#db" },
        { "mix", "MIX", 0, 1, 1, {} },
        { "type", "TYPE", 0, 6, 0, shapes },
        { "resonator", "LFO", 0, 4, 0, targets },
    };

    const auto parameters = bundle->parameters();
    ASSERT_EQ (parameters.size(), std::size (expected));
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto& p = parameters[i];
        const auto& e = expected[i];
        SCOPED_TRACE (e.id);
        EXPECT_EQ (p.symbol, e.id);
        EXPECT_EQ (p.portIndex, 9 + i);
        EXPECT_EQ (p.label, e.label);
        EXPECT_EQ (p.minimum, e.minimum);
        EXPECT_EQ (p.maximum, e.maximum);
        EXPECT_EQ (p.defaultValue, e.defaultValue);
        EXPECT_EQ (p.scalePointLabels, e.choices);
        EXPECT_EQ (p.unit, e.unit);
    }
}
} // namespace
} // namespace vformats::test
