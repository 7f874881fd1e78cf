/*
 * Compares the registered parameters with a table and with fixed lists, then checks the lookups,
 * the MIDI entries, the nested start and the saving. Two sets are involved: the common parameters,
 * held statically and shared, and the engine's own, held by one manager object. A lookup through
 * the engine sees both and falls back to its first parameter, whereas the static lookup and the
 * singleton return null for a missing name. Changes to some common parameters ask for a save,
 * which the poll on the message thread then writes.
 */
#include "app/KelParameterManager.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelNoteEnumParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/KelStringParameter.h"
#include "app/MessageThreadPoller.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// The order of the members matters: the engine is built last, when the common parameters exist,
// and is destroyed first, while they still do. The data folder outlives both because stopping the
// services writes into it.
class KelParameterManagerTest : public ::testing::Test
{
protected:
    kel::test::TempDataFolder folder;
    kel::test::ScopedServices services;
    KelParameterManager engine { false };
};

int expectedKind (const juce::String& kind)
{
    if (kind == "number")
        return KelParameter::doubleKind;
    if (kind == "text")
        return KelParameter::stringKind;
    if (kind == "note")
        return KelParameter::noteKind;
    if (kind == "switch")
        return KelParameter::boolKind;
    // Reached by "list" and by "notelist" alike: both kinds of list report the same number, so
    // only the casts in the test below can tell them apart.
    return KelParameter::listKind;
}
} // namespace

// The order is part of what is checked: the row number in the table is the position in the engine,
// so a parameter put in the middle shifts every row after it.
TEST_F (KelParameterManagerTest, RegistersEveryEngineParameterInOrderAsTheTableSays)
{
    juce::StringArray lines;
    // Relative to the working directory, so the tests have to be started from the folder that
    // holds "tests". If the file is not found, the text is empty and the row count below fails.
    lines.addLines (juce::File::getCurrentWorkingDirectory()
                        .getChildFile ("tests/app/fixtures/engine_parameters.tsv")
                        .loadFileAsString());
    lines.removeEmptyStrings();
    // Columns are looked up by the names in this first row, so they may be moved. A name that is
    // not there has index -1 and gives an empty text, not an error.
    const auto header = juce::StringArray::fromTokens (lines[0], "\t", "");
    ASSERT_EQ (lines.size() - 1, 220);
    // The common parameters are not counted here, although the engine can find them by name.
    ASSERT_EQ (engine.getNumParameters(), 220);

    for (int i = 1; i < lines.size(); ++i)
    {
        juce::StringArray fields;
        fields.addTokens (lines[i], "\t", "");
        const auto col = [&] (const char* name) { return fields[header.indexOf (name)]; };
        const auto name = col ("name");
        SCOPED_TRACE (name);

        // Row 0 is the header, so row 1 describes parameter 0 and row 220 describes parameter 219.
        auto* p = engine.getParameterAt (i - 1);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName(), name);
        EXPECT_EQ (p->getKind(), expectedKind (col ("kind")));
        EXPECT_EQ (p->getLabel(), col ("label"));
        EXPECT_EQ (p->getGroup(), col ("group"));
        EXPECT_TRUE (p->isEditable());
        EXPECT_FALSE (p->isUseless());
        EXPECT_EQ (p->getParameterOwner(), nullptr);

        const auto kind = col ("kind");
        if (kind == "number")
        {
            auto* d = dynamic_cast<KelDoubleParameter*> (p);
            ASSERT_NE (d, nullptr);
            // Has two uses: the step of a plain number, or, for a parameter in decibels, the
            // smallest amount, whose decibel value is the floor. That value is calculated, hence
            // the tolerance in that check.
            const double step = col ("step").getDoubleValue();
            EXPECT_DOUBLE_EQ (d->getMinimum(), col ("minimum").getDoubleValue());
            EXPECT_DOUBLE_EQ (d->getMaximum(), col ("maximum").getDoubleValue());
            EXPECT_DOUBLE_EQ (d->getDefaultValue(), col ("default").getDoubleValue());
            // A parameter nobody has set yet holds its default, so one column serves for both.
            EXPECT_DOUBLE_EQ (d->getValue(), col ("default").getDoubleValue());
            EXPECT_EQ (d->getDecimals(), col ("decimals").getIntValue());
            EXPECT_DOUBLE_EQ (d->getMicroFactor(), col ("micro").getDoubleValue());
            EXPECT_EQ (d->getUnitKey(), col ("unit"));
            EXPECT_EQ (d->isDB(), col ("dB") == "1");
            EXPECT_DOUBLE_EQ (d->getDisplayScale(), col ("scale").getDoubleValue());
            EXPECT_DOUBLE_EQ (d->getDisplayOffset(), col ("offset").getDoubleValue());
            if (d->isDB())
                EXPECT_NEAR (d->getDBFloor(), KelDoubleParameter::toDB (step), 1e-9);
            else
                EXPECT_DOUBLE_EQ (d->getStep(), step);
        }
        else if (kind == "note")
        {
            auto* n = dynamic_cast<KelNoteParameter*> (p);
            ASSERT_NE (n, nullptr);
            EXPECT_EQ (n->getValue(), col ("default").getIntValue());
        }
        else if (kind == "switch")
        {
            auto* b = dynamic_cast<KelBoolParameter*> (p);
            ASSERT_NE (b, nullptr);
            EXPECT_EQ (b->getValue(), col ("default") == "1");
        }
        else if (kind == "text")
        {
            auto* t = dynamic_cast<KelStringParameter*> (p);
            ASSERT_NE (t, nullptr);
            EXPECT_EQ (t->getValue(), col ("default"));
        }
        else if (kind == "list")
        {
            auto* l = dynamic_cast<KelStringEnumParameter*> (p);
            ASSERT_NE (l, nullptr);
            EXPECT_EQ (l->getFirstFlag(), col ("firstFlag") == "1");
            EXPECT_EQ (l->keepsDropDown(), col ("keepsDropDown") == "1");
            // Engine lists are registered without items, and an empty list has no selection, shown
            // as -1.
            EXPECT_EQ (l->getNumItems(), 0);
            EXPECT_EQ (l->getSelectedId(), -1);
        }
        else
        {
            // Stops at a kind the table should not have, such as a misspelt one, which
            // expectedKind would otherwise pass as a list.
            ASSERT_EQ (kind, "notelist");
            EXPECT_NE (dynamic_cast<KelNoteEnumParameter*> (p), nullptr);
        }
    }
}

