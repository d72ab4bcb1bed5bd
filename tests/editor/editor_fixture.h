// What the editor suites share: access to the private controls, an open editor on a fresh
// processor, parameter and message-loop helpers, and pixel tests on rendered images.
#pragma once

#include <gtest/gtest.h>

#include "editor/editor.h"
#include "plugin/processor.h"

#include <array>
#include <memory>
#include <thread>

namespace juce::detail
{
// What runDispatchLoopUntil calls on Linux and Windows; the project builds with
// JUCE_MODAL_LOOPS_PERMITTED=0, which hides that wrapper.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

// Reaches the editor's private controls (the editor names this struct as a friend).
struct EditorInspector
{
    using Editor = VornelleFiltersAudioProcessorEditor;

    struct KnobView
    {
        juce::Slider& slider;
        juce::Label& caption;
    };

    static constexpr int knobCount = 10;

    explicit EditorInspector (Editor& e) : editor (e) {}

    KnobView knob (int index) const
    {
        static constexpr Editor::Knob Editor::*members[knobCount] = {
            &Editor::hpResKnob, &Editor::lpResKnob, &Editor::motionKnob, &Editor::driveKnob,
            &Editor::wideKnob, &Editor::hpFreqKnob, &Editor::lpFreqKnob, &Editor::timeKnob,
            &Editor::gainKnob, &Editor::mixKnob
        };
        auto& k = editor.*members[index];
        return { k.slider, k.label };
    }

    juce::ComboBox& typeBox() const { return editor.typeBox; }
    juce::ComboBox& targetBox() const { return editor.targetBox; }
    juce::Label& typeCaption() const { return editor.typeCaption; }
    juce::Label& targetCaption() const { return editor.targetCaption; }
    juce::LookAndFeel& lookAndFeel() const { return editor.customLookAndFeel; }

    // As the value-tree state calls it, from whatever thread changed the value.
    void parameterChanged (const juce::String& id) const { editor.parameterChanged (id, 0.0f); }

    Editor& editor;
};

namespace vornelle::test
{
// The ten knobs in member order, with what each must be bound to and labelled.
struct KnobRow
{
    const char* id;
    const char* caption;
};

inline constexpr KnobRow knobRows[EditorInspector::knobCount] = {
    { "hp_res", "HP RES" },   { "lp_res", "LP RES" }, { "motion", "MOTION" }, { "drive", "DRIVE" },
    { "wide", "WIDE" },       { "hp_freq", "HP FREQ" }, { "lp_freq", "LP FREQ" }, { "time", "TIME" },
    { "gain", "GAIN" },       { "mix", "MIX" },
};

inline const juce::StringArray typeItems { "BRAIDS OD", "PLAITS OD", "WARPS SAT", "WARPS FOLD",
                                           "VCF CLIP", "PLAITS SHAPE", "CLEAN" };
inline const juce::StringArray targetItems { "LFO FILTERS", "LFO HP FREQ", "LFO LP FREQ",
                                             "LFO DRIVE", "LFO WIDE" };

// Runs every message already queued, and whatever those messages queue in turn.
inline void dispatchPendingMessages()
{
    while (juce::detail::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// As host automation does it: from a thread that is not the message thread.
template <typename Fn>
void runOnOtherThread (Fn&& fn)
{
    std::thread worker (std::forward<Fn> (fn));
    worker.join();
}

inline juce::RangedAudioParameter& parameter (VornelleFiltersAudioProcessor& p, const char* id)
{
    auto* param = p.valueTreeState.getParameter (id);
    if (param == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *param;
}

// Sets a parameter in its own units, as the host would, and notifies its listeners.
inline void setValue (VornelleFiltersAudioProcessor& p, const char* id, float value)
{
    auto& param = parameter (p, id);
    param.setValueNotifyingHost (param.convertTo0to1 (value));
}

inline float valueOf (VornelleFiltersAudioProcessor& p, const char* id)
{
    return p.valueTreeState.getRawParameterValue (id)->load();
}

// A processor with its editor open, as the host has it after opening the window.
struct OpenEditor
{
    OpenEditor()
    {
        editor.reset (dynamic_cast<VornelleFiltersAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        if (editor == nullptr)
            throw std::runtime_error ("createEditor made no VornelleFiltersAudioProcessorEditor");
        inspect = std::make_unique<EditorInspector> (*editor);
    }

    ~OpenEditor()
    {
        inspect.reset();
        editor.reset();
    }

    juce::Image render (float scale = 1.0f) const
    {
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
    }

    VornelleFiltersAudioProcessor processor;
    std::unique_ptr<VornelleFiltersAudioProcessorEditor> editor;
    std::unique_ptr<EditorInspector> inspect;
};

// Pixel classes with room for antialiasing; the checks sample away from edges.
inline bool isInk (juce::Colour c) { return c.getAlpha() > 240 && c.getBrightness() < 0.12f; }
// At least half covered by ink: what a thin antialiased line gives near its centre.
inline bool isDark (juce::Colour c) { return c.getAlpha() > 128 && c.getBrightness() < 0.5f; }
inline bool isWhite (juce::Colour c) { return c.getARGB() == 0xffffffff; }
inline bool isPaper (juce::Colour c) { return c.getARGB() == 0xfff8f8f5; }
inline bool isClear (juce::Colour c) { return c.getAlpha() == 0; }

inline std::string describe (juce::Colour c) { return c.toDisplayString (true).toStdString(); }
} // namespace vornelle::test
