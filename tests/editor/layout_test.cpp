// Where resized() puts every control, at the fixed size and around a too-small window.
#include "editor_fixture.h"

namespace
{
using namespace vornelle::test;
using Rect = juce::Rectangle<int>;

TEST (EditorLayout, OpensAt900By560WithoutResizing)
{
    OpenEditor open;
    EXPECT_EQ (open.editor->getWidth(), 900);
    EXPECT_EQ (open.editor->getHeight(), 560);
    EXPECT_FALSE (open.editor->isResizable());
}

TEST (EditorLayout, PlacesEveryControlAtTheFixedSize)
{
    OpenEditor open;
    auto& inspect = *open.inspect;

    const int captionX[] = { 106, 250, 394, 538, 682 };
    const int sliderX[] = { 122, 266, 410, 554, 698 };
    for (int column = 0; column < 5; ++column)
    {
        SCOPED_TRACE (column);
        const auto top = inspect.knob (column);
        const auto bottom = inspect.knob (column + 5);
        EXPECT_EQ (top.slider.getBounds(), Rect (sliderX[column], 159, 80, 80));
        EXPECT_EQ (top.caption.getBounds(), Rect (captionX[column], 242, 112, 26));
        EXPECT_EQ (bottom.slider.getBounds(), Rect (sliderX[column], 305, 80, 80));
        EXPECT_EQ (bottom.caption.getBounds(), Rect (captionX[column], 388, 112, 26));
    }

    EXPECT_EQ (inspect.typeBox().getBounds(), Rect (144, 426, 285, 38));
    EXPECT_EQ (inspect.typeCaption().getBounds(), Rect (144, 426, 285, 0));
    EXPECT_EQ (inspect.targetBox().getBounds(), Rect (471, 426, 285, 38));
    EXPECT_EQ (inspect.targetCaption().getBounds(), Rect (471, 426, 285, 0));
}

// The panel origin is (size - panel) / 2 truncated toward zero, so below the panel size
// an odd shortfall rounds up to the edge rather than down past it.
struct PanelCase
{
    Rect bounds;
    int panelX, panelY;
};

TEST (EditorLayout, PanelOriginFollowsTheBoundsWithTruncationTowardZero)
{
    const PanelCase cases[] = {
        { { 0, 0, 900, 560 }, 70, 52 },
        { { 0, 0, 901, 561 }, 70, 53 },
        { { 0, 0, 760, 455 }, 0, 0 },
        { { 0, 0, 759, 454 }, 0, 0 },
        { { 0, 0, 758, 453 }, -1, -1 },
        { { 0, 0, 757, 452 }, -1, -1 },
        { { 0, 0, 700, 400 }, -30, -27 },
        // The editor's own position does not move its children: they sit in local space.
        { { 40, 30, 759, 454 }, 0, 0 },
    };

    OpenEditor open;
    auto& inspect = *open.inspect;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bounds.toString());
        open.editor->setBounds (c.bounds);
        open.editor->resized();

        const auto x = c.panelX, y = c.panelY;
        EXPECT_EQ (inspect.knob (0).slider.getBounds(), Rect (x + 52, y + 107, 80, 80));
        EXPECT_EQ (inspect.knob (4).caption.getBounds(), Rect (x + 612, y + 190, 112, 26));
        EXPECT_EQ (inspect.knob (9).slider.getBounds(), Rect (x + 628, y + 253, 80, 80));
        EXPECT_EQ (inspect.knob (5).caption.getBounds(), Rect (x + 36, y + 336, 112, 26));
        EXPECT_EQ (inspect.typeBox().getBounds(), Rect (x + 74, y + 374, 285, 38));
        EXPECT_EQ (inspect.targetBox().getBounds(), Rect (x + 401, y + 374, 285, 38));
    }
}
} // namespace