// The common parameters are reached by position as well as by name, so a new one belongs in this
// list at the place where it is registered.
TEST_F (KelParameterManagerTest, RegistersTheApplicationWideParametersInOrder)
{
    const juce::StringArray names { "LANGUAGE",
                                    "NOTATION",
                                    "AUDIO_DRIVER_LIST",
                                    "AUDIO_DEVICE_LIST",
                                    "SAMPLE_RATE_LIST",
                                    "BUFFER_SIZE_LIST",
                                    "MIDI_OUTPUT_LIST",
                                    "BACKGROUND_ALLOWED",
                                    "AUDIO_CHANNEL_LIST",
                                    "AUDIO_OUTPUT_TYPE",
                                    "CPU",
                                    "NEED_INIT",
                                    "HINT_NUMBER",
                                    "TOUCH_SCREEN",
                                    "DRONE_AUTO_ON_OFF",
                                    "MIDI_KEYBOARD_ON",
                                    "MIDI_KEYBOARD_CHANNEL",
                                    "MIDI_KEYBOARD_DETUNE",
                                    "MIDI_HOLDTIME",
                                    "MIDI_CHANTER_ON",
                                    "MIDI_CHANTER_CHANNEL",
                                    "MIDI_CHANTER_TYPE_DEFAULT",
                                    "MIDI_CHANTER_MODE_MGT_ON",
                                    "MIDI_BB3_EQUIV",
                                    "MIDI_CONTROL_CHANNEL",
                                    "MIDI_STACCATO",
                                    "MIDI_VELOCITY" };
    // Those that must have the singleton as owner. It hears of their changes and can ask for a
    // save. The others are not checked for an owner, so this list does not say that they have
    // none.
    const juce::StringArray ownedByRegistry { "AUDIO_OUTPUT_TYPE",
                                              "NEED_INIT",
                                              "HINT_NUMBER",
                                              "TOUCH_SCREEN",
                                              "DRONE_AUTO_ON_OFF",
                                              "MIDI_KEYBOARD_ON",
                                              "MIDI_KEYBOARD_CHANNEL",
                                              "MIDI_KEYBOARD_DETUNE",
                                              "MIDI_HOLDTIME",
                                              "MIDI_CHANTER_ON",
                                              "MIDI_CHANTER_CHANNEL",
                                              "MIDI_CHANTER_TYPE_DEFAULT",
                                              "MIDI_CHANTER_MODE_MGT_ON",
                                              "MIDI_BB3_EQUIV",
                                              "MIDI_CONTROL_CHANNEL",
                                              "MIDI_STACCATO",
                                              "MIDI_VELOCITY" };

    // Ends the test on a wrong count, because the loop uses the positions without checking for
    // null.
    ASSERT_EQ (KelParameterManager::getNumCommonParameters(), names.size());
    for (int i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE (names[i]);
        auto* p = KelParameterManager::getCommonParameterAt (i);
        EXPECT_EQ (p->getName(), names[i]);
        // Both lookups must return the very same object: the engine passes on the shared parameter
        // and holds no copy, so a change made through one is seen through the other.
        EXPECT_EQ (KelParameterManager::getCommonParameter (names[i]), p);
        EXPECT_EQ (engine.getParameter (names[i]), p);
        if (ownedByRegistry.contains (names[i]))
        {
            EXPECT_EQ (p->getParameterOwner(), KelParameterManager::singleton);
        }
    }

    // A first start: stereo, no touch screen, drones free, first-run pages due.
    auto* output =
        dynamic_cast<KelStringEnumParameter*> (KelParameterManager::getCommonParameter ("AUDIO_OUTPUT_TYPE"));
    EXPECT_EQ (output->getSelectedId(), 1);
    EXPECT_EQ (output->getValueAsString(), "Stereo");
    EXPECT_TRUE (output->keepsDropDown());
    EXPECT_FALSE (
        dynamic_cast<KelBoolParameter*> (KelParameterManager::getCommonParameter ("TOUCH_SCREEN"))->getValue());
    EXPECT_TRUE (dynamic_cast<KelBoolParameter*> (KelParameterManager::getCommonParameter ("NEED_INIT"))->getValue());
    EXPECT_EQ (dynamic_cast<KelDoubleParameter*> (KelParameterManager::getCommonParameter ("HINT_NUMBER"))->getValue(),
               1.0);
    EXPECT_EQ (dynamic_cast<KelNoteParameter*> (KelParameterManager::getCommonParameter ("MIDI_BB3_EQUIV"))->getValue(),
               69);
    // The text shown has three decimals and the unit, from a value of 0.1.
    EXPECT_EQ (KelParameterManager::getCommonParameter ("MIDI_HOLDTIME")->getValueAsString(), "0.100 s");
}

