// The knobs and drop-down lists: how they are set up, and that each one follows and
// writes its parameter, including the double-click and Alt-click return to the default.
#include "editor_fixture.h"

namespace
{
using namespace vornelle::test;

// Values on each parameter's grid; "shown" comes from the host, "written" from the knob.
struct KnobValueCase
{
    float defaultValue, shown, written;
};

// Rows are in the order of knobRows, since both are read with the same index. In each row the
// three values differ, so a knob or parameter that failed to move cannot pass by chance.
const KnobValueCase knobValues[EditorInspector::knobCount] = {
    { 0.0f, 0.37f, 0.81f },        // hp_res
    { 0.0f, 0.5f, 0.99f },         // lp_res
    { 0.0f, -0.42f, 0.65f },       // motion
    { 0.0f, 0.25f, 1.0f },         // drive
    { 0.0f, 0.73f, 0.06f },        // wide
    { 0.0f, 1234.5f, 80.0f },      // hp_freq
    { 22000.0f, 5000.0f, 440.0f }, // lp_freq
    { 0.0f, 0.5f, -1.0f },         // time
    { 0.0f, -6.5f, 12.25f },       // gain
    { 1.0f, 0.3f, 0.0f },          // mix
};

// One millionth of the parameter's span: 1e-6 for drive, which runs from 0 to 1, and 0.022 for a
// span of 22000.
double toleranceFor (VornelleFiltersAudioProcessor& p, const char* id)
{
    const auto& range = parameter (p, id).getNormalisableRange();
    return (range.end - range.start) * 1.0e-6;
}

// Builds an event to be handed straight to a component's mouse handlers, with positions relative
// to that component. It counts as a drag exactly when the position differs from where the button
// went down.
juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> at, juce::Point<float> downAt,
                             juce::ModifierKeys mods, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             at, mods, juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
             &target, &target, now, downAt, now, clicks, at != downAt };
}

const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };

// Uses EXPECT throughout, so one run reports every style difference of a caption.
void checkCaptionStyle (const juce::Label& label, const char* text, float height)
{
    EXPECT_EQ (label.getText(), text);
    EXPECT_EQ (label.getFont().getTypefaceName(), "Arial");
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), height);
    EXPECT_TRUE (label.getFont().isBold());
    EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_EQ (label.findColour (juce::Label::textColourId).getARGB(), 0xff050505u);
    EXPECT_TRUE (label.isVisible());
}

TEST (EditorControls, KnobsAreBareRotaryControlsWithTheirCaptions)
{
    OpenEditor open;
    for (int i = 0; i < EditorInspector::knobCount; ++i)
    {
        SCOPED_TRACE (knobRows[i].id);
        auto& slider = open.inspect->knob (i).slider;
        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_TRUE (slider.isTextBoxEditable());
        EXPECT_EQ (slider.getTextBoxWidth(), 0);
        EXPECT_EQ (slider.getTextBoxHeight(), 0);

        const auto rotary = slider.getRotaryParameters();
        // The angles are 1.25π and 2.75π, clockwise from the top: a sweep of 270 degrees from
        // lower left to lower right.
        EXPECT_FLOAT_EQ (rotary.startAngleRadians, 3.9269907f);
        EXPECT_FLOAT_EQ (rotary.endAngleRadians, 8.6393795f);
        EXPECT_TRUE (rotary.stopAtEnd);

        const auto& range = parameter (open.processor, knobRows[i].id).getNormalisableRange();
        // The range is held in floats and the slider in doubles. Widening a float is exact, so the
        // ends can be compared this closely.
        EXPECT_DOUBLE_EQ (slider.getMinimum(), range.start);
        EXPECT_DOUBLE_EQ (slider.getMaximum(), range.end);

        EXPECT_TRUE (slider.isVisible());
        EXPECT_EQ (slider.getParentComponent(), open.editor.get());
        // Compares addresses: the slider must use the editor's own look-and-feel object, not just
        // one of the same kind.
        EXPECT_EQ (&slider.getLookAndFeel(), &open.inspect->lookAndFeel());

        auto& caption = open.inspect->knob (i).caption;
        checkCaptionStyle (caption, knobRows[i].caption, 15.0f);
        EXPECT_EQ (caption.getParentComponent(), open.editor.get());
    }
    EXPECT_EQ (&open.editor->getLookAndFeel(), &open.inspect->lookAndFeel());
}

