// The fixed 900 x 560 plug-in window: ten knobs and two drop-down lists bound to the
// parameters, a static painted panel, and a deferred refresh when type or target change.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/look_and_feel.h"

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
    void setupComboBox (juce::ComboBox&, juce::Label& caption, const juce::String& captionText,
                        const juce::StringArray& items);

    VornelleFiltersAudioProcessor& audioProcessor;
    VornelleLookAndFeel customLookAndFeel;

    Knob hpResKnob, lpResKnob, motionKnob, driveKnob, wideKnob;
    Knob hpFreqKnob, lpFreqKnob, timeKnob, gainKnob, mixKnob;

    juce::Label typeCaption, targetCaption;
    juce::ComboBox typeBox { juce::String() };
    juce::ComboBox targetBox { juce::String() };

    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> typeAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> targetAttachment;

    friend struct EditorInspector; // lets the tests reach the controls without widening the API

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VornelleFiltersAudioProcessorEditor)
};
