// The MIDI PARAMETERS tab in the real frame: its controls, the learn editor
// for value and switch rows, learning and clearing a binding and a program
// change, and the program-change list's export and import.

#include "MidiPageFixture.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelMIDIParameter.h"
#include "app/KelStringEnumParameter.h"
#include "input/MidiMapper.h"
#include "ui/midi/MIDIComponent.h"
#include "widgets/KelComboBox.h"
#include "widgets/KelLabel.h"
#include "widgets/KelTextButton.h"
#include "widgets/ParameterBinding.h"

#include <gtest/gtest.h>

using kel::test::MidiPageFixture;

namespace
{
// Adds short ways to reach the first tab's controls, choose a row for the learn editor and work a
// file dialog, so that the tests below read as user actions.
struct ParametersTabFixture : MidiPageFixture
{
    ParametersTabFixture() : MidiPageFixture (kel::test::writeFrameLibrary) {}

    MIDIComponent& panel() { return tab<MIDIComponent> (0); }
    // Several controls share a name, so nth picks one of them, counted from 0: "new kel combo box"
    // with 1 is the CC or note box, and with 2 the type box.
    juce::Component& control (const char* name, int nth = 0)
    {
        return kel::test::named (panel().getControls(), name, nth);
    }
    juce::String text (const char* name) { return dynamic_cast<juce::Label&> (control (name)).getText(); }

    /** Chooses a row of the learn table. */
    void edit (const char* name)
    {
        auto* d = KelParameterManager::getMIDIParameter (name);
        // The parameter's list index counts from 0 and the selection's ids from 1. The poll and
        // settle after it let the editor show the chosen row before a test reads it.
        param<KelStringEnumParameter> ("MIDI_CONTROL_PARAMETER").setSelectedId (d->getListIndex() + 1, false);
        MessageThreadPoller::pollNow();
        kel::test::settle();
    }

    juce::String lastPath() { return param<KelStringParameter> ("MIDI_LAST_IMPORT_EXPORT").getValue(); }

    /** Clicks a button and plays the dialog's steps inside the modal loop. */
    int runDialog (const char* button, std::vector<std::function<void (KelFileChooserDialogBox&)>> steps)
    {
        // The script must exist before the click, since the dialog's steps are played while the
        // click is being handled.
        kel::test::DialogScript script (std::move (steps));
        kel::test::clickOn (control (button));
        kel::test::settle();
        // A dialog that the steps failed to close counts as a failure here, so each list of steps
        // has to end with one that closes it.
        EXPECT_EQ (script.leftOpen, 0);
        return script.shown;
    }
};

juce::MidiMessage cc (int number, int value)
{
    return juce::MidiMessage::controllerEvent (1, number, value);
}
} // namespace

TEST (MIDIComponent, ControlsAreAsDrawnUpAndBindingsResolve)
{
    // Cleared before the fixture builds the frame, so that names left by earlier tests are not
    // blamed on this one.
    ParameterBinding::clearUnresolvedNames();
    ParametersTabFixture f;
    EXPECT_TRUE (ParameterBinding::getUnresolvedNames().isEmpty())
        << ParameterBinding::getUnresolvedNames().joinIntoString (", ");
    const auto& table = MIDIComponent::getControlTable();
    ASSERT_EQ (table.size(), f.panel().getControls().size());
    for (size_t i = 0; i < table.size(); ++i)
    {
        SCOPED_TRACE (table[i].name);
        auto& c = *f.panel().getControls()[i];
        EXPECT_EQ (c.getName(), juce::String (table[i].name));
        EXPECT_EQ (c.getBounds(), table[i].bounds);
        // The table's order is also the order of the children, and JUCE draws later children over
        // earlier ones, so moving a row in the table changes what covers what.
        EXPECT_EQ (f.panel().getIndexOfChildComponent (&c), (int) i); // the stacking order
    }
    EXPECT_EQ (juce::String (table.front().textKey), "_PC");
    EXPECT_EQ (f.text ("kelLabel11_Title"), "PC");
    for (const char* name :
         { "learnButton", "clearButton", "learnPCButton", "clearPCButton", "exportPCListButton", "importPCListButton" })
        EXPECT_TRUE (f.control (name).isVisible()) << name;
}

