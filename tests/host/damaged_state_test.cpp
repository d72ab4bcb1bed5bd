// Damaged project files through the real module. After the plug-in's own block, the
// framework's trailer holds a binary value tree (it carries Bypass) and its size; counts
// and sizes in there come from the file. Whatever they say, setState must return at once,
// leave every parameter on the host scale, and the instance must still save and process.
#include "host_error.h"
#include "host_test_support.h"
#include "state_block.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vhost::test
{
namespace
{
using Bytes = std::vector<unsigned char>;

// The most a compressed int can say: a size byte of 4, then 0x7fffffff little-endian.
const Bytes hugeCount { 4, 0xff, 0xff, 0xff, 0x7f };

Bytes operator+ (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

Bytes text (const std::string& s)   // null-terminated, as the tree writes names
{
    Bytes b (s.begin(), s.end());
    b.push_back (0);
    return b;
}

// The plug-in's block, then the trailer as the framework lays it out: a zero, the private
// data, its size (or the one given), and the magic text at the very end.
std::vector<char> withTrailer (std::vector<char> pluginBlock, const Bytes& privateData,
                               std::optional<std::uint64_t> claimedSize = {})
{
    const auto append64 = [&] (std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            pluginBlock.push_back (static_cast<char> ((v >> (8 * i)) & 0xff));
    };
    append64 (0);
    pluginBlock.insert (pluginBlock.end(), privateData.begin(), privateData.end());
    append64 (claimedSize.value_or (privateData.size()));
    const std::string magic = "JUCEPrivateData";
    pluginBlock.insert (pluginBlock.end(), magic.begin(), magic.end());
    return pluginBlock;
}

Bytes repeated (const Bytes& part, int times)
{
    Bytes all;
    for (int i = 0; i < times; ++i)
        all.insert (all.end(), part.begin(), part.end());
    return all;
}

struct DamagedTrailer
{
    const char* name;
    Bytes privateData;
    std::optional<std::uint64_t> claimedSize;
};

// Each count or size points far past the end of the data that follows it, or the data
// nests far deeper than any real state.
const DamagedTrailer damagedTrailers[] = {
    { "PropertyCount", text ("JUCEPrivateData") + hugeCount, {} },
    { "ChildCount", text ("JUCEPrivateData") + Bytes { 0 } + hugeCount, {} },
    { "ArrayLength", text ("JUCEPrivateData") + Bytes { 1 } + text ("Bypass") + Bytes { 1, 6, 7 } + hugeCount, {} },
    { "BinarySize", text ("JUCEPrivateData") + Bytes { 1 } + text ("Bypass") + hugeCount + Bytes { 8, 1, 2, 3 }, {} },
    { "TrailerSize", text ("JUCEPrivateData") + Bytes { 0, 0 }, std::uint64_t { 1 } << 40 },
    // Nesting far deeper than any real state: each level was a level of recursion.
    { "DeepTree", text ("JUCEPrivateData") + Bytes { 0, 1, 1 } + repeated (text ("a") + Bytes { 0, 1, 1 }, 100000), {} },
    { "DeepArray", text ("JUCEPrivateData") + Bytes { 1 } + text ("Bypass") + repeated (Bytes { 1, 6, 7, 1, 1 }, 100000), {} },
};

class DamagedState : public ModuleTest {};

TEST_F (DamagedState, TrailerCountsPastTheDataAreSurvived)
{
    auto plugin = newInstance();
    const auto pluginBlock = splitState (plugin->saveState()).pluginBlock;
    ASSERT_FALSE (pluginBlock.empty());

    for (const auto& damaged : damagedTrailers)
    {
        SCOPED_TRACE (damaged.name);
        try
        {
            plugin->loadState (withTrailer (pluginBlock, damaged.privateData, damaged.claimedSize));
        }
        catch (const HostError&)
        {
            // Refusing the state is an answer too.
        }

        for (const auto& parameter : plugin->parameters())
        {
            const auto value = plugin->controller().getParamNormalized (parameter.id);
            EXPECT_TRUE (value >= 0.0 && value <= 1.0) << parameter.title << " = " << value;
        }
        EXPECT_FALSE (plugin->saveState().empty());

        plugin->startProcessing ({ 48000.0, 64, Steinberg::Vst::kRealtime });
        const auto input = distinctStereo (64);
        juce::AudioBuffer<float> output (2, 64);
        plugin->processStereoBlock (input.getArrayOfReadPointers(), output.getArrayOfWritePointers(), 64, nullptr);
        plugin->stopProcessing();
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 64; ++n)
                EXPECT_TRUE (std::isfinite (output.getSample (c, n)) && std::abs (output.getSample (c, n)) <= 1.0f);
    }
}
} // namespace
} // namespace vhost::test