TEST_F (KelParameterManagerTest, FindsParametersByExactNameWithTheEngineFallback)
{
    // The parameter at position 0 is the one the fallback returns, so its name is checked before
    // the table relies on it.
    auto* volume = engine.getParameterAt (0);
    ASSERT_EQ (volume->getName(), "VOLUME");

    struct Case
    {
        const char* name;
        const char* found;
    };
    // A match needs the same letters in the same case, so "volume" is found only through the
    // fallback. Drone names end at 3: both 4 and 0 miss. LANGUAGE is a common parameter and is
    // still found through the engine.
    const Case cases[] = {
        { "VOLUME", "VOLUME" },
        { "NO_SUCH", "VOLUME" },
        { "volume", "VOLUME" },
        { "LANGUAGE", "LANGUAGE" },
        { "DRONE_GAIN_3", "DRONE_GAIN_3" },
        { "DRONE_GAIN_4", "VOLUME" },
        { "DRONE_GAIN_0", "VOLUME" },
        { "", "VOLUME" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (engine.getParameter (c.name)->getName(), juce::String (c.found));
    }

    EXPECT_EQ (engine.getParameter ("DRONE_GAIN_3")->getGroup(), "_drone_3");
    // A result of getParameter on the engine does not prove that the name exists. Code that has to
    // know asks findParameter, which returns null, as the singleton does for a name it lacks.
    EXPECT_EQ (engine.findParameter ("NO_SUCH"), nullptr);
    EXPECT_EQ (KelParameterManager::singleton->getParameter ("NO_SUCH"), nullptr);
    // The reverse direction is closed: the static lookup does not see the engine's parameters.
    EXPECT_EQ (KelParameterManager::getCommonParameter ("VOLUME"), nullptr);
}

TEST_F (KelParameterManagerTest, AttachesEachMidiLearnEntryToItsOwnParameter)
{
    ASSERT_EQ (KelParameterManager::getNbMIDIParam(), 64);
    // Valid positions are 0 to 63; one step outside at either end gives null, so a caller can walk
    // the list until it does.
    EXPECT_EQ (KelParameterManager::getMIDIParam (-1), nullptr);
    EXPECT_EQ (KelParameterManager::getMIDIParam (64), nullptr);
    EXPECT_EQ (KelParameterManager::getMIDIParam (0)->getName(), "VOLUME");
    // A sample from the middle and the last one pin the order, so that an entry added or moved in
    // between is noticed.
    EXPECT_EQ (KelParameterManager::getMIDIParam (44)->getName(), "DELAY_FEEDBACK");
    EXPECT_EQ (KelParameterManager::getMIDIParam (63)->getName(), "MIDI_CHANTER_ALTERATION");

    for (int i = 0; i < 64; ++i)
    {
        auto* descriptor = KelParameterManager::getMIDIParam (i);
        SCOPED_TRACE (descriptor->getName());
        // The entry knows its own position, which has to stay equal to the place where the list
        // holds it.
        EXPECT_EQ (descriptor->getListIndex(), i);
        EXPECT_TRUE (descriptor->isMidifiable());
        EXPECT_EQ (KelParameterManager::getMIDIParameter (descriptor->getName()), descriptor);

        auto* parameter = engine.findParameter (descriptor->getName());
        ASSERT_NE (parameter, nullptr); // resolves exactly, never through the fallback
        // The link goes both ways by name: the entry finds the parameter, and the parameter must
        // point back to this same entry, with the same label and group.
        EXPECT_EQ (parameter->getMIDIParameter(), descriptor);
        EXPECT_EQ (descriptor->getLabel(), parameter->getLabel());
        EXPECT_EQ (descriptor->getGroup(), parameter->getGroup());
        // MIDI entries belong to engine parameters; none of the 64 names is also a common one.
        EXPECT_EQ (KelParameterManager::getCommonParameter (descriptor->getName()), nullptr);
        // Checked in one direction only: a switch must not be continuous, but an entry that is not
        // continuous need not be a switch.
        if (parameter->getKind() == KelParameter::boolKind)
        {
            EXPECT_FALSE (descriptor->isContinuous());
        }
    }

    // A name already in the list changes nothing.
    KelParameterManager::setMidifiable ("VOLUME", false, "_x", "_y");
    EXPECT_EQ (KelParameterManager::getNbMIDIParam(), 64);
    // The repeated call passed false and other texts, yet the first registration stands.
    EXPECT_TRUE (KelParameterManager::getMIDIParam (0)->isContinuous());
}

TEST_F (KelParameterManagerTest, TextHelpersTouchOnlyTextParameters)
{
    // A text parameter takes the value as it is, which gives the refusals below something to be
    // compared with.
    engine.setParameterStringValue ("PRESET_LAST_IMPORT_EXPORT", "/home/piper/presets");
    EXPECT_EQ (engine.getParameterStringValue ("PRESET_LAST_IMPORT_EXPORT"), "/home/piper/presets");

    const double volumeBefore = dynamic_cast<KelDoubleParameter*> (engine.getParameter ("VOLUME"))->getValue();
    engine.setParameterStringValue ("VOLUME", "0.5");
    // An unknown name falls back to VOLUME in getParameter. It must not change the volume here,
    // and reading it gives an empty text, just as VOLUME itself does, not being a text parameter.
    engine.setParameterStringValue ("NO_SUCH", "0.5");
    // Compared exactly, because a value that was not touched must be the same to the last bit.
    EXPECT_EQ (dynamic_cast<KelDoubleParameter*> (engine.getParameter ("VOLUME"))->getValue(), volumeBefore);
    EXPECT_EQ (engine.getParameterStringValue ("VOLUME"), "");
    EXPECT_EQ (engine.getParameterStringValue ("NO_SUCH"), "");
}

TEST_F (KelParameterManagerTest, NestedInitialisationCountsAndOnlyTheLastReleaseSaves)
{
    const int before = KelParameterManager::getNumCommonParameters();
    // The services already hold one count, so this pair brings it to 2: together the two calls add
    // one, not two. Neither registers anything again, or the two sizes below would have grown.
    KelParameterManager::InitCommonParameter();
    KelParameterManager::InitCommonMidiParameter();
    EXPECT_EQ (KelParameterManager::nbInstance, 2);
    EXPECT_EQ (KelParameterManager::getNumCommonParameters(), before);
    EXPECT_EQ (KelParameterManager::getNbMIDIParam(), 64);

    // Gives back the count taken above. The singleton has to survive it because the fixture's
    // services still hold theirs, and no file may appear, since saving belongs to the last
    // release.
    KelParameterManager::DeleteCommonParameter();
    EXPECT_EQ (KelParameterManager::nbInstance, 1);
    EXPECT_NE (KelParameterManager::singleton, nullptr);
    EXPECT_FALSE (KelParameterManager::getConfigFile().exists());
}

TEST_F (KelParameterManagerTest, OnlyChangesToTheSettingsItKeepsRewriteTheConfiguration)
{
    const auto config = KelParameterManager::getConfigFile();
    auto* touch = dynamic_cast<KelBoolParameter*> (KelParameterManager::getCommonParameter ("TOUCH_SCREEN"));
    auto* keyboard = dynamic_cast<KelBoolParameter*> (KelParameterManager::getCommonParameter ("MIDI_KEYBOARD_ON"));
    auto* background = dynamic_cast<KelBoolParameter*> (KelParameterManager::getCommonParameter ("BACKGROUND_ALLOWED"));
    auto* language = dynamic_cast<KelStringEnumParameter*> (KelParameterManager::getCommonParameter ("LANGUAGE"));

    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool rewrites;
    };
    // The order counts, as the cases share the parameters: the first turns the touch screen on,
    // the second finds it on already, the third turns it off silently. A language change asks for
    // no save either, although the file has an element for it.
    const Case cases[] = {
        { "touch screen from its switch", [&] { touch->setMMIValue (true); }, true },
        { "touch screen to the value it has", [&] { touch->setMMIValue (true); }, false },
        { "touch screen silently", [&] { touch->setValue (false, true); }, false },
        { "MIDI keyboard on", [&] { keyboard->setValue (true, false); }, true },
        { "a setting kept elsewhere", [&] { background->setValue (false, false); }, false },
        { "the language", [&] { language->setSelectedId (2, false); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Removed before every case, so a file found after the poll must come from that case
        // alone.
        config.deleteFile();
        c.change();
        MessageThreadPoller::pollNow();
        EXPECT_EQ (config.existsAsFile(), c.rewrites);
    }

    // A real change again, since the silent case above left the switch off.
    touch->setMMIValue (true);
    MessageThreadPoller::pollNow();
    EXPECT_TRUE (juce::XmlDocument::parse (config)->getBoolAttribute ("touchScreen"));
}

TEST_F (KelParameterManagerTest, SavesAskedForOnOtherThreadsAreWrittenOnceOnTheMessageThread)
{
    const auto config = KelParameterManager::getConfigFile();
    auto* hints = dynamic_cast<KelDoubleParameter*> (KelParameterManager::getCommonParameter ("HINT_NUMBER"));

    // 200 requests come from this thread while the main thread changes a value 20 times and lets
    // its messages run, so requests and writes overlap.
    std::thread worker ([&] {
        for (int i = 0; i < 200; ++i)
            KelParameterManager::saveConfig();
    });
    for (int i = 0; i < 20; ++i)
    {
        hints->setValue (i + 2, false); // the message thread saves as well
        kel::test::settle();
    }
    // Joined before the file is deleted, so no late request from this thread can disturb the
    // second half.
    worker.join();

    // Asked for off the message thread: nothing is written until the message
    // thread runs, which then writes the values of that moment.
    config.deleteFile();
    // Joined at once, so the request has been fully made when the next line looks for the file.
    // Its absence shows that the asking thread does not write.
    std::thread ([] { KelParameterManager::saveConfig(); }).join();
    EXPECT_FALSE (config.exists());
    // Silent, so it asks for no save of its own. That the file still gets 5 shows that the write
    // takes the values at the time of the poll, not those at the time of the request.
    hints->setValue (5, true);
    MessageThreadPoller::pollNow();

    const auto text = kel::test::readTextFile (config);
    auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getIntAttribute ("hint_number"), 5);
    // The first and the last place of the declaration are the same, so it occurs once. Two writes
    // run together would leave a second one.
    EXPECT_EQ (text.indexOf ("<?xml"), text.lastIndexOf ("<?xml")); // one document
    // Temporary files with a leading dot would show here if a write had been left half done.
    EXPECT_EQ (folder.get().findChildFiles (juce::File::findFiles, false, ".*").size(), 0);
}
