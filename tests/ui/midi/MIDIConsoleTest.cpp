// The MIDI console in the real frame: what is logged and when, the field's
// manners, Clear and Copy, and the log's size.

#include "MidiPageFixture.h"

#include "app/KelBoolParameter.h"
#include "input/MidiConsole.h"
#include "ui/midi/MIDIConsole.h"
#include "widgets/KelTextEditor.h"

#include <gtest/gtest.h>

using kel::test::MidiPageFixture;

namespace
{
// Drives the console tab with simulated clicks and blocks of MIDI messages, then compares the text
// editor with the string parameter MIDI_LAST_INPUT. The fixture selects the third tab as it is
// built, so a test starts with the console in front. shown() reads the editor and log() the
// parameter; the message thread needs a turn before the editor is read, which play() and clickOn()
// give it. A test must press Activate before it can expect messages in the log.
struct ConsoleFixture : MidiPageFixture
{
    ConsoleFixture() { showTab (2); }
    MIDIConsole& console() { return tab<MIDIConsole> (2); }
    juce::String shown() { return console().getTextEditor().getText(); }
    juce::String log() { return param<KelStringParameter> ("MIDI_LAST_INPUT").getValue(); }
};
} // namespace

TEST (MIDIConsole, LogsOnlyWhileActiveNewestFirst)
{
    ConsoleFixture f;
    auto& editor = f.console().getTextEditor();
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (8, 8, 872, 384));
    EXPECT_TRUE (editor.isReadOnly());
    EXPECT_TRUE (editor.isMultiLine());
    EXPECT_FALSE (editor.isCaretVisible());
    EXPECT_FALSE (editor.isPopupMenuEnabled());
    EXPECT_EQ (f.console().getActivateButton().getBounds(), juce::Rectangle<int> (888, 5, 120, 38));
    EXPECT_EQ (f.console().getClearButton().getBounds(), juce::Rectangle<int> (888, 45, 120, 38));
    EXPECT_EQ (f.console().getCopyButton().getBounds(), juce::Rectangle<int> (888, 85, 120, 38));

    // Played before Activate is pressed. The exact count of five lines further down also shows
    // that this note is not logged late.
    f.play ({ juce::MidiMessage::noteOn (1, 70, (juce::uint8) 90) });
    EXPECT_EQ (f.shown(), "");

    kel::test::clickOn (f.console().getActivateButton());
    EXPECT_TRUE (f.param<KelBoolParameter> ("MIDI_CONSOLE_ACTIVE").getValue());
    // A block without messages still runs the engine and the poller once, so the line about the
    // switch can reach the editor before it is read.
    f.play ({});
    EXPECT_TRUE (f.shown().trimEnd().endsWith ("Console ON")) << f.shown();

    const juce::MidiMessage messages[] = { juce::MidiMessage::noteOn (2, 64, (juce::uint8) 80),
                                           juce::MidiMessage::controllerEvent (3, 11, 42),
                                           juce::MidiMessage::programChange (4, 9),
                                           juce::MidiMessage::pitchWheel (5, 9000) };
    // One message per turn, so the order of the log lines is the order of this array.
    for (const auto& m : messages)
        f.play ({ m });
    const auto lines = juce::StringArray::fromLines (f.shown().trimEnd());
    ASSERT_EQ (lines.size(), 5) << f.shown();
    // The newest line comes first: messages[0] is expected in lines[3] and messages[3] in
    // lines[0], with the older "Console ON" below them in lines[4]. Only the end of a line is
    // compared, which leaves its beginning free.
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_TRUE (lines[3 - i].endsWith (MidiConsole::describe (messages[i]).trimEnd())) << lines[3 - i];
    }
    EXPECT_TRUE (lines[4].endsWith ("Console ON"));
    EXPECT_EQ (f.shown(), f.log());

    // Typing does nothing.
    editor.grabKeyboardFocus();
    // The key goes in through the window, which hands it to the focused component; without the
    // focus set just before, the editor would never be offered it.
    f.window->getPeer()->handleKeyPress (juce::KeyPress ('x'));
    kel::test::settle();
    EXPECT_EQ (f.shown(), f.log());
}

TEST (MIDIConsole, ClearAndCopy)
{
    ConsoleFixture f;
    kel::test::clickOn (f.console().getActivateButton());
    f.play ({ juce::MidiMessage::controllerEvent (1, 7, 100) });
    ASSERT_TRUE (f.shown().isNotEmpty());

    // Known text goes on the clipboard first, so a Copy that did nothing could not pass on what an
    // earlier step left there.
    juce::SystemClipboard::copyTextToClipboard ("something else");
    kel::test::clickOn (f.console().getCopyButton());
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), f.log());

    kel::test::clickOn (f.console().getClearButton());
    EXPECT_EQ (f.shown(), "");
    EXPECT_EQ (f.log(), "");

    // An empty log must replace this text too, not leave the clipboard as it was.
    juce::SystemClipboard::copyTextToClipboard ("something else");
    kel::test::clickOn (f.console().getCopyButton());
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "");
}

TEST (MIDIConsole, KeepsItsNewestPartAndGoesOnWhileHidden)
{
    ConsoleFixture f;
    kel::test::clickOn (f.console().getActivateButton());
    f.showTab (0);
    ASSERT_FALSE (f.console().isShowing());
    // block() alone leaves out the poll that play() makes, so the 700 messages are queued up
    // before the single poll below.
    for (int i = 0; i < 700; ++i)
        f.block ({ juce::MidiMessage::controllerEvent (1, i % 100, i % 128) });
    MessageThreadPoller::pollNow();
    f.play ({ juce::MidiMessage::controllerEvent (1, 99, 99) });
    // The two bounds together show that the log has filled up and is held at its limit, with fewer
    // than 100 characters of it unused.
    EXPECT_LE (f.log().length(), MidiConsole::maxCharacters);
    EXPECT_GT (f.log().length(), MidiConsole::maxCharacters - 100);
    // The last message played is still the first line, so the cut is made at the old end.
    EXPECT_TRUE (juce::StringArray::fromLines (f.log())[0].endsWith (
        MidiConsole::describe (juce::MidiMessage::controllerEvent (1, 99, 99)).trimEnd()));
    f.showTab (2);
    EXPECT_EQ (f.shown(), f.log());
}