TEST (EditorControls, BoxesListTheChoicesInParameterOrder)
{
    // Holds references into the open editor, so the editor has to be created before the table and
    // outlive it.
    struct BoxCase
    {
        juce::ComboBox& box;
        juce::Label& caption;
        const char* captionText;
        const juce::StringArray& items;
        const char* id;
    };

    OpenEditor open;
    auto& inspect = *open.inspect;
    const BoxCase cases[] = {
        { inspect.typeBox(), inspect.typeCaption(), "TYPE", typeItems, "type" },
        { inspect.targetBox(), inspect.targetCaption(), "LFO", targetItems, "resonator" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Has to stop the test on a mismatch, because the loop below reads both lists by the same
        // index.
        ASSERT_EQ (c.box.getNumItems(), c.items.size());
        for (int i = 0; i < c.items.size(); ++i)
        {
            EXPECT_EQ (c.box.getItemText (i), c.items[i]);
            // Item IDs start at 1 because a JUCE combo box uses 0 for no selection. The other
            // tests rely on this offset of one.
            EXPECT_EQ (c.box.getItemId (i), i + 1);
        }
        // The attachment maps choice index to item index, so the two lists must agree in length.
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter (open.processor, c.id));
        ASSERT_NE (choice, nullptr);
        EXPECT_EQ (choice->choices.size(), c.items.size());

        EXPECT_EQ (c.box.getJustificationType(), juce::Justification (juce::Justification::centred));
        EXPECT_TRUE (c.box.isVisible());
        EXPECT_EQ (c.box.getParentComponent(), open.editor.get());
        checkCaptionStyle (c.caption, c.captionText, 13.0f);
    }
}

TEST (EditorControls, AnEditorOpensShowingTheCurrentValues)
{
    // The values are set before an editor exists, so this covers the initial read of the
    // parameters and not the change notifications. The processor is declared first and therefore
    // outlives its editor.
    VornelleFiltersAudioProcessor processor;
    for (int i = 0; i < EditorInspector::knobCount; ++i)
        setValue (processor, knobRows[i].id, knobValues[i].shown);
    setValue (processor, "type", 4.0f);
    setValue (processor, "resonator", 2.0f);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    EditorInspector inspect (dynamic_cast<VornelleFiltersAudioProcessorEditor&> (*editor));
    for (int i = 0; i < EditorInspector::knobCount; ++i)
        EXPECT_NEAR (inspect.knob (i).slider.getValue(), knobValues[i].shown,
                     toleranceFor (processor, knobRows[i].id)) << knobRows[i].id;
    EXPECT_EQ (inspect.typeBox().getSelectedId(), 5);
    EXPECT_EQ (inspect.targetBox().getSelectedId(), 3);
    // Opening the editor must not write anything back to the parameter.
    EXPECT_FLOAT_EQ (valueOf (processor, "type"), 4.0f);
}

TEST (EditorControls, EachKnobFollowsAndWritesItsParameter)
{
    OpenEditor open;
    for (int i = 0; i < EditorInspector::knobCount; ++i)
    {
        const auto* id = knobRows[i].id;
        SCOPED_TRACE (id);
        auto& slider = open.inspect->knob (i).slider;
        const auto tolerance = toleranceFor (open.processor, id);

        // A change made off the message thread reaches the knob through a posted message, so the
        // queue must be run before the knob is read.
        runOnOtherThread ([&] { setValue (open.processor, id, knobValues[i].shown); });
        dispatchPendingMessages();
        EXPECT_NEAR (slider.getValue(), knobValues[i].shown, tolerance);

        // This is the opposite direction. The synchronous notification means the parameter has
        // been written by the time the next line reads it.
        slider.setValue (knobValues[i].written, juce::sendNotificationSync);
        EXPECT_NEAR (valueOf (open.processor, id), knobValues[i].written, tolerance);
    }
}

TEST (EditorControls, DoubleClickOrAltClickReturnsAKnobToItsDefault)
{
    OpenEditor open;
    for (int i = 0; i < EditorInspector::knobCount; ++i)
    {
        const auto* id = knobRows[i].id;
        SCOPED_TRACE (id);
        auto& slider = open.inspect->knob (i).slider;
        const auto tolerance = toleranceFor (open.processor, id);

        EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
        EXPECT_NEAR (slider.getDoubleClickReturnValue(), knobValues[i].defaultValue, tolerance);

        const juce::Point<float> centre { 40.0f, 40.0f };
        setValue (open.processor, id, knobValues[i].shown);
        slider.mouseDoubleClick (mouseEvent (slider, centre, centre, leftButton, 2));
        EXPECT_NEAR (valueOf (open.processor, id), knobValues[i].defaultValue, tolerance);

        // Moves the value away from the default again; otherwise the Alt-click check would pass on
        // the result of the double-click.
        setValue (open.processor, id, knobValues[i].shown);
        const auto altClick = mouseEvent (slider, centre, centre, leftButton.withFlags (juce::ModifierKeys::altModifier), 1);
        slider.mouseDown (altClick);
        slider.mouseUp (altClick);
        EXPECT_NEAR (valueOf (open.processor, id), knobValues[i].defaultValue, tolerance);
    }
}

