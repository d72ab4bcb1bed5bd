// processBlock as the host calls it: the thin wrapper around the chain, channel rules,
// denormal mode and parameter steps at block boundaries.
#include <gtest/gtest.h>

#include "parameter_ids.h"
#include "plugin/processor.h"

#include <cmath>
#include <cstring>
#include <limits>

#if JUCE_INTEL
 #include <xmmintrin.h>
#endif

//==============================================================================
namespace
{
// Calls the plug-in's processBlock without a host and compares the result with the chain run by
// hand, with a second instance or with exact numbers. Parameters go in through the value tree, and
// currentParameters reads them back as the struct the chain takes. Filter memories and LFO phase
// carry over from block to block, so both sides of a comparison must start alike and get the same
// blocks in the same order. Each test has a processor of its own, so nothing carries over between
// tests.
class AudioPath : public ::testing::Test
{
protected:
    VornelleFiltersAudioProcessor processor;
    juce::MidiBuffer midi;

    // Takes the value in the parameter's own units; setValueNotifyingHost expects 0 to 1, hence
    // the conversion.
    void set (const char* id, float value)
    {
        auto* p = processor.valueTreeState.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    static vornelle::BlockParameters currentParameters (VornelleFiltersAudioProcessor& p)
    {
        auto raw = [&p] (const char* id) { return p.valueTreeState.getRawParameterValue (id)->load(); };
        namespace ids = vornelle::ids;
        // Filled by position, so this order must follow the order of the struct's fields; a swap
        // of two floats would still compile.
        return { raw (ids::hpRes), raw (ids::lpRes), raw (ids::motion), raw (ids::drive), raw (ids::wide),
                 raw (ids::hpFreq), raw (ids::lpFreq), raw (ids::time), raw (ids::gain), raw (ids::mix),
                 raw (ids::type), raw (ids::resonator) };
    }

    // The same seed gives the same signal. The sine reaches 0.8 and the noise adds at most 0.2, so
    // samples stay within full scale, and each channel has its own pitch, so swapped channels
    // show.
    static juce::AudioBuffer<float> testSignal (int channels, int samples, int seed)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        juce::Random random (seed);
        for (int c = 0; c < channels; ++c)
            for (int n = 0; n < samples; ++n)
                buffer.setSample (c, n, std::sin ((float) n * 0.05f * (float) (c + 1)) * 0.8f
                                            + (random.nextFloat() - 0.5f) * 0.4f);
        return buffer;
    }

    // Stricter than comparing floats: 0 and -0 differ here, and a NaN matches only the same bits.
    static bool sameBits (const float* a, const float* b, int n) { return std::memcmp (a, b, sizeof (float) * (size_t) n) == 0; }
};

TEST_F (AudioPath, MatchesTheChainBitForBitAcrossBlocks)
{
    const struct { const char* name; std::vector<std::pair<const char*, float>> settings; } cases[] = {
        { "defaults", {} },
        { "filters and drive", { { "hp_freq", 180.0f }, { "lp_freq", 3000.0f }, { "hp_res", 0.6f }, { "lp_res", 0.9f },
                                 { "drive", 0.7f }, { "type", 2.0f }, { "gain", 6.0f } } },
        { "motion on filters", { { "motion", 1.0f }, { "time", 1.0f }, { "lp_freq", 2000.0f }, { "hp_freq", 300.0f } } },
        { "motion on width", { { "motion", -0.6f }, { "resonator", 4.0f }, { "mix", 0.5f } } },
        { "fold and width", { { "type", 3.0f }, { "drive", 1.0f }, { "wide", 1.0f } } },
    };

    for (const auto& c : cases)
    {
        // A new instance per case, so settings and filter memories of the case before cannot leak
        // in. The fixture's own processor stays unused here.
        VornelleFiltersAudioProcessor fresh;
        for (const auto& [id, value] : c.settings)
        {
            auto* p = fresh.valueTreeState.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        }
        fresh.prepareToPlay (48000.0, 256);

        vornelle::DspState reference;
        vornelle::prepareDspState (reference, 48000.0);
        // Read once, after the settings are in, because nothing changes them during the eight
        // blocks.
        const auto params = currentParameters (fresh);

        // Later blocks start from the state earlier ones left, so a difference in the state shows
        // up even if the first block's output agrees.
        for (int block = 0; block < 8; ++block)
        {
            auto buffer = testSignal (2, 256, block);
            auto expected = buffer;
            fresh.processBlock (buffer, midi);
            // Works in place, which is why expected was copied before processBlock overwrote the
            // buffer.
            vornelle::processStereoBlock (reference, params, expected.getWritePointer (0), expected.getWritePointer (1), 256);
            ASSERT_TRUE (sameBits (buffer.getReadPointer (0), expected.getReadPointer (0), 256)) << c.name << " block " << block;
            ASSERT_TRUE (sameBits (buffer.getReadPointer (1), expected.getReadPointer (1), 256)) << c.name << " block " << block;
        }
    }
}

TEST_F (AudioPath, ChannelRules)
{
    set ("drive", 0.8f);
    set ("wide", 1.0f);

    // Fewer than two channels, or no samples: untouched, and the state does not move.
    set ("motion", 1.0f);
    auto mono = testSignal (1, 64, 1);
    const auto monoBefore = mono;
    processor.processBlock (mono, midi);
    EXPECT_TRUE (sameBits (mono.getReadPointer (0), monoBefore.getReadPointer (0), 64));
    juce::AudioBuffer<float> empty (2, 0);
    processor.processBlock (empty, midi);
    // With motion at 1 the LFO is in use, so its phase is the part of the state watched for
    // movement.
    EXPECT_EQ (processor.getDspState().lfoPhase, 0.0f);

    // Four channels: the pair is processed, the rest comes back silent.
    auto four = testSignal (4, 128, 2);
    // The noise is drawn channel by channel, so with equal seed and length these two channels
    // equal the first two of the four.
    auto pair = testSignal (2, 128, 2);
    VornelleFiltersAudioProcessor twin;
    // Copies the parameters only, not the filter memories or the phase. The two still start alike,
    // because the mono and empty blocks left the first processor's state unmoved.
    twin.valueTreeState.replaceState (processor.valueTreeState.copyState());
    processor.processBlock (four, midi);
    twin.processBlock (pair, midi);
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE (sameBits (four.getReadPointer (c), pair.getReadPointer (c), 128)) << c;
    for (int c = 2; c < 4; ++c)
        for (int n = 0; n < 128; ++n)
            ASSERT_EQ (four.getSample (c, n), 0.0f) << c << ", " << n;
}

TEST_F (AudioPath, OutputStaysFiniteAndWithinFullScale)
{
    set ("gain", 18.0f);
    set ("drive", 0.88f);
    set ("type", 2.0f);
    set ("lp_res", 1.0f);
    set ("hp_res", 1.0f);
    set ("hp_freq", 60.0f);
    set ("lp_freq", 900.0f);
    set ("wide", 1.0f);
    juce::AudioBuffer<float> buffer (2, 512);
    const float specials[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 1.5f, -1.0f, 0.0f };
    // Twenty blocks, because a NaN or infinity caught in a filter memory would go on spoiling
    // output long after the sample that brought it.
    for (int block = 0; block < 20; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n)
                buffer.setSample (c, n, (n % 17 == 0) ? specials[(n / 17 + c) % 8] : std::sin ((float) n * 0.3f) * 3.0f);
        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n)
            {
                const auto s = buffer.getSample (c, n);
                ASSERT_TRUE (std::isfinite (s) && s >= -1.0f && s <= 1.0f) << s;
            }
    }
}

