// The look and feel drawn into images: knob body, face and pointer dot, the drop-down box
// with its chevron, the palette and the colours of the boxes and their pop-up menus.
#include "editor_fixture.h"

namespace
{
using namespace vornelle::test;

juce::Image clearImage (int w, int h) { return { juce::Image::ARGB, w, h, true }; }

juce::Image drawKnob (int imageW, int imageH, juce::Rectangle<int> area, float position)
{
    VornelleLookAndFeel lookAndFeel;
    juce::Slider slider;
    auto image = clearImage (imageW, imageH);
    juce::Graphics g (image);
    lookAndFeel.drawRotarySlider (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), position,
                                  3.9269907f, 8.6393795f, slider);
    return image;
}

juce::Image drawBox (int w, int h)
{
    VornelleLookAndFeel lookAndFeel;
    juce::ComboBox box;
    auto image = clearImage (w, h);
    juce::Graphics g (image);
    lookAndFeel.drawComboBox (g, w, h, false, 0, 0, w, h, box);
    return image;
}

TEST (EditorPalette, ColoursAreOpaqueAndExact)
{
    using namespace vornelle::palette;
    EXPECT_EQ (inkColour.getARGB(), 0xff050505u);
    EXPECT_EQ (paperColour.getARGB(), 0xfff8f8f5u);
    EXPECT_EQ (whiteColour.getARGB(), 0xffffffffu);
}

TEST (LookAndFeelColours, BoxesAndMenusUseThePaletteAndTheHighlightKeepsTheBase)
{
    const VornelleLookAndFeel ours;
    const juce::LookAndFeel_V4 base;
    struct ColourCase
    {
        int id;
        juce::uint32 argb;
    };
    const ColourCase cases[] = {
        { juce::ComboBox::backgroundColourId, 0xfff8f8f5 }, { juce::ComboBox::outlineColourId, 0xff050505 },
        { juce::ComboBox::textColourId, 0xff050505 },       { juce::ComboBox::arrowColourId, 0xff050505 },
        { juce::PopupMenu::backgroundColourId, 0xfff8f8f5 }, { juce::PopupMenu::textColourId, 0xff050505 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ours.findColour (c.id).getARGB(), c.argb) << std::hex << c.id;

    for (int id : { juce::PopupMenu::highlightedBackgroundColourId, juce::PopupMenu::highlightedTextColourId })
        EXPECT_EQ (ours.findColour (id), base.findColour (id)) << std::hex << id;
}

TEST (LookAndFeelColours, AnOpenListDrawsInkTextOnPaper)
{
    VornelleLookAndFeel lookAndFeel;
    auto image = clearImage (200, 30);
    {
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuBackground (g, 200, 30);
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 30 }, false, true, false, false, false,
                                       "BRAIDS OD", {}, nullptr, nullptr);
    }

    int inkPixels = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x)
            inkPixels += isInk (image.getPixelAt (x, y)) ? 1 : 0;
    EXPECT_TRUE (isPaper (image.getPixelAt (195, 2))) << describe (image.getPixelAt (195, 2));
    EXPECT_GT (inkPixels, 20);
}

// An 80 x 80 area: body (2, 2, 76, 76), face (17.2, 17.2, 45.6, 45.6), dot 11 px across at
// 15.504 px from the centre (40, 40) in the direction of the angle.
struct KnobCase
{
    float position;
    juce::Point<int> dot;      // a pixel inside the dot
    juce::Point<int> opposite; // the mirrored point on the face, which stays paper
};

