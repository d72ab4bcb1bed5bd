// The editor's reaction to type and target changes from any thread: one deferred refresh
// per change on the message thread, nothing for other parameters, and safe closing.
#include "editor_fixture.h"
#include "parameter_ids.h"

#include <atomic>
#include <vector>

namespace
{
using namespace vornelle::test;

// Stands in for the editor's cached image so that every repaint request reaches it:
// invalidateAll counts whole-editor repaints, and any request off the message thread is noted.
struct RepaintCounter final : juce::CachedComponentImage
{
    // Both counts are atomic because a repaint request arrives on whichever thread made it, while
    // the test body reads them from its own.
    std::atomic<int> wholeRepaints { 0 };
    std::atomic<int> offMessageThread { 0 };

    void paint (juce::Graphics&) override {}
    // JUCE calls this when the editor repaints as a whole. A child's repaint reaches the editor as
    // an area and goes to invalidate instead, so redrawing a knob or caption leaves wholeRepaints
    // alone. Returning true lets the request carry on up as it would without the counter.
    bool invalidateAll() override
    {
        note();
        ++wholeRepaints;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        note();
        return true;
    }
    void releaseResources() override {}

private:
    void note()
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++offMessageThread;
    }
};

// An open, visible editor whose repaints are counted, with markers that only the
// deferred refresh puts right: a stale item text in the type box and a stale caption.
struct WatchedEditor : OpenEditor
{
    WatchedEditor()
    {
        // JUCE drops repaint requests on an invisible component before they reach its cached
        // image, so without this the counts would stay at zero.
        editor->setVisible (true);
        counter = new RepaintCounter();
        // Installing the image itself requests a whole repaint, so the count is already above zero
        // here. Tests that need exact numbers reset it first.
        editor->setCachedComponentImage (counter); // the editor owns it from here
    }

    // changeItemText takes an item id and getItemText an index, so id 2 here is the item read back
    // at index 1, PLAITS OD. The count is cleared last so that nothing from the setup is left in
    // it.
    void markStale() const
    {
        inspect->typeBox().changeItemText (2, "STALE");
        inspect->knob (0).caption.setText ("STALE", juce::dontSendNotification);
        counter->wholeRepaints = 0;
    }

    bool refreshed() const
    {
        return inspect->typeBox().getItemText (1) == "PLAITS OD" && inspect->knob (0).caption.getText() == "HP RES";
    }

    // Not the negation of refreshed(): if just one of the two markers were put right, both
    // functions would return false, so a half-done refresh fails either check.
    bool stillStale() const
    {
        return inspect->typeBox().getItemText (1) == "STALE" && inspect->knob (0).caption.getText() == "STALE";
    }

    // Valid while the editor lives; destroying the editor deletes the counter too.
    RepaintCounter* counter = nullptr;
};

// newIndex is the zero-based parameter value, and the box's item id is one higher: type 3 is WARPS
// FOLD with id 4, resonator 2 is LFO LP FREQ with id 3.
struct ChoiceCase
{
    const char* id;
    bool typeBox;
    int newIndex;
};

const ChoiceCase choiceCases[] = { { "type", true, 3 }, { "resonator", false, 2 } };

TEST (EditorFeedback, AChoiceChangeFromAnotherThreadDefersExactlyOneRefresh)
{
    for (const auto& c : choiceCases)
    {
        SCOPED_TRACE (c.id);
        WatchedEditor watched;
        auto& box = c.typeBox ? watched.inspect->typeBox() : watched.inspect->targetBox();
        // The box already shows the new choice, so its attachment has nothing to do and
        // every whole-editor repaint below comes from the deferred refresh.
        box.setSelectedId (c.newIndex + 1, juce::dontSendNotification);
        watched.markStale();

        // The helper joins its thread before returning and no messages are dispatched meanwhile,
        // so the checks that follow see just what the change did synchronously.
        runOnOtherThread ([&] { setValue (watched.processor, c.id, (float) c.newIndex); });
        EXPECT_EQ (watched.counter->wholeRepaints, 0);
        EXPECT_TRUE (watched.stillStale());

        dispatchPendingMessages();
        EXPECT_EQ (watched.counter->wholeRepaints, 1);
        EXPECT_TRUE (watched.refreshed());
        EXPECT_EQ (watched.counter->offMessageThread, 0);
        EXPECT_EQ (box.getSelectedId(), c.newIndex + 1);
        EXPECT_FLOAT_EQ (valueOf (watched.processor, c.id), (float) c.newIndex);
    }
}