TEST_F (AudioPath, ParameterChangesTakeEffectAtTheNextBlockInOneStep)
{
    set ("mix", 0.0f); // the dry path only: output equals input
    juce::AudioBuffer<float> buffer (2, 32);
    for (int n = 0; n < 32; ++n)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, n, 0.1f);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 31), 0.1f);

    // From 0 dB to +6 dB, processed path only: the whole next block is louder, no ramp.
    set ("mix", 1.0f);
    set ("gain", 6.0f);
    // The buffer holds the last block's output by now, so the input is written afresh.
    for (int n = 0; n < 32; ++n)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, n, 0.1f);
    processor.processBlock (buffer, midi);
    // 6 dB is a factor of about 1.995, so 0.1 becomes about 0.1995, well below full scale. Sample
    // 0 is compared as well, where a ramp would still be near the old level.
    const auto expected = 0.1f * std::pow (10.0f, 6.0f / 20.0f);
    for (int n = 0; n < 32; ++n)
        EXPECT_FLOAT_EQ (buffer.getSample (0, n), expected) << n;
}

#if JUCE_INTEL
// Inside processBlock subnormals count as zero, whatever mode the host's thread is in:
// subnormal input through running filters leaves exact zeros in the output and in the
// filter memories (without that mode it would leave subnormals behind, slow ones). The
// host's mode is given back afterwards.
TEST_F (AudioPath, SubnormalsAreZeroInsideAndTheHostsModeIsRestored)
{
    set ("hp_freq", 100.0f);
    set ("hp_res", 0.9f);
    set ("lp_freq", 5000.0f);
    set ("lp_res", 0.9f);
    juce::AudioBuffer<float> buffer (2, 64);
    // Multiples 1 to 64 of the smallest subnormal, with alternating sign. Even the largest, about
    // 9e-44, is far below the smallest normal float, about 1.2e-38.
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            buffer.setSample (c, n, (n % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::denorm_min() * (float) (n + 1));

    // The mode is MXCSR's control bits; its low six are sticky exception flags, which
    // arithmetic on subnormals may raise anywhere.
    constexpr unsigned controlBits = ~0x3Fu;
    const auto before = _mm_getcsr();
    _mm_setcsr (before & ~0x8040u); // flush-to-zero and denormals-are-zero off
    // Read back after the change, so the comparison is with the mode the thread really has when
    // processBlock is entered.
    const auto cleared = _mm_getcsr() & controlBits;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (_mm_getcsr() & controlBits, cleared);
    // Gives the test thread its own mode back before the results are looked at. The check above is
    // an EXPECT, so a failure there does not skip this.
    _mm_setcsr (before);

    // A leftover subnormal fails here, while -0 passes, as it compares equal to 0.
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            ASSERT_EQ (buffer.getSample (c, n), 0.0f) << "channel " << c << ", sample " << n;
    const auto& state = processor.getDspState();
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (state.hpState[c].low, 0.0f);
        EXPECT_EQ (state.hpState[c].band, 0.0f);
        EXPECT_EQ (state.lpState[c].low, 0.0f);
        EXPECT_EQ (state.lpState[c].band, 0.0f);
    }
}
#endif

TEST_F (AudioPath, RateZeroRunsAt44100)
{
    set ("motion", 1.0f);
    set ("time", 1.0f);
    juce::AudioBuffer<float> buffer (2, 100);
    buffer.clear();

    processor.prepareToPlay (0.0, 100);
    processor.processBlock (buffer, midi);
    // The rate sets how far the phase moves per sample, so the phase after 100 samples tells which
    // rate was used.
    const auto phaseAtZero = processor.getDspState().lfoPhase;

    // Preparing again must also restart the phase; if it ran on from the first block, the two
    // readings would differ even at the same rate.
    processor.prepareToPlay (44100.0, 100);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.getDspState().lfoPhase, phaseAtZero);
}

} // namespace
