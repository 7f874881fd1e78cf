/*
 * Shows the text of the MIDI_LAST_INPUT parameter in a read-only editor beside three buttons. The
 * Activate button is tied to its own parameter and is given no listener here, while Clear and Copy
 * go through buttonClicked to the mapper taken from the engine. Without an engine the mapper stays
 * null and those two buttons do nothing.
 */
#include "MIDIConsole.h"

#include "engine/KelSource.h"
#include "input/MidiMapper.h"
#include "widgets/KelColours.h"
#include "widgets/KelTextButton.h"
#include "widgets/KelTextEditor.h"

MIDIConsole::MIDIConsole (KelParameterManager* manager, KelSource* engine)
    : console (std::make_unique<KelTextEditor> ("consoleTextEditor")),
      activateButton (std::make_unique<KelTextButton> ("clearConsoleButton", "_midi_console_active")),
      clearButton (std::make_unique<KelTextButton> ("clearConsoleButton", "_clear_console")),
      copyButton (std::make_unique<KelTextButton> ("copyConsoleButton", "_copy_console"))
{
    console->setMultiLine (true, true);
    console->setReturnKeyStartsNewLine (true);
    console->setReadOnly (true);
    console->setScrollbarsShown (true);
    console->setCaretVisible (false);
    console->setPopupMenuEnabled (false);
    console->setParameterName ("MIDI_LAST_INPUT", manager);
    addAndMakeVisible (*console);

    activateButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (KelColours::green));
    activateButton->setParameterName ("MIDI_CONSOLE_ACTIVE", manager);
    addAndMakeVisible (*activateButton);

    for (auto* button : { clearButton.get(), copyButton.get() })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    // setSize calls resized at once, and resized dereferences the editor and the three buttons, so
    // they must exist by now.
    setSize (width, height);
    if (engine != nullptr)
        mapper = engine->getMapper();
}

MIDIConsole::~MIDIConsole()
{
    clearButton->removeListener (this);
    copyButton->removeListener (this);
}

// The getters are defined here because the conversion to juce::Button& needs the complete
// KelTextButton type, which the header only forward-declares.
juce::Button& MIDIConsole::getActivateButton() const noexcept
{
    return *activateButton;
}
juce::Button& MIDIConsole::getClearButton() const noexcept
{
    return *clearButton;
}
juce::Button& MIDIConsole::getCopyButton() const noexcept
{
    return *copyButton;
}

void MIDIConsole::resized()
{
    console->setBounds (8, 8, 872, 384);
    activateButton->setBounds (888, 5, 120, 38);
    clearButton->setBounds (888, 45, 120, 38);
    copyButton->setBounds (888, 85, 120, 38);
}

void MIDIConsole::buttonClicked (juce::Button* button)
{
    if (mapper == nullptr)
        return;
    if (button == clearButton.get())
    {
        mapper->clearMidiConsole();
        console->clear(); // the change message would only empty it on the next turn
    }
    else if (button == copyButton.get())
        mapper->copyMidiConsole();
}
