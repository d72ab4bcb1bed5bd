// Construction, layout, painting and the type/target refresh of the plug-in window.
#include "editor/editor.h"

#include "parameter_values.h"
#include "plugin/processor.h"

using namespace vornelle::palette;

namespace
{
constexpr int panelWidth = 760;
constexpr int panelHeight = 455;

namespace parameters = vornelle::parameters;

juce::StringArray itemsOf (const parameters::ChoiceParameter& choice)
{
    return juce::StringArray (choice.items, choice.count);
}

const parameters::ChoiceParameter& typeChoice = *parameters::findChoice (vornelle::ids::type);
const parameters::ChoiceParameter& targetChoice = *parameters::findChoice (vornelle::ids::resonator);
const juce::StringArray typeItems = itemsOf (typeChoice);

// Integer division truncates toward zero, so a too-narrow window shifts the panel left.
juce::Point<int> panelOrigin (juce::Rectangle<int> bounds)
{
    return { bounds.getX() + (bounds.getWidth() - panelWidth) / 2,
             bounds.getY() + (bounds.getHeight() - panelHeight) / 2 };
}
} // namespace

VornelleFiltersAudioProcessorEditor::VornelleFiltersAudioProcessorEditor (VornelleFiltersAudioProcessor& p)
    : AudioProcessorEditor (p), audioProcessor (p)
{
    setLookAndFeel (&customLookAndFeel);
    setSize (900, 560);

    namespace ids = vornelle::ids;
    static_assert (std::extent_v<decltype (knobs)> == parameters::floatCount);
    for (int i = 0; i < parameters::floatCount; ++i)
        setupKnob (*knobs[i], parameters::floats[i].name, parameters::floats[i].id);

    setupComboBox (typeBox, typeCaption, typeChoice);
    setupComboBox (targetBox, targetCaption, targetChoice);

    auto& state = audioProcessor.valueTreeState;
    typeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, ids::type, typeBox);
    targetAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, ids::resonator, targetBox);

    typeBox.addListener (this);
    targetBox.addListener (this);
    // parameterChanged takes a SafePointer on whatever thread automates; the first one ever
    // taken creates the shared weak-reference block without a lock, so take it here, on the
    // message thread, before any other thread can call in.
    juce::Component::SafePointer<VornelleFiltersAudioProcessorEditor> { this };
    state.addParameterListener (ids::resonator, this);
    state.addParameterListener (ids::type, this);

    refreshTypeBox();
    refreshCaptions();
}

VornelleFiltersAudioProcessorEditor::~VornelleFiltersAudioProcessorEditor()
{
    // Stop every callback before any control goes.
    typeBox.removeListener (this);
    targetBox.removeListener (this);
    audioProcessor.valueTreeState.removeParameterListener (vornelle::ids::resonator, this);
    audioProcessor.valueTreeState.removeParameterListener (vornelle::ids::type, this);
    setLookAndFeel (nullptr);
}

void VornelleFiltersAudioProcessorEditor::setupKnob (Knob& knob, const juce::String& caption,
                                                     const juce::String& parameterID)
{
    knob.slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // 270 degrees clockwise from lower left, through the top, to lower right.
    knob.slider.setRotaryParameters (3.9269907f, 8.6393795f, true);
    knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        audioProcessor.valueTreeState, parameterID, knob.slider);
    addAndMakeVisible (knob.slider);

    knob.label.setText (caption, juce::dontSendNotification);
    knob.label.setFont (juce::Font (juce::FontOptions ("Arial", 15.0f, juce::Font::bold)));
    knob.label.setJustificationType (juce::Justification::centred);
    knob.label.setColour (juce::Label::textColourId, inkColour);
    addAndMakeVisible (knob.label);
}