TEST (LookAndFeelKnob, DrawsBodyFaceAndDotAtTheAngleForThePosition)
{
    const KnobCase cases[] = {
        { 0.0f, { 29, 50 }, { 50, 29 } },
        { 0.5f, { 39, 24 }, { 39, 55 } },
        { 1.0f, { 50, 50 }, { 29, 29 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        const auto image = drawKnob (80, 80, { 0, 0, 80, 80 }, c.position);
        auto at = [&] (int x, int y) { return image.getPixelAt (x, y); };

        EXPECT_TRUE (isInk (at (c.dot.x, c.dot.y))) << describe (at (c.dot.x, c.dot.y));
        EXPECT_TRUE (isPaper (at (c.opposite.x, c.opposite.y))) << describe (at (c.opposite.x, c.opposite.y));
        EXPECT_TRUE (isPaper (at (39, 39))); // the dot never covers the centre

        // The black ring between face (radius 22.8) and body (radius 38), all round, with
        // pixels just inside and outside both edges.
        for (auto p : { juce::Point<int> { 39, 8 }, { 39, 71 }, { 8, 39 }, { 71, 39 }, { 15, 39 }, { 64, 39 }, { 3, 39 }, { 76, 39 } })
            EXPECT_TRUE (isInk (at (p.x, p.y))) << p.toString();
        for (auto p : { juce::Point<int> { 18, 39 }, { 61, 39 } })
            EXPECT_TRUE (isPaper (at (p.x, p.y))) << p.toString();
        // A 2 px margin and nothing in the corners.
        for (auto p : { juce::Point<int> { 39, 0 }, { 0, 39 }, { 1, 39 }, { 78, 39 }, { 39, 79 }, { 5, 5 }, { 74, 74 } })
            EXPECT_TRUE (isClear (at (p.x, p.y))) << p.toString();
    }
}

TEST (LookAndFeelKnob, ANonSquareAreaGetsACircleOnItsShorterSideCentredInTheLonger)
{
    // Area (10, 0, 100, 60): the body is (32, 2, 56, 56), centre (60, 30).
    const auto image = drawKnob (120, 60, { 10, 0, 100, 60 }, 0.5f);
    auto at = [&] (int x, int y) { return image.getPixelAt (x, y); };
    EXPECT_TRUE (isInk (at (33, 29)));
    EXPECT_TRUE (isInk (at (86, 29)));
    EXPECT_TRUE (isClear (at (30, 29)));
    EXPECT_TRUE (isClear (at (89, 29)));
    EXPECT_TRUE (isPaper (at (59, 40)));
    EXPECT_TRUE (isInk (at (59, 18))); // the dot, 0.204 x 56 above the centre
}

TEST (LookAndFeelKnob, AnAreaBelowFourPixelsDrawsOnlyTheDot)
{
    // Area (5, 5, 3, 3): no body, no face; the dot is centred on (7, 7).
    const auto image = drawKnob (20, 20, { 5, 5, 3, 3 }, 0.0f);
    const juce::Rectangle<int> dotPixels { 1, 1, 13, 13 }; // (1.5, 1.5, 11, 11) and its soft edge
    int paperPixels = 0, strayPixels = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            paperPixels += isPaper (c) ? 1 : 0;
            strayPixels += (! isClear (c) && ! dotPixels.contains (x, y)) ? 1 : 0;
        }
    EXPECT_EQ (paperPixels, 0);
    EXPECT_EQ (strayPixels, 0);
    for (auto p : { juce::Point<int> { 7, 7 }, { 3, 7 }, { 11, 7 }, { 7, 3 }, { 7, 11 } })
        EXPECT_TRUE (isInk (image.getPixelAt (p.x, p.y))) << p.toString();
    EXPECT_TRUE (isClear (image.getPixelAt (7, 14)));
}

// A 285 x 38 box: rounded rectangle (1, 1, 283, 36) with a 2.5 px outline; the chevron
// runs (263, 16.76) to (268, 22.76) to (273, 16.76).
TEST (LookAndFeelComboBox, DrawsAWhiteRoundedBoxWithAnInkOutlineAndChevron)
{
    const auto image = drawBox (285, 38);
    auto at = [&] (int x, int y) { return image.getPixelAt (x, y); };

    for (auto p : { juce::Point<int> { 1, 19 }, { 283, 19 }, { 142, 1 }, { 142, 36 } })
        EXPECT_TRUE (isInk (at (p.x, p.y))) << p.toString() << " " << describe (at (p.x, p.y));
    for (auto p : { juce::Point<int> { 10, 19 }, { 142, 19 }, { 250, 19 }, { 142, 5 } })
        EXPECT_TRUE (isWhite (at (p.x, p.y))) << p.toString() << " " << describe (at (p.x, p.y));
    // Rounded corners leave the image's corners empty.
    for (auto p : { juce::Point<int> { 0, 0 }, { 284, 0 }, { 0, 37 }, { 284, 37 } })
        EXPECT_TRUE (isClear (at (p.x, p.y))) << p.toString();

    // Chevron: both arms and the tip are dark; inside the V and below the tip stay white.
    for (auto p : { juce::Point<int> { 264, 18 }, { 265, 19 }, { 267, 21 }, { 270, 19 }, { 271, 18 } })
        EXPECT_TRUE (isDark (at (p.x, p.y))) << p.toString() << " " << describe (at (p.x, p.y));
    for (auto p : { juce::Point<int> { 267, 16 }, { 267, 26 }, { 258, 19 }, { 278, 19 } })
        EXPECT_TRUE (isWhite (at (p.x, p.y))) << p.toString() << " " << describe (at (p.x, p.y));
}

TEST (LookAndFeelComboBox, TheChevronKeepsItsDistanceFromTheRightEdge)
{
    // At 120 x 30 the tip sits at (103, 18.6); its arms start at x 98 and end at x 108.
    const auto image = drawBox (120, 30);
    EXPECT_TRUE (isDark (image.getPixelAt (102, 17)));
    EXPECT_TRUE (isDark (image.getPixelAt (100, 15)));
    EXPECT_TRUE (isDark (image.getPixelAt (105, 15)));
    EXPECT_TRUE (isWhite (image.getPixelAt (102, 13)));
}
} // namespace
