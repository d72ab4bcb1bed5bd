// libFuzzer target: arbitrary bytes into setStateInformation. Whatever arrives, the
// processor must not crash, every parameter must stay finite and in range, a save of
// the result must restore to the same values, and the audio must stay within full scale.
#include "plugin/processor.h"
#include "state_input.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "state fuzzer: %s\n", what);
    std::abort();
}

// Made once and kept to the end of the process: libFuzzer exits without unwinding, and
// JUCE's shutdown must not run after its own static objects are gone.
VornelleFiltersAudioProcessor& processor()
{
    static auto* juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new VornelleFiltersAudioProcessor();
    juce::ignoreUnused (juceRuntime);
    return *instance;
}

std::vector<float> hostValues (VornelleFiltersAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
    {
        const auto v = parameter->getValue();
        if (! (v >= 0.0f && v <= 1.0f))
            fail ("a parameter left the 0..1 host scale");
        values.push_back (v);
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return -1;

    auto& p = processor();
    const auto block = stateBytesFromFuzzInput (data, size);
    p.setStateInformation (block.data(), (int) block.size());
    const auto restored = hostValues (p);

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    for (auto* parameter : p.getParameters())
        parameter->setValueNotifyingHost (0.5f);
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    // Values go through text and the step grid on the way, so allow a rounding step.
    const auto again = hostValues (p);
    for (size_t i = 0; i < again.size(); ++i)
        if (std::abs (again[i] - restored[i]) > 1.0e-5f)
        {
            std::fprintf (stderr, "state fuzzer: parameter %d was %.9g, after a round trip %.9g\n",
                          (int) i, (double) restored[i], (double) again[i]);
            fail ("saving and restoring changed a value");
        }

    juce::AudioBuffer<float> audio (2, 64);
    for (int n = 0; n < 64; ++n)
    {
        audio.setSample (0, n, std::sin ((float) n * 0.2f));
        audio.setSample (1, n, n % 2 == 0 ? 1.0f : -1.0f);
    }
    juce::MidiBuffer midi;
    p.processBlock (audio, midi);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 64; ++n)
            if (! (std::abs (audio.getSample (c, n)) <= 1.0f))
                fail ("a sample left [-1, 1]");
    return 0;
}