void VornelleFiltersAudioProcessorEditor::setupComboBox (juce::ComboBox& box, juce::Label& caption,
                                                         const parameters::ChoiceParameter& choice)
{
    caption.setText (choice.name, juce::dontSendNotification);
    caption.setFont (juce::Font (juce::FontOptions ("Arial", 13.0f, juce::Font::bold)));
    caption.setJustificationType (juce::Justification::centred);
    caption.setColour (juce::Label::textColourId, inkColour);
    addAndMakeVisible (caption);

    box.addItemList (itemsOf (choice), 1);
    box.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (box);
}

void VornelleFiltersAudioProcessorEditor::refreshTypeBox()
{
    // Rebuilds the list silently: neither the attachment nor comboBoxChanged hears of it.
    const auto keep = juce::jmax (typeBox.getSelectedId(), 1);
    typeBox.clear (juce::dontSendNotification);
    typeBox.addItemList (typeItems, 1);
    typeBox.setSelectedId (juce::jmin (keep, typeItems.size()), juce::dontSendNotification);
}

void VornelleFiltersAudioProcessorEditor::refreshCaptions()
{
    for (int i = 0; i < parameters::floatCount; ++i)
        knobs[i]->label.setText (parameters::floats[i].name, juce::dontSendNotification);
}

void VornelleFiltersAudioProcessorEditor::resized()
{
    const auto panel = panelOrigin (getLocalBounds());

    constexpr int columns = 5;
    for (int i = 0; i < parameters::floatCount; ++i)
    {
        const auto colX = panel.x + 36 + 144 * (i % columns);
        const auto rowY = panel.y + 146 * (i / columns);
        knobs[i]->slider.setBounds (colX + 16, rowY + 107, 80, 80);
        knobs[i]->label.setBounds (colX, rowY + 190, 112, 26);
    }

    // The box captions exist but take no area: the item texts say what each box picks.
    typeCaption.setBounds (panel.x + 74, panel.y + 374, 285, 0);
    typeBox.setBounds (panel.x + 74, panel.y + 374, 285, 38);
    targetCaption.setBounds (panel.x + 401, panel.y + 374, 285, 0);
    targetBox.setBounds (panel.x + 401, panel.y + 374, 285, 38);
}

void VornelleFiltersAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (whiteColour);

    const auto panel = panelOrigin (getLocalBounds()).toFloat();
    const auto panelW = (float) panelWidth;
    const auto panelH = (float) panelHeight;

    // A hard shadow 12 px right and down, then the panel over it.
    g.setColour (inkColour);
    g.fillRoundedRectangle (panel.x + 12.0f, panel.y + 12.0f, panelW, panelH, 30.0f);
    g.setColour (whiteColour);
    g.fillRoundedRectangle (panel.x, panel.y, panelW, panelH, 30.0f);
    g.setColour (inkColour);
    g.drawRoundedRectangle (panel.x, panel.y, panelW, panelH, 30.0f, 5.0f);

    g.setFont (juce::Font (juce::FontOptions ("Arial Black", 44.0f, juce::Font::bold)));
    g.drawText ("VORNELLE FILTERS", juce::Rectangle<float> (panel.x, panel.y + 20.0f, panelW, 58.0f),
                juce::Justification::centred, true);
    g.drawLine (panel.x + 54.0f, panel.y + 84.0f, panel.x + 706.0f, panel.y + 84.0f, 4.0f);
}

void VornelleFiltersAudioProcessorEditor::parameterChanged (const juce::String& parameterID, float)
{
    // May run on any thread (automation arrives on the audio thread): touch no component
    // here, only post the refresh to the message thread.
    if (parameterID != vornelle::ids::resonator && parameterID != vornelle::ids::type)
        return;

    juce::Component::SafePointer<VornelleFiltersAudioProcessorEditor> editor { this };
    juce::MessageManager::callAsync ([editor]
    {
        if (auto* e = editor.getComponent())
        {
            e->refreshTypeBox();
            e->refreshCaptions();
            e->repaint();
        }
    });
}

void VornelleFiltersAudioProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &typeBox || box == &targetBox)
    {
        refreshCaptions();
        repaint();
    }
}
