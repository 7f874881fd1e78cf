/*
 * Makes one widget for a table row by switching on its kind, then copies the row's colours, font
 * and justification where that kind uses them. Knobs, lamps and lists are bound to their parameter
 * in any case, text buttons and labels when the row names one. The caller owns the result and must
 * place it, since row.bounds is not applied here.
 */
#include "ControlTable.h"

#include "widgets/KelComboBox.h"
#include "widgets/KelGroupComponent.h"
#include "widgets/KelImageButton.h"
#include "widgets/KelLabel.h"
#include "widgets/KelPresetLabel.h"
#include "widgets/KelSlider.h"
#include "widgets/KelTextButton.h"
#include "widgets/LevelMeter.h"

namespace
{
constexpr juce::uint32 groupGrey = 0xffc6c6c6, azure = 0xfff0ffff;
} // namespace

std::unique_ptr<juce::Component> createControl (const ControlRow& row, KelParameterManager* manager)
{
    using C = ControlRow;
    // An empty parameter string means unbound. The first character is read directly, so the
    // pointer must not be null.
    const bool bound = *row.parameter != 0;
    switch (row.kind)
    {
        case C::group:
        {
            auto group = std::make_unique<KelGroupComponent> (row.name, row.textKey);
            group->setColour (juce::GroupComponent::outlineColourId, juce::Colour (row.colour));
            group->setColour (juce::GroupComponent::textColourId, juce::Colour (row.colour));
            return group;
        }
        case C::plainGroup:
        {
            // This kind ignores row.colour in favour of the two fixed colours, and the text key
            // itself becomes the title.
            auto group = std::make_unique<juce::GroupComponent> (row.name, row.textKey);
            group->setColour (juce::GroupComponent::outlineColourId, juce::Colour (groupGrey));
            group->setColour (juce::GroupComponent::textColourId, juce::Colour (azure));
            return group;
        }
        case C::textButton:
        {
            auto button = std::make_unique<KelTextButton> (row.name, row.textKey);
            button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (row.colour));
            if (bound)
                button->setParameterName (row.parameter, manager);
            return button;
        }
        case C::knob:
        case C::stepKnob:
        {
            auto knob = std::make_unique<KelSlider> (row.name);
            // A plain knob keeps the style its constructor gave it, and a page may set another
            // afterwards, as QuickStartPanel does.
            if (row.kind == C::stepKnob)
                knob->setSliderStyle (juce::Slider::IncDecButtons);
            knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            knob->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (row.colour));
            knob->setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::white);
            knob->setParameterName (row.parameter, manager);
            return knob;
        }
        case C::label:
        case C::presetLabel:
        {
            // Both kinds end up in a KelLabel pointer, so the set-up below serves them alike. The
            // preset label also takes the manager when it is made.
            auto label = row.kind == C::presetLabel ? std::make_unique<KelPresetLabel> (manager, row.name, row.textKey)
                                                    : std::make_unique<KelLabel> (row.name, row.textKey);
            label->setFont (juce::Font (row.fontHeight));
            label->setFontNumber (row.fontNumber);
            label->setJustificationType (row.justification);
            if (bound)
            {
                label->setParameterName (row.parameter, manager);
                label->setDisplayParameterValue (row.showsValue);
            }
            // Colour 0 means that the label keeps its own text colour, so a row cannot ask for
            // fully transparent black.
            if (row.colour != 0)
                label->forceColour (juce::Label::textColourId, juce::Colour (row.colour));
            return label;
        }
        case C::levelMeter:
        {
            auto meter = std::make_unique<LevelMeter> (manager);
            meter->setName (row.name);
            return meter;
        }
        // Comes without pictures or a parameter; setButtonPictures() can supply the pictures
        // later.
        case C::imageButton: return std::make_unique<juce::ImageButton> (row.name);
        case C::lamp:
        {
            auto lamp = std::make_unique<KelImageButton> (row.name);
            lamp->setLampImages();
            lamp->setParameterName (row.parameter, manager);
            return lamp;
        }
        case C::list:
        {
            auto list = std::make_unique<KelComboBox> (row.name);
            list->setEditableText (false);
            list->setJustificationType (row.justification);
            list->setTextWhenNothingSelected ({});
            list->setTextWhenNoChoicesAvailable ("(no choices)");
            list->setParameterName (row.parameter, manager);
            return list;
        }
    }
    // Reached when row.kind matches no case: a debug build asserts, and other builds hand the
    // caller a null pointer.
    jassertfalse;
    return {};
}

void setButtonPictures (juce::ImageButton& button, const juce::Image& normal, const juce::Image& down)
{
    // The normal picture also serves under the mouse, so hovering changes nothing, and the down
    // picture shows while the button is pressed or toggled on. The button keeps its size and the
    // pictures scale to it in proportion. An alpha threshold of 0 lets transparent parts of the
    // picture take clicks too.
    button.setImages (false, true, true, normal, 1.0f, {}, normal, 1.0f, {}, down, 1.0f, {}, 0.0f);
}
