// Drawing of the knob (body, face, pointer dot) and the drop-down box (outline, chevron).
#include "editor/look_and_feel.h"

using namespace vornelle::palette;

// JUCE's own drawing looks these up by ID, for the menus and the box's text. drawComboBox takes
// its colours straight from the palette, so a new outline or arrow colour has to be changed there
// too.
VornelleLookAndFeel::VornelleLookAndFeel()
{
    setColour (juce::ComboBox::backgroundColourId, paperColour);
    setColour (juce::ComboBox::outlineColourId, inkColour);
    setColour (juce::ComboBox::textColourId, inkColour);
    setColour (juce::ComboBox::arrowColourId, inkColour);
    setColour (juce::PopupMenu::backgroundColourId, paperColour);
    setColour (juce::PopupMenu::textColourId, inkColour);
}

void VornelleLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                        int, int, int, int, juce::ComboBox&)
{
    const auto w = (float) width;
    const auto h = (float) height;
    // The inset keeps most of the outline's outer half, 1.25 px, inside the component; jmax stops
    // a box under 2 px from getting a negative size.
    const juce::Rectangle<float> box { 1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f) };

    g.setColour (whiteColour);
    g.fillRoundedRectangle (box, 12.0f);
    g.setColour (inkColour);
    g.drawRoundedRectangle (box, 12.0f, 2.5f);

    // A downward V, 10 wide and 6 high, its tip 17 px from the right edge.
    const auto ax = w - 17.0f;
    // Slightly below the middle: at height 38 this is 19.76, so the V runs from 16.76 to 22.76.
    const auto ay = h * 0.52f;
    g.drawLine (ax - 5.0f, ay - 3.0f, ax, ay + 3.0f, 2.0f);
    g.drawLine (ax, ay + 3.0f, ax + 5.0f, ay - 3.0f, 2.0f);
}

void VornelleLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPosProportional, float rotaryStartAngle,
                                            float rotaryEndAngle, juce::Slider&)
{
    const auto w = (float) width;
    const auto h = (float) height;
    // With the editor's angles, a position of 0.5 gives about 6.283, a full turn, so the dot
    // points straight up.
    const auto angle = (rotaryEndAngle - rotaryStartAngle) * sliderPosProportional + rotaryStartAngle;

    // A circle on the area's shorter side, 2 px in from it.
    const auto m = juce::jmin (h, w);
    // The longer side's spare space is split evenly. An 80 by 80 area gives d = 76, starting at x
    // + 2.
    const auto left = (w * 0.5f + (float) x) - m * 0.5f + 2.0f;
    const auto top = (h * 0.5f + (float) y) - m * 0.5f + 2.0f;
    const auto d = juce::jmax (m - 4.0f, 0.0f);

    g.setColour (inkColour);
    g.fillEllipse (left, top, d, d);

    const auto inset = 0.2f * d;
    const auto face = juce::jmax (d - 2.0f * inset, 0.0f);
    g.setColour (paperColour);
    g.fillEllipse (left + inset, top + inset, face, face);

    // Angles run clockwise from 12 o'clock.
    g.setColour (inkColour);
    // The dot keeps its 5.5 px radius at every size. With d = 76, face is 45.6 and r about 15.5,
    // so the dot reaches 21 of the face's 22.8; below d of about 57 it would overlap the dark
    // ring.
    const auto r = 0.34f * face;
    const auto centreX = left + d * 0.5f;
    const auto centreY = top + d * 0.5f;
    const auto dotX = centreX + r * std::sin (angle);
    // Minus, because y grows downwards.
    const auto dotY = centreY - r * std::cos (angle);
    g.fillEllipse (dotX - 5.5f, dotY - 5.5f, 11.0f, 11.0f);
}
