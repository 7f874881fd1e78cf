/*
 * Starts and stops the services around a temporary data folder and checks what the configuration
 * file holds before, during and after. Starting reads the file into the common parameters; a
 * change marks a save as pending; the next poll writes it, and stopping writes once more. The
 * tests therefore put a file in place before the services start, and look at the final result
 * after the inner scope has closed, because that closing is the quit. One test makes every write
 * fail and counts the warnings instead.
 */
#include "app/KelParameterManager.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/MessageThreadPoller.h"
#include "app/NotationManager.h"
#include "app/SafeXmlReader.h"
#include "app/SettingsSaver.h"
#include "app/Translation.h"
#include "support/TestSupport.h"

#include "input/MidiMapper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

using kel::test::attributeNames;

namespace
{
// Serves both as the values expected by a case and as those read back from the parameters. The
// language is filled in only for the expected side; the current one is asked of Translation.
struct State
{
    bool touch, drones, needInit;
    int outputId, hint, notationId;
    const char* language;
};

// Needs running services: the names must be registered, and each must have the type it is cast to,
// because the results of the casts are used without a check.
State currentState()
{
    const auto common = [] (const char* name) { return KelParameterManager::getCommonParameter (name); };
    return { dynamic_cast<KelBoolParameter*> (common ("TOUCH_SCREEN"))->getValue(),
             dynamic_cast<KelBoolParameter*> (common ("DRONE_AUTO_ON_OFF"))->getValue(),
             dynamic_cast<KelBoolParameter*> (common ("NEED_INIT"))->getValue(),
             dynamic_cast<KelEnumParameter*> (common ("AUDIO_OUTPUT_TYPE"))->getSelectedId(),
             (int) dynamic_cast<KelDoubleParameter*> (common ("HINT_NUMBER"))->getValue(),
             dynamic_cast<KelEnumParameter*> (common ("NOTATION"))->getSelectedId(),
             nullptr };
}

} // namespace

TEST (KelParameterManagerConfig, AFirstRunWritesTheConfigurationOnQuit)
{
    kel::test::TempDataFolder folder;
    const auto config = folder.get().getChildFile ("kel_config.xml");
    {
        // The end of this block is the quit, which writes the file examined below.
        kel::test::ScopedServices services;
        const auto s = currentState();
        EXPECT_FALSE (s.touch);
        EXPECT_FALSE (s.drones);
        EXPECT_TRUE (s.needInit);
        EXPECT_EQ (s.outputId, 1);
        EXPECT_EQ (s.hint, 1);
        EXPECT_EQ (s.notationId, 1);
        EXPECT_FALSE (config.exists()); // nothing is written before the quit
    }

    juce::MemoryBlock bytes;
    ASSERT_TRUE (config.loadFileAsData (bytes));
    // The two checks below index back from the end by one and by two bytes, so at least two must
    // be there.
    ASSERT_GT (bytes.getSize(), 1u);
    // The file ends with a line feed and then a zero byte, which counts in its size. Hence it is
    // read as raw bytes here, and through a text helper for the parsing.
    EXPECT_EQ (static_cast<const char*> (bytes.getData())[bytes.getSize() - 1], 0);
    EXPECT_EQ (static_cast<const char*> (bytes.getData())[bytes.getSize() - 2], '\n');

    const auto text = kel::test::readTextFile (config);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<KEL_CONFIG "));

    auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "KEL_CONFIG");
    EXPECT_EQ (attributeNames (*root), (juce::StringArray { "source", "notation", "droneOnOff", "audioChannelSplit",
                                                            "touchScreen", "version", "hint_number" }));
    // In the order of the names above. A list choice is stored as its id less one, so notation id
    // 1 and output id 1 both appear as 0, while the hint number 1 is stored as it is.
    const juce::StringArray values { "pc_mac", "0", "0", "0", "0", "3", "1" };
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ (root->getAttributeValue (i), values[i]);

    // The MIDI settings, with no binding and no program change, then the language.
    ASSERT_EQ (root->getNumChildElements(), 2);
    const auto& midi = *root->getChildElement (0);
    EXPECT_EQ (midi.getTagName(), "MIDI");
    EXPECT_EQ (attributeNames (midi),
               (juce::StringArray { "transpose", "ChanterMidiChannel", "ChanterMidiON", "KeyboardMidiChannel",
                                    "KeyboardMidiON", "ControlMidiChannel", "controlerType", "chanterFondamental",
                                    "ChanterModeMgtOn", "Staccato", "Velocity", "Holdtime" }));
    // Compared as text, so the number of digits counts as well: the hold time is the double
    // nearest to 0.1, printed with twenty decimals.
    const juce::StringArray midiValues { "0", "1",  "1", "0", "0", "0",
                                         "2", "69", "1", "0", "0", "0.10000000000000000555" };
    for (int i = 0; i < midiValues.size(); ++i)
        EXPECT_EQ (midi.getAttributeValue (i), midiValues[i]) << midi.getAttributeName (i);
    EXPECT_EQ (midi.getNumChildElements(), 0);
    EXPECT_EQ (root->getChildElement (1)->getTagName(), "LANGUAGE");
    EXPECT_EQ (root->getChildElement (1)->getStringAttribute ("language"), "english");
}

