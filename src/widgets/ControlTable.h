#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KelParameterManager;

/** One control of a page's layout table: what it is, its look (by name),
    its caption key, its parameter and its bounds in page units. Pages list
    their controls as rows and build them here, in the rows' order, which is
    also the order they lie from bottom to top. */
struct ControlRow
{
    enum Kind
    {
        group, // KelGroupComponent, outline and text in the colour
        plainGroup, // juce::GroupComponent, grey outline, azure text
        textButton, // KelTextButton, on colour; bound when a parameter is named
        knob, // KelSlider, rotary, fill colour, white outline
        stepKnob, // KelSlider with increment and decrement buttons
        label, // KelLabel; the colour, when given, is forced on its text
        presetLabel, // KelPresetLabel
        levelMeter, // LevelMeter of LEVEL_LEFT and LEVEL_RIGHT
        imageButton, // juce::ImageButton; its page gives the pictures
        lamp, // KelImageButton showing a switch as a lamp
        list // KelComboBox, not editable, "" when nothing is chosen
    };

    const char* name;
    Kind kind;
    const char* textKey;
    const char* parameter; // "" for none
    juce::Rectangle<int> bounds;
    juce::uint32 colour = 0;
    float fontHeight = 0;
    int fontNumber = 0;
    juce::Justification justification = juce::Justification::centredLeft;
    bool showsValue = false; // a label bound to a parameter shows its value, not its caption
};

/** Builds the control of a row, bound to its parameter in that registry. */
std::unique_ptr<juce::Component> createControl (const ControlRow& row, KelParameterManager* manager);

/** An image button's three states: the normal picture also when the mouse
    is over it, full opacity, no overlay, hit on its whole rectangle. */
void setButtonPictures (juce::ImageButton& button, const juce::Image& normal, const juce::Image& down);
