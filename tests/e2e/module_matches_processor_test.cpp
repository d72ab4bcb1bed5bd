// The built VST3 module and the processor class produce the same samples, bit for bit:
// for a table of settings, block sizes and rates, with automation between blocks. The
// module is driven through the VST3 interfaces as a host drives it; the processor is
// driven directly with the same normalized values, as the framework's wrapper does.
#include <gtest/gtest.h>

#include "module_loader.h"
#include "parameter_changes.h"
#include "parameter_settings.h"
#include "plugin_instance.h"
#include "plugin/processor.h"

#include <cmath>
#include <cstring>
#include <map>
#include <random>

namespace
{
namespace Vst = Steinberg::Vst;

using Settings = std::map<std::string, double>; // string ID -> normalized value

struct Case
{
    const char* name;
    // Parameters not listed keep their initial values, because each run creates a new plugin and a
    // new processor.
    Settings settings;
    bool automate; // change a few parameters every third block
};

// Choice parameters are given as index / (count - 1): type has seven choices, so 2/6 is index 2
// and 0.5 is index 3.
const Case cases[] = {
    { "defaults", {}, false },
    { "drive and filters", { { "drive", 0.7 }, { "type", 2.0 / 6.0 }, { "hp_freq", 0.3 }, { "lp_freq", 0.6 },
                             { "hp_res", 0.8 }, { "lp_res", 1.0 }, { "gain", 0.7 } }, false },
    { "fold, width, mix", { { "type", 0.5 }, { "drive", 1.0 }, { "wide", 0.9 }, { "mix", 0.6 } }, false },
    { "motion on filters", { { "motion", 1.0 }, { "time", 0.9 }, { "hp_freq", 0.35 }, { "lp_freq", 0.55 } }, false },
    { "motion on width", { { "motion", 0.2 }, { "resonator", 1.0 }, { "time", 1.0 } }, false },
    { "automated", { { "drive", 0.5 }, { "lp_freq", 0.5 } }, true },
};

// The run of 9000 samples is not a multiple of 7, 64, 512 or 4096, so each of those sizes also
// ends on a short block. For 512 that is 17 full blocks and one of 296.
const int blockSizes[] = { 1, 7, 64, 512, 4096 };
const double rates[] = { 44100.0, 48000.0, 96000.0 };

// The generator has a fixed seed, so every run sees the same input. The channels carry different
// tones and noise, which makes swapped channels show up. The peak stays within 0.6 + 0.3 = 0.9.
juce::AudioBuffer<float> testSignal (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    for (int n = 0; n < numSamples; ++n)
    {
        // Time is always counted at 48 kHz, because one buffer serves all rates; in the 96 kHz
        // runs the 110 Hz tone is in effect 220 Hz.
        const auto t = (float) n / 48000.0f;
        buffer.setSample (0, n, 0.6f * std::sin (6.2831855f * 110.0f * t) + noise (random));
        buffer.setSample (1, n, 0.6f * std::sin (6.2831855f * 165.0f * t) + noise (random));
    }
    return buffer;
}

// What changes at the start of block b of an automated case.
Settings automationFor (int block)
{
    if (block % 3 != 0)
        return {};
    // The cycles of 8, 7 and 5 steps drift against each other, so the combinations vary. Block 24
    // is step 8: phase 0, type 1/6, resonator 3/4. With blocks of 4096 only block 0 gets an
    // update.
    const auto phase = (double) (block / 3 % 8) / 7.0;
    return { { "drive", phase }, { "type", (double) (block / 3 % 7) / 6.0 }, { "wide", 1.0 - phase },
             { "resonator", (double) (block / 3 % 5) / 4.0 }, { "motion", phase } };
}

class ModuleMatchesProcessor : public ::testing::Test
{
protected:
    // JUCE is started before the module is opened, and teardown runs in reverse, so the module is
    // released while JUCE is still up. Both are shared by the whole suite.
    static void SetUpTestSuite()
    {
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        module = vhost::Vst3Module::open (VORNELLE_TEST_BUNDLE);
    }
    static void TearDownTestSuite()
    {
        module.reset();
        initialiser.reset();
    }

    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    static std::unique_ptr<vhost::Vst3Module> module;
};
std::unique_ptr<juce::ScopedJuceInitialiser_GUI> ModuleMatchesProcessor::initialiser;
std::unique_ptr<vhost::Vst3Module> ModuleMatchesProcessor::module;

TEST_F (ModuleMatchesProcessor, BitForBitAcrossSettingsBlockSizesAndRates)
{
    const int totalSamples = 9000;
    const auto input = testSignal (totalSamples);

    for (const auto& c : cases)
        for (const auto rate : rates)
            for (const auto blockSize : blockSizes)
            {
                SCOPED_TRACE (testing::Message() << c.name << ", " << rate << " Hz, blocks of " << blockSize);

                // Both sides start fresh for each combination, so no filter or motion state
                // carries over from the previous run.
                vhost::PluginInstance plugin (*module);
                plugin.startProcessing ({ rate, blockSize, Vst::kRealtime });
                VornelleFiltersAudioProcessor processor;
                processor.prepareToPlay (rate, blockSize);

                // The module writes to a separate buffer, while the processor works in place and
                // so starts from a copy of the input.
                juce::AudioBuffer<float> fromModule (2, totalSamples), fromProcessor (input);
                juce::MidiBuffer midi;
                vhost::ParameterChangeList changes;

                for (int start = 0, block = 0; start < totalSamples; start += blockSize, ++block)
                {
                    const auto n = std::min (blockSize, totalSamples - start);
                    // The case's own settings go in once, at block 0, and automation is laid over
                    // them. In the automated case the drive of 0.5 is replaced by 0 at once, while
                    // lp_freq stays at 0.5.
                    auto settings = block == 0 ? c.settings : Settings {};
                    if (c.automate)
                        for (const auto& [id, value] : automationFor (block))
                            settings[id] = value;

                    // The list is reused for every block; without this, old points would be sent
                    // again.
                    changes.clear();
                    for (const auto& [id, value] : settings)
                    {
                        Steinberg::int32 queue = 0, point = 0;
                        // Offset 0 puts the change at the block's first sample, matching the
                        // processor, whose parameter is set before processBlock.
                        changes.addParameterData (vhost::paramIdForStringId (id), queue)->addPoint (0, value, point);
                        processor.valueTreeState.getParameter (id)->setValueNotifyingHost ((float) value);
                    }

                    const float* in[] = { input.getReadPointer (0, start), input.getReadPointer (1, start) };
                    float* out[] = { fromModule.getWritePointer (0, start), fromModule.getWritePointer (1, start) };
                    plugin.processStereoBlock (in, out, n, &changes);

                    // The view refers to the samples of fromProcessor without copying them, so the
                    // output lands there directly.
                    juce::AudioBuffer<float> view (fromProcessor.getArrayOfWritePointers(), 2, start, n);
                    processor.processBlock (view, midi);
                }
                plugin.stopProcessing();

                // Comparing bytes is stricter than comparing floats: 0 and -0 count as different.
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_EQ (std::memcmp (fromModule.getReadPointer (ch), fromProcessor.getReadPointer (ch),
                                            sizeof (float) * (size_t) totalSamples), 0)
                        << "channel " << ch;
            }
}
} // namespace