TEST (KelParameterManagerConfig, ReadsWhatItCanAndRewritesItInItsOwnFormOnQuit)
{
    struct Case
    {
        const char* what;
        const char* file;
        // What the start should make of the file; the quit should then write the same values back.
        State expected;
    };

    // Only version 3 clears the first-run flag; version 2, no version and a file that cannot be
    // parsed leave it set. A file that parses but has no hint number gives 0, while one that does
    // not parse leaves the default of 1. Stored choices are ids less one, so "2" selects id 3, and
    // an unknown choice falls back to id 1. 4294967298 is 2 to the power 32 plus 2: cut to 32 bits
    // it would pass for 2, so it must be refused before that. The huge hint number stops at 1000.
    const Case cases[] = {
        { "another root name, version 3, everything set",
          "<OLD_ROOT source=\"x\" notation=\"2\" droneOnOff=\"1\" audioChannelSplit=\"2\" touchScreen=\"1\" version=\"3\" hint_number=\"5\">"
          "<MIDI staccato=\"1\"/><LANGUAGE language=\"français\"/></OLD_ROOT>",
          { true, true, false, 3, 5, 3, "français" } },
        { "version 2 and nothing else", "<KEL_CONFIG version=\"2\"/>", { false, false, true, 1, 0, 1, "english" } },
        { "no version, a non-ASCII language",
          "<KEL_CONFIG audioChannelSplit=\"1\" hint_number=\"7\"><LANGUAGE language=\"español\"/></KEL_CONFIG>",
          { false, false, true, 2, 7, 1, "español" } },
        { "an output mode that does not exist",
          "<KEL_CONFIG version=\"3\" audioChannelSplit=\"7\" notation=\"9\"/>",
          { false, false, false, 1, 0, 1, "english" } },
        { "a language no dictionary has",
          "<KEL_CONFIG version=\"3\"><LANGUAGE language=\"deutsch\"/></KEL_CONFIG>",
          { false, false, false, 1, 0, 1, "english" } },
        { "a file that does not parse", "not a configuration at all", { false, false, true, 1, 1, 1, "english" } },
        { "a processing instruction that once made the parser loop for ever",
          "<_><?\?>n",
          { false, false, true, 1, 1, 1, "english" } },
        { "an output mode that would wrap to stereo's neighbour",
          "<KEL_CONFIG version=\"3\" audioChannelSplit=\"4294967298\" hint_number=\"99999999999\"/>",
          { false, false, false, 1, 1000, 1, "english" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        kel::test::TempDataFolder folder;
        const auto config = folder.get().getChildFile ("kel_config.xml");
        // Has to be written before the services start, since their start is what reads it.
        config.replaceWithText (kel::test::utf8 (c.file));
        {
            kel::test::ScopedServices services;
            const auto s = currentState();
            EXPECT_EQ (s.touch, c.expected.touch);
            EXPECT_EQ (s.drones, c.expected.drones);
            EXPECT_EQ (s.needInit, c.expected.needInit);
            EXPECT_EQ (s.outputId, c.expected.outputId);
            EXPECT_EQ (s.hint, c.expected.hint);
            EXPECT_EQ (s.notationId, c.expected.notationId);
            EXPECT_EQ (Translation::getCurrentLanguage(), kel::test::utf8 (c.expected.language));
            EXPECT_EQ (config.loadFileAsString(), kel::test::utf8 (c.file)); // reading never rewrites
        }

        auto root = juce::XmlDocument::parse (config);
        // Also holds for the cases whose file could not be parsed: the quit has replaced them with
        // a readable one.
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getTagName(), "KEL_CONFIG");
        EXPECT_EQ (root->getIntAttribute ("version"), 3);
        // A refused choice is not carried over: the 7 of the unknown output mode comes back as 0,
        // the stored form of id 1.
        EXPECT_EQ (root->getIntAttribute ("audioChannelSplit"), c.expected.outputId - 1);
        EXPECT_EQ (root->getIntAttribute ("notation"), c.expected.notationId - 1);
        EXPECT_EQ (root->getIntAttribute ("hint_number"), c.expected.hint);

        // The MIDI settings come before the language, whatever the file had.
        ASSERT_EQ (root->getNumChildElements(), 2);
        EXPECT_EQ (root->getChildElement (0)->getTagName(), "MIDI");
        auto* language = root->getChildElement (1);
        EXPECT_EQ (language->getTagName(), "LANGUAGE");
        EXPECT_EQ (language->getStringAttribute ("language"), kel::test::utf8 (c.expected.language));
    }
}

TEST (KelParameterManagerConfig, ASweepOfASettingIsWrittenOnceAtTheNextPollThenOnceMoreOnQuit)
{
    kel::test::TempDataFolder folder;
    // The path can be asked for without running services, but only after the temporary folder has
    // been set up, or it would name another place.
    const auto config = KelParameterManager::getConfigFile();
    int writesBeforeQuit = 0;
    {
        kel::test::ScopedServices services;
        auto* saver = KelParameterManager::getConfigSaver();
        ASSERT_NE (saver, nullptr);
        auto* hints = dynamic_cast<KelDoubleParameter*> (KelParameterManager::getCommonParameter ("HINT_NUMBER"));

        constexpr int steps = 600;
        // The last value is 2 + 599 = 601, the 1 + steps looked for in the file below.
        for (int i = 0; i < steps; ++i)
            hints->setValue (2 + i, false); // 2 to 601, each a change its owner hears of

        EXPECT_TRUE (saver->isSavePending());
        EXPECT_EQ (saver->getNumWrites(), 0);
        EXPECT_FALSE (config.exists());

        // Runs the pending save now instead of waiting for the poller's own time. All 600 changes
        // end up in this one write.
        MessageThreadPoller::pollNow();
        EXPECT_EQ (saver->getNumWrites(), 1);
        ASSERT_TRUE (config.existsAsFile());
        EXPECT_EQ (juce::XmlDocument::parse (config)->getIntAttribute ("hint_number"), 1 + steps);

        // Nothing has changed since the last poll, so this one must not write.
        MessageThreadPoller::pollNow();
        EXPECT_EQ (saver->getNumWrites(), 1);
        // Read while the services still run. The total outlives the saver, whose own count cannot
        // be asked after the quit.
        writesBeforeQuit = SettingsSaver::getTotalNumWrites();
    }

    // The quit writes even though no save was pending.
    EXPECT_EQ (SettingsSaver::getTotalNumWrites(), writesBeforeQuit + 1);
}

TEST (KelParameterManagerConfig, AChangeJustBeforeQuitIsInTheFileAfterIt)
{
    kel::test::TempDataFolder folder;
    {
        kel::test::ScopedServices services;
        // No poll follows, so the pending change can reach the file only through the quit at the
        // end of this block.
        dynamic_cast<KelBoolParameter*> (KelParameterManager::getCommonParameter ("TOUCH_SCREEN"))->setMMIValue (true);
        EXPECT_TRUE (KelParameterManager::getConfigSaver()->isSavePending());
    }

    auto root = juce::XmlDocument::parse (KelParameterManager::getConfigFile());
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->getBoolAttribute ("touchScreen"));
}