TEST (EditorFeedback, AHostChoiceChangeEndsWithTheBoxOnItAndTheCaptionsUnchanged)
{
    for (const auto& c : choiceCases)
    {
        SCOPED_TRACE (c.id);
        WatchedEditor watched;
        auto& box = c.typeBox ? watched.inspect->typeBox() : watched.inspect->targetBox();

        // Here the box has not been set beforehand, so it has to follow the parameter through the
        // queued messages.
        runOnOtherThread ([&] { setValue (watched.processor, c.id, (float) c.newIndex); });
        dispatchPendingMessages();

        EXPECT_EQ (box.getSelectedId(), c.newIndex + 1);
        EXPECT_FLOAT_EQ (valueOf (watched.processor, c.id), (float) c.newIndex);
        // The count shows that rewriting the item texts neither adds nor drops entries.
        EXPECT_EQ (watched.inspect->typeBox().getNumItems(), typeItems.size());
        for (int i = 0; i < EditorInspector::knobCount; ++i)
            EXPECT_EQ (watched.inspect->knob (i).caption.getText(), knobRows[i].caption);
        EXPECT_GE (watched.counter->wholeRepaints, 1);
        EXPECT_EQ (watched.counter->offMessageThread, 0);
    }
}

TEST (EditorFeedback, OnlyTheExactTypeAndTargetIdsPostARefreshEachTime)
{
    struct IdCase
    {
        // The ids differ from the real ones by case, a missing letter or a trailing space, so a
        // looser comparison would show up as extra repaints.
        const char* id;
        // Refreshes expected for one call; with three calls, 1 means three repaints and 0 means
        // the markers stay stale.
        int refreshes;
    };
    const IdCase cases[] = {
        { "type", 1 }, { "resonator", 1 }, { "Type", 0 }, { "RESONATOR", 0 }, { "typ", 0 },
        { "type ", 0 }, { "", 0 }, { "drive", 0 }, { "mix", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        WatchedEditor watched;
        watched.markStale();
        // Three calls in a row: each qualifying one posts its own task; none are merged.
        runOnOtherThread ([&] {
            for (int i = 0; i < 3; ++i)
                watched.inspect->parameterChanged (c.id);
        });
        EXPECT_EQ (watched.counter->wholeRepaints, 0);
        EXPECT_TRUE (watched.stillStale());

        dispatchPendingMessages();
        EXPECT_EQ (watched.counter->wholeRepaints, 3 * c.refreshes);
        EXPECT_EQ (watched.refreshed(), c.refreshes > 0);
        EXPECT_EQ (watched.counter->offMessageThread, 0);
    }
}

TEST (EditorFeedback, ContinuousParametersPostNoRefresh)
{
    WatchedEditor watched;
    watched.markStale();
    for (const auto& row : knobRows)
    {
        // The 0.3 is a normalised position, turned into the parameter's own units because setValue
        // expects those, which keeps it inside each knob's range.
        runOnOtherThread ([&] { setValue (watched.processor, row.id, parameter (watched.processor, row.id)
                                                                       .getNormalisableRange()
                                                                       .convertFrom0to1 (0.3f)); });
        dispatchPendingMessages();
        // The same editor serves the whole loop and the count is not reset, so the first failing
        // row names the parameter that caused the repaint.
        EXPECT_EQ (watched.counter->wholeRepaints, 0) << row.id;
    }
    EXPECT_TRUE (watched.stillStale());
    EXPECT_EQ (watched.counter->offMessageThread, 0);
}

TEST (EditorFeedback, PickingAnItemRewritesTheCaptionsAndRepaintsAtOnce)
{
    for (const auto& c : choiceCases)
    {
        SCOPED_TRACE (c.id);
        WatchedEditor watched;
        auto& box = c.typeBox ? watched.inspect->typeBox() : watched.inspect->targetBox();
        for (int i = 0; i < EditorInspector::knobCount; ++i)
            watched.inspect->knob (i).caption.setText ("STALE", juce::dontSendNotification);
        watched.counter->wholeRepaints = 0;

        // Synchronous notification runs the box's listeners inside this call, so captions, repaint
        // and parameter are checked before any message is dispatched.
        box.setSelectedId (c.newIndex + 1, juce::sendNotificationSync);

        for (int i = 0; i < EditorInspector::knobCount; ++i)
            EXPECT_EQ (watched.inspect->knob (i).caption.getText(), knobRows[i].caption);
        EXPECT_EQ (watched.counter->wholeRepaints, 1);
        EXPECT_FLOAT_EQ (valueOf (watched.processor, c.id), (float) c.newIndex);
        dispatchPendingMessages();
        EXPECT_EQ (box.getSelectedId(), c.newIndex + 1);
    }
}

TEST (EditorFeedback, RefreshesStillQueuedWhenTheWindowClosesDoNothing)
{
    OpenEditor open;
    runOnOtherThread ([&] {
        setValue (open.processor, "type", 5.0f);
        setValue (open.processor, "resonator", 3.0f);
        setValue (open.processor, "type", 2.0f);
    });
    const auto everyValue = [&] {
        std::vector<float> values;
        for (auto* id : vornelle::ids::all)
            values.push_back (valueOf (open.processor, id));
        return values;
    };
    // Taken after the three changes but before closing, with type at 2 and resonator at 3, so a
    // late write from a dying control would show as a difference.
    const auto before = everyValue();
    open.editor.reset();
    open.inspect.reset();
    dispatchPendingMessages();

    // The refreshes ran into nothing: no window, and no control's old value written back.
    EXPECT_EQ (open.processor.getActiveEditor(), nullptr);
    EXPECT_EQ (everyValue(), before);
}

TEST (EditorFeedback, ManyEditorsComeAndGoWithoutTouchingTheProcessor)
{
    VornelleFiltersAudioProcessor processor;
    // In knobRows order, so index 5, hp_freq, gets the 1234.5 that each round reads back.
    const float values[] = { 0.37f, 0.5f, -0.42f, 0.25f, 0.73f, 1234.5f, 5000.0f, 0.5f, -6.5f, 0.3f };
    for (int i = 0; i < EditorInspector::knobCount; ++i)
        setValue (processor, knobRows[i].id, values[i]);
    setValue (processor, "type", 4.0f);
    setValue (processor, "resonator", 2.0f);
    const auto stateBefore = processor.valueTreeState.copyState().toXmlString();

    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE (round);
        // The pointer closes the editor at the end of each round. Otherwise createEditorIfNeeded
        // would hand back the one still active instead of building a new one.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EditorInspector inspect (dynamic_cast<VornelleFiltersAudioProcessorEditor&> (*editor));
        EXPECT_NEAR (inspect.knob (5).slider.getValue(), 1234.5, 0.01);
        EXPECT_EQ (inspect.typeBox().getSelectedId(), 5);
        EXPECT_EQ (inspect.targetBox().getSelectedId(), 3);
        // A refresh queued in an even round outlives its editor and is dispatched in the next odd
        // round, while a different editor is open.
        if (round % 2 == 0)
            runOnOtherThread ([&] { inspect.parameterChanged ("type"); }); // left queued on close
        else
            dispatchPendingMessages();
    }
    dispatchPendingMessages();

    EXPECT_EQ (processor.getActiveEditor(), nullptr);
    EXPECT_EQ (processor.valueTreeState.copyState().toXmlString(), stateBefore);

    // With every editor gone, a change reaches no listener of theirs.
    runOnOtherThread ([&] { setValue (processor, "type", 1.0f); });
    dispatchPendingMessages();
    EXPECT_FLOAT_EQ (valueOf (processor, "type"), 1.0f);
}
} // namespace