// 250 px of drag cover the whole range; right and up both raise, and the two add.
struct DragCase
{
    // Offsets in screen pixels, where y grows downwards, so a negative dy is a drag upwards.
    float dx, dy, expected;
};

TEST (EditorControls, DraggingRightOrUpRaisesAKnobAndShowsNoValuePopup)
{
    // Starting from 0.5, 25 px is 25 / 250 = 0.1 of the range. Right and up together give 0.7,
    // while right and down cancel and leave 0.5.
    const DragCase cases[] = {
        { 25, 0, 0.6f }, { 0, -25, 0.6f }, { 25, -25, 0.7f }, { -25, 0, 0.4f }, { 0, 25, 0.4f }, { 25, 25, 0.5f },
    };

    OpenEditor open;
    auto& slider = open.inspect->knob (3).slider; // drive, 0..1
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.dx << ", " << c.dy);
        // Each case starts from the middle again, so the drags do not add up.
        setValue (open.processor, "drive", 0.5f);
        const juce::Point<float> start { 40.0f, 40.0f };
        const auto end = start + juce::Point<float> { c.dx, c.dy };

        slider.mouseDown (mouseEvent (slider, start, start, leftButton, 1));
        slider.mouseDrag (mouseEvent (slider, end, start, leftButton, 1));
        // Checked while the button is still down, since a value popup would belong to the drag.
        EXPECT_EQ (slider.getCurrentPopupDisplay(), nullptr);
        slider.mouseUp (mouseEvent (slider, end, start, leftButton, 1));

        EXPECT_NEAR (valueOf (open.processor, "drive"), c.expected, 1.0e-4);
    }
}

TEST (EditorControls, EachBoxFollowsAndWritesItsChoice)
{
    struct BoxCase
    {
        const char* id;
        juce::ComboBox& box;
        int lastIndex;
    };

    OpenEditor open;
    const BoxCase cases[] = { { "type", open.inspect->typeBox(), 6 },
                              { "resonator", open.inspect->targetBox(), 4 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Goes through a middle choice, the last and the first. Each step differs from the one
        // before, so a box that stopped following would be caught.
        for (int index : { 2, c.lastIndex, 0 })
        {
            runOnOtherThread ([&] { setValue (open.processor, c.id, (float) index); });
            dispatchPendingMessages();
            EXPECT_EQ (c.box.getSelectedId(), index + 1);
            // The box's own update must not have written a different choice back.
            EXPECT_FLOAT_EQ (valueOf (open.processor, c.id), (float) index);
        }

        // The loop above left the box on ID 1, so ID 4 is a real change. An ID maps to the choice
        // one below it: for type, IDs 4, 7 and 1 write 3, 6 and 0.
        for (int itemId : { 4, c.lastIndex + 1, 1 })
        {
            c.box.setSelectedId (itemId, juce::sendNotificationSync);
            EXPECT_FLOAT_EQ (valueOf (open.processor, c.id), (float) (itemId - 1));
        }
    }
}

TEST (EditorControls, RefreshingTheTypeBoxRebuildsItWithoutTouchingTheParameter)
{
    struct RefreshCase
    {
        const char* name;
        bool clearSelectionFirst;
        // A selection survives the rebuild: choice 3 is ID 4. With no selection the box falls back
        // to its first item, ID 1.
        int expectedId;
    };

    const RefreshCase cases[] = {
        { "with a selection", false, 4 },
        { "without a selection", true, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OpenEditor open;
        auto& box = open.inspect->typeBox();
        setValue (open.processor, "type", 3.0f);
        // No messages are dispatched first: a change made on the test's own thread reaches the box
        // at once.
        ASSERT_EQ (box.getSelectedId(), 4);
        // ID 0 clears the selection, and without a notification the parameter keeps its 3.
        if (c.clearSelectionFirst)
            box.setSelectedId (0, juce::dontSendNotification);

        open.editor->refreshTypeBox();
        // Lets any change message posted by the rebuild arrive before the checks, so a late write
        // to the parameter would show.
        dispatchPendingMessages();

        EXPECT_EQ (box.getSelectedId(), c.expectedId);
        ASSERT_EQ (box.getNumItems(), typeItems.size());
        for (int i = 0; i < typeItems.size(); ++i)
            EXPECT_EQ (box.getItemText (i), typeItems[i]);
        // Holds in both cases, even where the box now shows the first item while the parameter is
        // still at 3.
        EXPECT_FLOAT_EQ (valueOf (open.processor, "type"), 3.0f);
    }
}
} // namespace