TEST (KelParameterManagerConfig, ADataFolderThatCannotBeWrittenWarnsOnceAndKeepsTheOldFile)
{
    struct Case
    {
        const char* what;
        bool folderInPlaceOfFile; // otherwise a good old file and a full disk
    };
    const Case cases[] = {
        { "a folder where the file should be", true },
        { "a full disk over an old file", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        kel::test::TempDataFolder folder;
        // Outlives the services below, so that a warning raised during the quit is recorded too.
        kel::test::RecordingWarningPresenter presenter;
        // The note that a warning was already shown is not tied to one saver. Without this reset
        // the second case would find it set by the first and see no warning.
        SettingsSaver::resetFailureWarning();

        const auto config = KelParameterManager::getConfigFile();
        juce::MemoryBlock oldBytes;
        // Creating the child also creates its parent, so a folder now stands at the path of the
        // configuration file.
        if (c.folderInPlaceOfFile) // not empty: an empty one would be replaced
            ASSERT_TRUE (config.getChildFile ("inside").create());
        else
            ASSERT_TRUE (config.replaceWithText ("<KEL_CONFIG version=\"3\" hint_number=\"5\"/>"));
        // Fails for a folder and leaves the block empty. The later read does the same, so the
        // comparison at the end holds in both cases.
        config.loadFileAsData (oldBytes);

        {
            // Declared before the services and so destroyed after them: the limit still applies to
            // the write at the quit. It is filled only later, once the start has read the old
            // file, and stays empty in the folder case.
            std::optional<kel::test::ScopedFileSizeLimit> fullDisk;
            kel::test::ScopedServices services; // quits under the same condition
            if (! c.folderInPlaceOfFile)
                fullDisk.emplace (16); // smaller than any configuration

            auto* saver = KelParameterManager::getConfigSaver();
            auto* hints = dynamic_cast<KelDoubleParameter*> (KelParameterManager::getCommonParameter ("HINT_NUMBER"));
            // The values 11, 12 and 13 differ from each other, so every round leaves a save
            // pending. The count rises although nothing reaches the disk: it counts attempts, not
            // successes.
            for (int round = 1; round <= 3; ++round)
            {
                hints->setValue (10 + round, false);
                MessageThreadPoller::pollNow();
                EXPECT_EQ (saver->getNumWrites(), round);
            }
        }

        // Four attempts failed, three polls and the quit, yet one warning is shown.
        ASSERT_EQ (presenter.warnings.size(), 1u);
        EXPECT_EQ (presenter.warnings[0].title, "Settings cannot be saved");
        EXPECT_EQ (presenter.warnings[0].message, folder.get().getFullPathName());

        // The old state is whole and no temporary file is left behind.
        EXPECT_EQ (config.getChildFile ("inside").existsAsFile(), c.folderInPlaceOfFile);
        juce::MemoryBlock bytesNow;
        config.loadFileAsData (bytesNow);
        EXPECT_EQ (bytesNow, oldBytes);
        // Looks for names that begin with a dot, directly in the data folder.
        EXPECT_EQ (folder.get().findChildFiles (juce::File::findFiles, false, ".*").size(), 0);
    }
}

TEST (KelParameterManagerConfig, ReadsTheFirstMidiElementAndWritesItInTheMappersFormBeforeTheLanguage)
{
    kel::test::TempDataFolder folder;
    const auto config = KelParameterManager::getConfigFile();

    // Written after the language, with unknown attributes, a binding of a
    // name no parameter has, and a second MIDI element that is not read.
    const auto file =
        kel::test::utf8 ("<KEL_CONFIG version=\"3\" hint_number=\"4\">"
                         "<LANGUAGE language=\"english\"/>"
                         "<MIDI Staccato=\"1\" notKnownYet=\"Cornemuse &amp; Co, é\" input=\"Pipe Bag\">"
                         "<MIDI_PARAM name=\"VOLUME\" value=\"7\" CC=\"1\" inversed=\"1\"/>"
                         "<MIDI_PARAM name=\"REVERB\" value=\"91\" CC=\"1\"><RANGE low=\"3\"/></MIDI_PARAM>"
                         "<PC NUMBER=\"5\" PRESET=\"Highland\">a note of its own</PC>"
                         "</MIDI>"
                         "<MIDI Staccato=\"0\" Velocity=\"1\"/>"
                         "</KEL_CONFIG>");
    ASSERT_TRUE (config.replaceWithText (file));

    // Used twice, after the poll and after the quit, since both have to give the same form. A
    // failed assertion in here leaves just this lambda; the test itself goes on.
    const auto expectWrittenBeforeTheLanguage = [&] (int hint) {
        auto root = juce::XmlDocument::parse (config);
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getIntAttribute ("hint_number"), hint);
        ASSERT_EQ (root->getNumChildElements(), 2);
        const auto* midi = root->getChildElement (0);
        EXPECT_EQ (midi->getTagName(), "MIDI");
        juce::StringArray names;
        for (int i = 0; i < midi->getNumAttributes(); ++i)
            names.add (midi->getAttributeName (i));
        // The names are the full fixed set in the writer's order. The two unknown attributes of
        // the file are gone, and those it lacked have been added.
        EXPECT_EQ (names.joinIntoString (" "),
                   "transpose ChanterMidiChannel ChanterMidiON KeyboardMidiChannel KeyboardMidiON "
                   "ControlMidiChannel controlerType chanterFondamental ChanterModeMgtOn Staccato "
                   "Velocity Holdtime");
        // These two tell which element was read: the first has Staccato 1 and no Velocity, the
        // second has 0 and 1. A mix of the two would show here.
        EXPECT_EQ (midi->getStringAttribute ("Staccato"), "1");
        EXPECT_EQ (midi->getStringAttribute ("Velocity"), "0");
        // Three children were read and two come back: the binding of REVERB, a name no parameter
        // has, is dropped together with its range.
        ASSERT_EQ (midi->getNumChildElements(), 2);
        // The missing toggle is written out with its default, and below the text inside the
        // program change is lost. What comes back is built from the values read, not copied from
        // the file.
        EXPECT_EQ (midi->getChildElement (0)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
                   "<MIDI_PARAM name=\"VOLUME\" value=\"7\" CC=\"1\" inversed=\"1\" toggle=\"0\"/>");
        EXPECT_EQ (midi->getChildElement (1)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
                   "<PC NUMBER=\"5\" PRESET=\"Highland\"/>");
        EXPECT_EQ (root->getChildElement (1)->getTagName(), "LANGUAGE");
    };

    {
        kel::test::ScopedServices services;
        EXPECT_EQ (KelParameterManager::getMIDIParameter ("VOLUME")->getMidiCCValue(), 7);
        EXPECT_EQ (MidiMapper::getPC ("Highland"), 5);

        // The file gave 4, so 9 is a change and leaves a save for the poll.
        dynamic_cast<KelDoubleParameter*> (KelParameterManager::getCommonParameter ("HINT_NUMBER"))
            ->setValue (9, false);
        MessageThreadPoller::pollNow();
        SCOPED_TRACE ("after a change");
        expectWrittenBeforeTheLanguage (9);
    }

    SCOPED_TRACE ("after the quit");
    expectWrittenBeforeTheLanguage (9);
    EXPECT_EQ (MidiMapper::getPC ("Highland"), -1); // the next run reads its own
}
