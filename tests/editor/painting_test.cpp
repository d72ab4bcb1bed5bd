// The painted window checked on rendered pixels: ground, shadow, panel, outline, title,
// rule, and the controls drawn through the editor's look and feel.
#include "editor_fixture.h"

namespace
{
using namespace vornelle::test;
using P = juce::Point<int>;

void expectPixels (const juce::Image& image, std::initializer_list<P> points, bool (*test) (juce::Colour),
                   const char* what)
{
    for (auto p : points)
        EXPECT_TRUE (test (image.getPixelAt (p.x, p.y)))
            << what << " at " << p.toString() << ": " << describe (image.getPixelAt (p.x, p.y));
}

// The panel's parts relative to its origin, checked for the fixed size and for a smaller
// window, where paint must place the panel exactly as resized does.
struct PanelCase
{
    int width, height;
    P origin;
};

TEST (EditorPainting, GroundShadowPanelOutlineAndRuleSitAroundThePanelOrigin)
{
    const PanelCase cases[] = { { 900, 560, { 70, 52 } }, { 800, 500, { 20, 22 } } };

    OpenEditor open;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.width << " x " << c.height);
        open.editor->setSize (c.width, c.height);
        const auto image = open.render();
        ASSERT_EQ (image.getWidth(), c.width);
        ASSERT_EQ (image.getHeight(), c.height);
        auto at = [&] (int dx, int dy) { return c.origin + P { dx, dy }; };

        expectPixels (image, { { 3, 3 }, { c.width - 3, 3 }, { 3, c.height - 3 }, { c.width - 3, c.height - 3 } },
                      isWhite, "ground");
        // The shadow shows as a 12 px band along the right and bottom sides only, ending
        // exactly 12 px past the panel's right and bottom edges.
        expectPixels (image, { at (767, 250), at (769, 100), at (380, 462), at (700, 464), at (771, 250), at (380, 466) },
                      isInk, "shadow band");
        expectPixels (image, { at (772, 250), at (380, 467), at (769, 20), at (20, 464) }, isWhite, "past the shadow");
        // The panel covers the shadow everywhere else; its outline is 5 px on its edge.
        expectPixels (image, { at (20, 250), at (740, 440), at (380, 225), at (380, 10) }, isWhite, "panel");
        expectPixels (image, { at (0, 250), at (-1, 250), at (1, 250), at (759, 250), at (380, 0), at (380, 454) },
                      isInk, "outline");
        expectPixels (image, { at (-4, 250), at (4, 250), at (380, -4), at (380, 4), at (755, 250) }, isWhite,
                      "beside the outline");
        // The rule: 4 px thick on row panelY + 84, from panelX + 54 to panelX + 706.
        expectPixels (image, { at (55, 84), at (380, 83), at (380, 85), at (705, 84) }, isInk, "rule");
        expectPixels (image, { at (51, 84), at (709, 84), at (380, 80), at (380, 88) }, isWhite, "beside the rule");
    }
}

TEST (EditorPainting, RuleRunsFrom124To776OnRow136)
{
    OpenEditor open;
    const auto image = open.render();
    for (int x = 125; x < 776; ++x)
        ASSERT_TRUE (isInk (image.getPixelAt (x, 136))) << x;
    EXPECT_TRUE (isWhite (image.getPixelAt (121, 136)));
    EXPECT_TRUE (isWhite (image.getPixelAt (779, 136)));
}

TEST (EditorPainting, TitleIsCentredInItsBoxAboveTheRule)
{
    OpenEditor open;
    const auto image = open.render();

    // Title box (70, 72, 760, 58).
    int darkPixels = 0, minX = 900, maxX = -1, minY = 560, maxY = -1;
    for (int y = 72; y < 130; ++y)
        for (int x = 75; x < 825; ++x)
            if (isDark (image.getPixelAt (x, y)))
            {
                ++darkPixels;
                minX = juce::jmin (minX, x);
                maxX = juce::jmax (maxX, x);
                minY = juce::jmin (minY, y);
                maxY = juce::jmax (maxY, y);
            }

    EXPECT_GT (darkPixels, 1000);
    EXPECT_NEAR ((minX + maxX) / 2.0, 450.0, 6.0);
    EXPECT_NEAR ((minY + maxY) / 2.0, 101.0, 6.0);
    EXPECT_GT (maxX - minX, 300); // the whole title, not an ellipsis
}

TEST (EditorPainting, ControlsDrawThroughTheEditorsLookAndFeel)
{
    OpenEditor open;
    const auto image = open.render();

    // hp_res knob at (122, 159, 80, 80), value 0: ring, paper face, dot at lower left.
    expectPixels (image, { { 161, 167 }, { 151, 209 } }, isInk, "knob ring and dot");
    expectPixels (image, { { 161, 198 }, { 172, 188 } }, isPaper, "knob face");

    // type box at (144, 426, 285, 38): outline, white fill, chevron 17 px from its right edge.
    expectPixels (image, { { 145, 445 }, { 286, 427 } }, isInk, "box outline");
    expectPixels (image, { { 160, 445 }, { 400, 445 } }, isWhite, "box fill");
    expectPixels (image, { { 408, 444 }, { 415, 444 } }, isDark, "chevron");

    // Every caption shows some text in its rectangle.
    EditorInspector& inspect = *open.inspect;
    for (int i = 0; i < EditorInspector::knobCount; ++i)
    {
        const auto area = inspect.knob (i).caption.getBounds();
        int dark = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                dark += isDark (image.getPixelAt (x, y)) ? 1 : 0;
        EXPECT_GT (dark, 40) << knobRows[i].caption;
    }
}

TEST (EditorPainting, RendersAtTwiceTheScale)
{
    OpenEditor open;
    const auto image = open.render (2.0f);
    ASSERT_EQ (image.getWidth(), 1800);
    ASSERT_EQ (image.getHeight(), 1120);
    EXPECT_TRUE (isInk (image.getPixelAt (900, 272)));   // the rule, row 136 doubled
    EXPECT_TRUE (isInk (image.getPixelAt (1676, 500)));  // the shadow band
    EXPECT_TRUE (isWhite (image.getPixelAt (900, 560))); // inside the panel, between controls
}
} // namespace
