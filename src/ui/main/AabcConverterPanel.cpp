/*
 * Shows a form for a tune's title, author, time signature and grace-note threshold, and hands
 * these to the player's ABC conversion. The constructor creates the child components with their
 * starting values and listens to the buttons, slider and list; setting the size then places them.
 * The fields themselves are the only store: convert() reads them at the moment of the click, and
 * closing merely hides the panel, so entries are still there when it is shown again.
 */
#include "AabcConverterPanel.h"

#include "input/BWWReader.h"
#include "widgets/KelColours.h"
#include "widgets/KelLabel.h"
#include "widgets/KelTextButton.h"

namespace
{
const juce::Rectangle<int> panelArea { 192, 64, 608, 262 };
constexpr float labelFontHeight = 20.0f;
constexpr double thresholdMax = 5.0, thresholdStep = 0.1, thresholdStart = 3.0;
// The list item's id, not its index. JUCE keeps id 0 for no selection, so the items count from 1.
constexpr int measureFourFour = 3;

std::unique_ptr<KelLabel> makeLabel (const char* key)
{
    auto label = std::make_unique<KelLabel> ("new KelLabel", key);
    label->setFont (juce::Font (labelFontHeight));
    label->setFontNumber (0);
    label->setJustificationType (juce::Justification::centredLeft);
    label->setEditable (false, false, false);
    return label;
}

std::unique_ptr<juce::TextEditor> makeEntry (const char* name)
{
    auto entry = std::make_unique<juce::TextEditor> (name);
    entry->setMultiLine (false, true);
    entry->setReturnKeyStartsNewLine (false);
    entry->setReadOnly (false);
    entry->setScrollbarsShown (true);
    entry->setCaretVisible (true);
    entry->setPopupMenuEnabled (true);
    return entry;
}
} // namespace

// The player is not owned and may be null, in which case the convert button does nothing;
// otherwise it must stay alive as long as the panel can be clicked.
AabcConverterPanel::AabcConverterPanel (KelParameterManager*, BWWReader* player) : tunePlayer (player)
{
    titleLabel = makeLabel ("_tune_title");
    addAndMakeVisible (*titleLabel);
    titleEditor = makeEntry ("tuneTitleEditor");
    addAndMakeVisible (*titleEditor);
    authorLabel = makeLabel ("_author");
    addAndMakeVisible (*authorLabel);
    authorEditor = makeEntry ("authorEditor");
    addAndMakeVisible (*authorEditor);
    measureLabel = makeLabel ("_measure");
    addAndMakeVisible (*measureLabel);

    closeButton = std::make_unique<KelTextButton> ("closeButton", "_close");
    addAndMakeVisible (*closeButton);
    closeButton->addListener (this);
    convertButton = std::make_unique<KelTextButton> ("convertButton", "_convert");
    addAndMakeVisible (*convertButton);
    convertButton->addListener (this);

    thresholdLabel = makeLabel ("_grace_note_threshold");
    addAndMakeVisible (*thresholdLabel);

    thresholdSlider = std::make_unique<juce::Slider> ("graceNoteSlider");
    addAndMakeVisible (*thresholdSlider);
    thresholdSlider->setRange (0.0, thresholdMax, thresholdStep);
    thresholdSlider->setSliderStyle (juce::Slider::LinearHorizontal);
    thresholdSlider->setTextBoxStyle (juce::Slider::TextBoxLeft, false, 80, 20);
    thresholdSlider->setColour (juce::Slider::thumbColourId, juce::Colour (KelColours::green));
    thresholdSlider->addListener (this);
    // Comes after setRange(), which sets the limits and the 0.1 steps that the value is fitted to.
    // No notification is sent, since this is not a change by the user.
    thresholdSlider->setValue (thresholdStart, juce::dontSendNotification);

    thresholdHint = makeLabel ("_1_quadruple_croche_2_triple_croche_3_double_croche");
    addAndMakeVisible (*thresholdHint);

    measureList = std::make_unique<juce::ComboBox> ("measureComboBox");
    addAndMakeVisible (*measureList);
    measureList->setEditableText (false);
    measureList->setJustificationType (juce::Justification::centredLeft);
    measureList->setTextWhenNothingSelected ({});
    measureList->setTextWhenNoChoicesAvailable ("(no choices)");
    measureList->addItem ("2:4", 1);
    measureList->addItem ("3:4", 2);
    measureList->addItem ("4:4", measureFourFour);
    measureList->addListener (this);
    // The items must be added first: selecting an id the list does not hold would leave it blank.
    measureList->setSelectedId (measureFourFour, juce::dontSendNotification);

    // Has to stay last: the size change calls resized() at once, and that dereferences every
    // child.
    setSize (width, height);
}

AabcConverterPanel::~AabcConverterPanel()
{
    // The children still exist here, as members are destroyed only after the destructor's body has
    // run.
    closeButton->removeListener (this);
    convertButton->removeListener (this);
    thresholdSlider->removeListener (this);
    measureList->removeListener (this);
}

// Lets an owner add its own listener to the button, beside the panel's. The reference is good only
// while the panel lives.
juce::Button& AabcConverterPanel::getConvertButton() const noexcept
{
    return *convertButton;
}
juce::Button& AabcConverterPanel::getCloseButton() const noexcept
{
    return *closeButton;
}

void AabcConverterPanel::paint (juce::Graphics& g)
{
    // The fill covers the whole component, so the form's background has to be painted after it.
    g.fillAll (juce::Colour (KelColours::abcVeil));
    g.setColour (juce::Colour (KelColours::windowBackground));
    g.fillRect (panelArea);
}

void AabcConverterPanel::resized()
{
    // Fixed positions in the same coordinates as panelArea, which spans x 192 to 800 and y 64 to
    // 326. A child moved outside it would lie on the veil: the hint now ends at x 776 and the
    // buttons at y 314.
    titleLabel->setBounds (200, 80, 160, 24);
    titleEditor->setBounds (376, 80, 328, 24);
    authorLabel->setBounds (200, 128, 160, 24);
    authorEditor->setBounds (376, 128, 328, 24);
    measureLabel->setBounds (200, 176, 160, 24);
    measureList->setBounds (376, 176, 150, 24);
    thresholdLabel->setBounds (200, 224, 184, 24);
    thresholdSlider->setBounds (416, 224, 150, 24);
    thresholdHint->setBounds (592, 216, 184, 24);
    convertButton->setBounds (376, 270, 150, 44);
    closeButton->setBounds (552, 270, 150, 44);
}

void AabcConverterPanel::buttonClicked (juce::Button* button)
{
    if (button == closeButton.get())
        setVisible (false);
    else if (button == convertButton.get() && tunePlayer != nullptr)
        convert();
}

// Relies on buttonClicked() for the null check of tunePlayer. The time signature goes over as the
// item id, so 3:4 is passed as 2, and the panel is left open afterwards.
void AabcConverterPanel::convert()
{
    // Only a MIDI tune or take holds a sequence to convert: anything else
    // writes nothing and starts nothing.
    if (! tunePlayer->hasLoadSucceeded() || ! tunePlayer->isMidiTune())
        return;
    tunePlayer->convertToABC (titleEditor->getText(), authorEditor->getText(), measureList->getSelectedId(),
                              (float) thresholdSlider->getValue());
}