TEST (MIDIComponent, ValueAndSwitchRows)
{
    ParametersTabFixture f;
    auto& ccNote = dynamic_cast<KelComboBox&> (f.control ("new kel combo box", 1));
    auto& typeCaption = f.control ("kelLabel14_Title", 1);
    auto& type = f.control ("new kel combo box", 2);
    const struct
    {
        const char* row;
        bool isSwitch;
    } rows[] = { { "VOLUME", false }, { "DRONE_ON", true }, { "BALANCE", false } };
    // The switch row stands between two value rows, so the type box is seen to appear and then to
    // go away again. A value row is fixed to "CC", which is why its box is disabled.
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.row);
        f.edit (r.row);
        EXPECT_EQ (typeCaption.isVisible(), r.isSwitch);
        EXPECT_EQ (type.isVisible(), r.isSwitch);
        EXPECT_EQ (ccNote.isEnabled(), r.isSwitch);
        if (! r.isSwitch)
        {
            EXPECT_EQ (ccNote.getText(), "CC");
        }
    }
}

TEST (MIDIComponent, LearnClearAndProgramChanges)
{
    ParametersTabFixture f;
    f.edit ("VOLUME");
    kel::test::clickOn (f.control ("learnButton"));
    EXPECT_TRUE (f.param<KelBoolParameter> ("MIDI_CONTROL_LEARN").getValue());
    f.play ({ cc (21, 64) });
    // A further round with no input lets the learnt binding reach the display before it is read.
    f.play ({});
    EXPECT_EQ (f.text ("kelLabel15_lcd"), "CC 21");
    // Learning ends by itself once a controller has been taken, without a second click on the
    // button.
    EXPECT_FALSE (dynamic_cast<juce::Button&> (f.control ("learnButton")).getToggleState());
    EXPECT_EQ (KelParameterManager::getMIDIParameter ("VOLUME")->getMidiCCValue(), 21);

    kel::test::clickOn (f.control ("clearButton"));
    f.play ({});
    EXPECT_EQ (f.text ("kelLabel15_lcd"), "-");
    // -1 is the value for no controller bound, which the display shows as "-".
    EXPECT_EQ (KelParameterManager::getMIDIParameter ("VOLUME")->getMidiCCValue(), -1);

    // Program change: learnt from the control channel, shown counted from 1.
    auto& pcDisplay = f.control ("kelLabel_lcd");
    EXPECT_FALSE (pcDisplay.isVisible());
    kel::test::clickOn (f.control ("learnPCButton"));
    // The message carries 11, counted from 0 as MIDI does, so the display must read 12.
    f.play ({ juce::MidiMessage::programChange (1, 11) });
    f.play ({});
    EXPECT_TRUE (pcDisplay.isVisible());
    EXPECT_EQ (f.text ("kelLabel_lcd"), "12");
    kel::test::clickOn (f.control ("clearPCButton"));
    f.play ({});
    EXPECT_FALSE (pcDisplay.isVisible());
}

