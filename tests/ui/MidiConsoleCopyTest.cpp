// The MIDI console's copy button puts the console's text on the desktop's
// clipboard, where another program can paste it.

#include "app/KelBoolParameter.h"
#include "app/KelStringParameter.h"
#include "app/MessageThreadPoller.h"
#include "engine/KelSource.h"
#include "input/MidiMapper.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

TEST (MidiConsoleCopy, CopyPutsTheConsoleTextOnTheClipboard)
{
    kel::test::TempDataFolder folder;
    kel::test::RecordingWarningPresenter warnings;
    kel::test::ScopedServices services;
    KelSource engine;

    auto& registry = *engine.getParameterManager();
    // The console is switched on before the message goes in, and the text is read only after the
    // poll that follows it.
    registry.findParameterAs<KelBoolParameter> ("MIDI_CONSOLE_ACTIVE")->setValue (true, false);
    auto message = juce::MidiMessage::controllerEvent (4, 11, 64);
    engine.getMapper()->processMidiMessage (message);
    MessageThreadPoller::pollNow();

    const auto text = registry.findParameterAs<KelStringParameter> ("MIDI_LAST_INPUT")->getValue();
    // This guard keeps the last check from passing on an empty console, where an empty copy would
    // equal an empty text.
    ASSERT_TRUE (text.contains ("Ctrl Chng \t11   --   Value    64\n")) << text;

    // Different text goes on the clipboard first, so the final comparison can hold only if the
    // copy replaced it.
    juce::SystemClipboard::copyTextToClipboard ("something else");
    engine.getMapper()->copyMidiConsole();
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), text);
}
