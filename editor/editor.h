// The fixed 900 x 560 plug-in window: ten knobs and two drop-down lists bound to the
// parameters, a static painted panel, and a deferred refresh when type or target change.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/look_and_feel.h"
#include "parameter_table.h"

class VornelleFiltersAudioProcessor;

class VornelleFiltersAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                                  private juce::AudioProcessorValueTreeState::Listener,
                                                  private juce::ComboBox::Listener
{
public:
    explicit VornelleFiltersAudioProcessorEditor (VornelleFiltersAudioProcessor&);
    ~VornelleFiltersAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void refreshTypeBox();
    void refreshCaptions();

private:
    // The attachment is declared last so it goes before the slider it binds.
    struct Knob
    {
        juce::Slider slider;
        juce::Label label { {}, {} };
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void comboBoxChanged (juce::ComboBox* box) override;

    void setupKnob (Knob&, const juce::String& caption, const juce::String& parameterID);
    void setupComboBox (juce::ComboBox&, juce::Label& caption, const vornelle::parameters::ChoiceParameter&);

    VornelleFiltersAudioProcessor& audioProcessor;
    VornelleLookAndFeel customLookAndFeel;

    // One knob per continuous parameter, in the parameter table's order, which the window
    // follows too: the first five in the top row, the rest below.
    Knob hpResKnob, lpResKnob, motionKnob, driveKnob, wideKnob;
    Knob hpFreqKnob, lpFreqKnob, timeKnob, gainKnob, mixKnob;
    Knob* const knobs[10] = { &hpResKnob, &lpResKnob, &motionKnob, &driveKnob, &wideKnob,
                              &hpFreqKnob, &lpFreqKnob, &timeKnob, &gainKnob, &mixKnob };

    juce::Label typeCaption, targetCaption;
    juce::ComboBox typeBox { juce::String() };
    juce::ComboBox targetBox { juce::String() };

    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> typeAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> targetAttachment;

    friend struct EditorInspector; // lets the tests reach the controls without widening the API

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VornelleFiltersAudioProcessorEditor)
};
