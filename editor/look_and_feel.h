// The window's flat two-tone drawing style: knobs, drop-down boxes and their menus.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vornelle::palette
{
// Given without alpha, these colours are opaque; inline makes every including file share one
// object.
inline const juce::Colour inkColour { (juce::uint8) 5, (juce::uint8) 5, (juce::uint8) 5 };
inline const juce::Colour paperColour { (juce::uint8) 248, (juce::uint8) 248, (juce::uint8) 245 };
inline const juce::Colour whiteColour { (juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 255 };
} // namespace vornelle::palette

// Whatever isn't overridden here falls back to LookAndFeel_V4. Components only point to an
// instance, so it must outlive that use: the editor's destructor clears it first.
class VornelleLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    VornelleLookAndFeel();

    // The button state and rectangle are ignored, so a pressed box looks the same.
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
};
