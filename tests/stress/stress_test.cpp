// Host-level stress through the real module: what a busy DAW, a wild automation lane
// and careless project files do to a plug-in, compressed into a bounded run. Channels 0
// and 1 must stay finite and within full scale, and nothing may crash or hang (leaks
// and races show up under the sanitizer builds).
#include <gtest/gtest.h>

#include "host_error.h"
#include "module_loader.h"
#include "parameter_changes.h"
#include "plugin_instance.h"

#include "pluginterfaces/gui/iplugview.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace
{
namespace Vst = Steinberg::Vst;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Waits until the condition holds; false when it still does not after a deadline far
// beyond what a busy machine needs (it only ends a test that would otherwise hang).
bool eventually (const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (2);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

class Stress : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { module = vhost::Vst3Module::open (VORNELLE_TEST_BUNDLE); }
    static void TearDownTestSuite() { module.reset(); }

    static std::unique_ptr<vhost::Vst3Module> module;
};
std::unique_ptr<vhost::Vst3Module> Stress::module;

// Runs one block of random audio (including NaN, infinities and overs) with random
// automation of every parameter, and checks what comes out.
struct BlockDriver
{
    explicit BlockDriver (unsigned seed) : random (seed) {}

    ::testing::AssertionResult run (vhost::PluginInstance& plugin, int numSamples)
    {
        const auto size = (size_t) std::max (numSamples, 1);
        for (auto* channel : { &inLeft, &inRight, &outLeft, &outRight })
            channel->assign (size, 0.0f);
        std::uniform_real_distribution<float> sample (-1.5f, 1.5f);
        const float specials[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(), 1.0e30f, 1.0e-40f };
        for (size_t n = 0; n < (size_t) numSamples; ++n)
        {
            inLeft[n] = random() % 50 == 0 ? specials[random() % 5] : sample (random);
            inRight[n] = random() % 50 == 0 ? specials[random() % 5] : sample (random);
        }

        changes.clear();
        std::uniform_real_distribution<double> unit (0.0, 1.0);
        for (const auto& parameter : parameters)
        {
            // Bypass hands the input through untouched, overs and NaNs included; it has
            // a test of its own below.
            if (parameter.id == bypassId)
                continue;
            Steinberg::int32 queueIndex = 0, pointIndex = 0;
            auto* queue = changes.addParameterData (parameter.id, queueIndex);
            const auto points = 1 + (int) (random() % 3);
            for (int p = 0; p < points; ++p)
                queue->addPoint (numSamples > 0 ? (Steinberg::int32) (random() % (unsigned) numSamples) : 0,
                                 unit (random), pointIndex);
        }

        const float* in[] = { inLeft.data(), inRight.data() };
        float* out[] = { outLeft.data(), outRight.data() };
        plugin.processStereoBlock (in, out, numSamples, &changes);

        for (int n = 0; n < numSamples; ++n)
            for (auto s : { outLeft[(size_t) n], outRight[(size_t) n] })
                if (! (std::isfinite (s) && s >= -1.0f && s <= 1.0f))
                    return ::testing::AssertionFailure() << "sample " << n << " of " << numSamples << " is " << s;
        return ::testing::AssertionSuccess();
    }

    static constexpr Vst::ParamID bypassId = 0x62797073;

    std::mt19937 random;
    std::vector<vhost::ParameterEntry> parameters;
    vhost::ParameterChangeList changes;
    std::vector<float> inLeft, inRight, outLeft, outRight;
};

TEST_F (Stress, WildBlockSizesRatesAndAutomation)
{
    vhost::PluginInstance plugin (*module);
    BlockDriver driver (1234);
    driver.parameters = plugin.parameters();

    const double rates[] = { 44100.0, 48000.0, 96000.0, 0.0, -48000.0, nan, 1.0e-30, 1.0, 8000.0, 1.0e9, 1.0e300 };
    const int maxBlock = 256;
    int ratesRun = 0;
    for (const auto rate : rates)
    {
        try
        {
            plugin.startProcessing ({ rate, maxBlock, Vst::kRealtime });
        }
        catch (const vhost::HostError& error)
        {
            // Refusing an absurd rate is a fair answer, crashing is not; the usual ones run.
            EXPECT_FALSE (rate >= 44100.0 && rate <= 96000.0) << rate << ": " << error.what();
            continue;
        }
        ++ratesRun;

        // 0, 1, ordinary, the prepared maximum and beyond it.
        const int sizes[] = { 0, 1, 2, 7, 64, maxBlock - 1, maxBlock, maxBlock + 1, 1000, 4096 };
        for (int round = 0; round < 3; ++round)
            for (const auto size : sizes)
                ASSERT_TRUE (driver.run (plugin, size)) << "rate " << rate << ", block " << size;
        plugin.stopProcessing();
    }
    EXPECT_GE (ratesRun, 3);
}

TEST_F (Stress, StateAndControllerFromOtherThreadsWhileBlocksRun)
{
    vhost::PluginInstance plugin (*module);
    BlockDriver driver (99);
    driver.parameters = plugin.parameters();
    const auto saved = plugin.saveState();
    plugin.startProcessing ({ 48000.0, 512, Vst::kRealtime });

    std::atomic<bool> stop { false };

    // The host's UI thread (VST3 hosts make every controller and state call from that one
    // thread): save and restore the project state, and turn every control on the
    // controller as a generic editor does (except Bypass, which hands the unguarded
    // input through), over and over while the audio thread runs.
    std::thread uiThread ([&] {
        std::mt19937 random (5);
        std::uniform_real_distribution<double> unit (0.0, 1.0);
        while (! stop)
        {
            auto state = plugin.saveState();
            plugin.loadState (state);
            for (const auto& parameter : driver.parameters)
                if (parameter.id != BlockDriver::bypassId)
                    plugin.setParameterOnController (parameter.id, unit (random));
            plugin.loadState (saved);
        }
    });

    std::mt19937 sizes (11);
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    for (int block = 0; block < 1500 && result; ++block)
        result = driver.run (plugin, (int) (sizes() % 700)) << " in block " << block;

    stop = true;
    uiThread.join();
    plugin.stopProcessing();
    EXPECT_TRUE (result);
}

TEST_F (Stress, EditorOpenedAndClosedWhileTypeAndTargetAreAutomated)
{
    vhost::PluginInstance plugin (*module);
    plugin.startProcessing ({ 48000.0, 128, Vst::kRealtime });

    Vst::ParamID typeId = 0, targetId = 0;
    for (const auto& p : plugin.parameters())
    {
        if (p.title == "TYPE") typeId = p.id;
        if (p.title == "LFO") targetId = p.id;
    }
    ASSERT_NE (typeId, 0u);
    ASSERT_NE (targetId, 0u);

    std::atomic<bool> stop { false };
    std::atomic<int> blocksDone { 0 };
    std::thread audio ([&] {
        vhost::ParameterChangeList changes;
        std::vector<float> left (128, 0.1f), right (128, -0.1f), outL (128), outR (128);
        const float* in[] = { left.data(), right.data() };
        float* out[] = { outL.data(), outR.data() };
        for (int block = 0; ! stop; ++block)
        {
            changes.clear();
            Steinberg::int32 index = 0, point = 0;
            changes.addParameterData (typeId, index)->addPoint (0, (block % 7) / 6.0, point);
            changes.addParameterData (targetId, index)->addPoint (0, (block % 5) / 4.0, point);
            plugin.processStereoBlock (in, out, 128, &changes);
            ++blocksDone;
        }
    });

    // Each editor lives until the audio thread has run whole blocks with it open.
    int viewsCreated = 0;
    bool blocksRanWithEachView = true;
    for (int i = 0; i < 30; ++i)
    {
        if (auto* view = plugin.controller().createView (Vst::ViewType::kEditor))
        {
            ++viewsCreated;
            const auto before = blocksDone.load();
            blocksRanWithEachView &= eventually ([&] { return blocksDone.load() >= before + 2; });
            view->release();
        }
    }
    stop = true;
    audio.join();
    plugin.stopProcessing();
    EXPECT_EQ (viewsCreated, 30);
    EXPECT_TRUE (blocksRanWithEachView) << "the audio thread stood still while an editor was open";
}

TEST_F (Stress, BypassHandsTheInputThroughUntouched)
{
    vhost::PluginInstance plugin (*module);
    plugin.startProcessing ({ 48000.0, 64, Vst::kRealtime });
    vhost::ParameterChangeList changes;
    Steinberg::int32 index = 0, point = 0;
    changes.addParameterData (BlockDriver::bypassId, index)->addPoint (0, 1.0, point);

    std::vector<float> left (64), right (64), outL (64), outR (64);
    for (int n = 0; n < 64; ++n)
    {
        left[(size_t) n] = std::sin ((float) n) * 1.5f;
        right[(size_t) n] = -left[(size_t) n];
    }
    const float* in[] = { left.data(), right.data() };
    float* out[] = { outL.data(), outR.data() };
    plugin.processStereoBlock (in, out, 64, &changes);
    EXPECT_EQ (outL, left);
    EXPECT_EQ (outR, right);
    plugin.stopProcessing();
}

// VST3 hosts create and release instances on their UI thread only (JUCE's wrapper takes
// the message-manager lock there, and creating from several threads at once can
// livelock it), so this plays a session: one thread adds and removes instances over and
// over while the instances already on the tracks keep processing on audio threads.
TEST_F (Stress, ManyInstancesComeAndGoWhileOthersProcess)
{
    constexpr int tracks = 3;
    std::vector<std::unique_ptr<vhost::PluginInstance>> running;
    for (int t = 0; t < tracks; ++t)
    {
        running.push_back (std::make_unique<vhost::PluginInstance> (*module));
        running.back()->startProcessing ({ 48000.0, 256, Vst::kRealtime });
    }

    std::atomic<bool> stop { false };
    std::atomic<int> failures { 0 };
    std::atomic<int> blocksDone[tracks] {};
    std::vector<BlockDriver> drivers;
    for (int t = 0; t < tracks; ++t)
    {
        drivers.emplace_back ((unsigned) t);
        drivers.back().parameters = running[(size_t) t]->parameters(); // a UI-thread call
    }
    std::vector<std::thread> audioThreads;
    for (int t = 0; t < tracks; ++t)
        audioThreads.emplace_back ([&, t] {
            while (! stop)
            {
                if (! drivers[(size_t) t].run (*running[(size_t) t], 256))
                    ++failures;
                ++blocksDone[t];
            }
        });

    // The added instances live until every track has run whole blocks beside them.
    bool tracksRanBesideEachRound = true;
    for (int i = 0; i < 40; ++i)
    {
        std::vector<std::unique_ptr<vhost::PluginInstance>> added;
        for (int k = 0; k <= i % 4; ++k)
        {
            added.push_back (std::make_unique<vhost::PluginInstance> (*module));
            if (k % 2 == 0)
                added.back()->startProcessing ({ 44100.0, 64, Vst::kRealtime });
        }
        int before[tracks];
        for (int t = 0; t < tracks; ++t)
            before[t] = blocksDone[t].load();
        tracksRanBesideEachRound &= eventually ([&] {
            for (int t = 0; t < tracks; ++t)
                if (blocksDone[t].load() < before[t] + 2)
                    return false;
            return true;
        });
    }

    stop = true;
    for (auto& thread : audioThreads)
        thread.join();
    for (auto& plugin : running)
        plugin->stopProcessing();
    EXPECT_EQ (failures.load(), 0);
    EXPECT_TRUE (tracksRanBesideEachRound) << "a track stood still while instances came and went";
}
} // namespace