TEST (MIDIComponent, ExportPCList)
{
    ParametersTabFixture f;
    // Binds the current preset to 5, which gives the export the row "Alpha;Pipes;5" that is looked
    // for below.
    MidiMapper::setPresetPC (f.param<KelStringParameter> ("PRESET_NAME").getValue(), 5);
    const auto folder = f.folder.get().getChildFile ("lists");
    folder.createDirectory();
    folder.getChildFile ("old.CSV").replaceWithText ("keep me");

    const struct
    {
        const char* typed;
        bool answer;
        const char* written; // "" nothing
        bool asked;
    } cases[] = {
        { "mine", true, "mine.CSV", false },
        { "other.csv", true, "other.csv", false },
        { "Third.Csv", true, "Third.Csv", false },
        { "list.txt", true, "list.txt.CSV", false },
        { "old", false, "", true },
        { "old", true, "old.CSV", true },
    };
    // .CSV is added unless the name already ends in it, in whatever case: "Third.Csv" stays as
    // typed and "list.txt" becomes "list.txt.CSV". The refused overwrite comes before the accepted
    // one, which destroys the "keep me" text.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        kel::test::ScriptedQuestionConfirmer confirmer (c.answer);
        // The remembered path decides the folder the dialog opens in. It is set again for each
        // case because a successful export replaces it; "start" itself need not exist.
        f.param<KelStringParameter> ("MIDI_LAST_IMPORT_EXPORT")
            .setValue (folder.getChildFile ("start").getFullPathName(), false);
        const auto before = f.lastPath();
        f.runDialog ("exportPCListButton",
                     { kel::test::typeName (c.typed), kel::test::pressOk, kel::test::pressCancel });
        ASSERT_EQ (confirmer.questions.size(), c.asked ? 1u : 0u);
        if (c.asked)
        {
            EXPECT_TRUE (confirmer.questions[0].message.contains (folder.getChildFile ("old.CSV").getFullPathName()));
        }
        // An empty name marks the refused overwrite: both the remembered path and the old file
        // must be as before.
        if (*c.written == 0)
        {
            EXPECT_EQ (f.lastPath(), before);
            EXPECT_EQ (folder.getChildFile ("old.CSV").loadFileAsString(), "keep me");
            continue;
        }
        const auto file = folder.getChildFile (c.written);
        ASSERT_TRUE (file.existsAsFile());
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        // Built from the raw bytes and their length, because the file contains zero bytes that
        // would end an ordinary C string early.
        const std::string text ((const char*) bytes.getData(), bytes.getSize());
        // Each row is expected to end with a line feed followed by a zero byte, and the next check
        // wants the file to finish with the same pair.
        EXPECT_NE (text.find (std::string ("Alpha;Pipes;5\n") + '\0'), std::string::npos);
        EXPECT_EQ (text.substr (text.size() - 2), std::string ("\n") + '\0');
        // The path is remembered as typed, before any extension is added: after "mine" it ends in
        // "mine" although the file is mine.CSV.
        EXPECT_EQ (f.lastPath(), folder.getChildFile (c.typed).getFullPathName());
    }

    // Cancel writes nothing and remembers nothing.
    const auto before = f.lastPath();
    f.runDialog ("exportPCListButton", { kel::test::typeName ("cancelled"), kel::test::pressCancel });
    EXPECT_FALSE (folder.getChildFile ("cancelled.CSV").exists());
    EXPECT_EQ (f.lastPath(), before);
}

TEST (MIDIComponent, ImportPCList)
{
    ParametersTabFixture f;
    const auto list = f.folder.get().getChildFile ("in.CSV");
    const auto current = f.param<KelStringParameter> ("PRESET_NAME").getValue();
    // The row names the current preset, so the import has an effect that can be seen in the
    // display as well as in the mapper.
    list.replaceWithText (current + ";Pipes;9\n");
    // Emptied so that the check after Cancel can tell whether a path was remembered.
    f.param<KelStringParameter> ("MIDI_LAST_IMPORT_EXPORT").setValue ({}, false);

    // Cancel: nothing bound, nothing remembered.
    f.runDialog ("importPCListButton",
                 { [&] (KelFileChooserDialogBox& d) { d.getContent().browser.setRoot (f.folder.get()); },
                   kel::test::pressCancel });
    // -1 means the preset has no program change, so the cancelled import has bound nothing.
    EXPECT_EQ (MidiMapper::getPC (current), -1);
    EXPECT_EQ (f.lastPath(), "");

    // Taken after the cancelled dialog, so that the rise checked at the end belongs to the real
    // import.
    const int writes = kel::test::configWrites();
    f.runDialog ("importPCListButton",
                 { [&] (KelFileChooserDialogBox& d) { d.getContent().browser.setRoot (f.folder.get()); },
                   kel::test::typeName ("in.CSV"), kel::test::pressOk });
    EXPECT_EQ (MidiMapper::getPC (current), 9);
    f.play ({});
    // The list's 9 is shown as 9, so numbers in the file already count from 1 like the display,
    // whereas a learnt message carrying 11 is shown as 12.
    EXPECT_EQ (f.text ("kelLabel_lcd"), "9");
    EXPECT_EQ (f.lastPath(), list.getFullPathName());
    // The configuration is polled before the count is compared, as in the overlay's test, so that
    // a pending write is included.
    kel::test::pollConfig();
    EXPECT_GT (kel::test::configWrites(), writes);
}
