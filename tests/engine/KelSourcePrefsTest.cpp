// The preferences file: what the engine restores at start-up, what it writes
// back, from which thread, and what a failed write leaves.

#include "engine/KelSource.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelStringParameter.h"
#include "app/MessageThreadPoller.h"
#include "app/SafeXmlReader.h"
#include "app/SettingsSaver.h"
#include "app/XmlFileWriter.h"
#include "input/BWWReader.h"
#include "support/KelRender.h"
#include "support/PresetFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <thread>

using kel::test::attributeNames;

using kel::test::EngineFixture;

namespace
{
// Mine (a, b) then Other (c), on the small chanter.
void writeLibrary (const juce::File& root)
{
    // The first preset listed, a, is the one the engine starts on when no settings file names
    // another. Several expectations below rest on that order.
    kel::test::writeSmallChanter (root);
    root.getChildFile ("kel_preset.PST")
        .replaceWithText (kel::test::presetListText ({ { "Mine", { "a", "b" } }, { "Other", { "c" } } }));
}

juce::File prefsFileIn (const juce::File& root)
{
    return root.getChildFile ("local/kel_prefs.xml");
}

void writeFile (const juce::File& file, const juce::String& text)
{
    // A failed ASSERT returns from this helper alone, so the test would go on without its file.
    // That is also why the helper returns void, which fatal assertions need.
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (text));
}

/** An engine started on the small library with these settings files (text
    "" for no file). */
std::unique_ptr<EngineFixture> startWith (const juce::String& prefs, const juce::String& config = {})
{
    // The callback fills the data folder before the engine is built, because the engine reads its
    // settings while starting. Passing false leaves the factory library out, so the presets a, b
    // and c are the ones on offer.
    return std::make_unique<EngineFixture> (false, [&] (const juce::File& root) {
        writeLibrary (root);
        if (prefs.isNotEmpty())
            writeFile (prefsFileIn (root), prefs);
        // The two files live apart: the preferences in the local folder, the configuration beside
        // the library.
        if (config.isNotEmpty())
            writeFile (root.getChildFile ("kel_config.xml"), config);
    });
}

juce::StringArray childTags (const juce::XmlElement& e)
{
    // Text between elements is a child too, with an empty tag name, so stray text would show up as
    // an extra empty entry.
    juce::StringArray tags;
    for (auto* child : e.getChildIterator())
        tags.add (child->getTagName());
    return tags;
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    return juce::parseXML (text);
}

double hintNumber()
{
    // This is a common parameter, reached without an engine. The cast is not checked, so the
    // parameter must be registered before the call.
    return dynamic_cast<KelDoubleParameter*> (KelParameterManager::getCommonParameter ("HINT_NUMBER"))->getValue();
}

// The global pitch that puts the chanter's A3 at a3 Hz.
double pitchForA3 (KelSource& engine, double a3)
{
    // The power of two is the interval from the fundamental up or down to note 69. With a
    // fundamental of 70 at 466.16 Hz it is 0.9439, which puts the A at 440 Hz, so asking for 442
    // gives a pitch of 442 / 440 = 1.0045. A fundamental without a frequency would divide by zero,
    // so callers check that first.
    const float f = engine.getChanter()->getFondamentaleInitialFreq();
    const int fundamental = engine.getParameterManager()->findParameterAs<KelNoteParameter> ("FONDAMENTAL")->getValue();
    return a3 / f / (float) std::pow (2.0, (69 - fundamental) / 12.0);
}

// Holds what a careless copy would lose: doubled and outer spaces in an attribute, a nested
// element and loose text.
const juce::String deviceSetup = "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"hw:9\" odd=\" x  y \">"
                                 "<INPUT name=\"in\"/>some text</DEVICESETUP>";
const juce::String metronomeElement = "<METRONOME tempo=\"97.5\" volume=\"0.3\" sync=\"1\" future=\"unknown\"/>";

// The metronome's own element after reading metronomeElement: the tempo on its
// step, sync 1 read as "X 1", no mesure read as "click", the unknown left out.
void expectMetronomeWritten (const juce::XmlElement* e)
{
    ASSERT_NE (e, nullptr);
    // The list is compared in order, so this covers the sequence of the attributes as well as the
    // dropped one.
    EXPECT_EQ (attributeNames (*e), juce::StringArray ({ "volume", "tempo", "sync", "mesure" }));
    EXPECT_DOUBLE_EQ (e->getDoubleAttribute ("volume"), 0.3);
    EXPECT_EQ (e->getStringAttribute ("tempo"), "98");
    EXPECT_EQ (e->getStringAttribute ("sync"), "2");
    EXPECT_EQ (e->getStringAttribute ("mesure"), "1");
}
// The attributes of the root in the order they are written. Neither hint_number nor LastPreset is
// among them: both are read from a file but not written back.
const juce::StringArray rootOrder { "LastPresetName",
                                    "Volume",
                                    "OverrideA3",
                                    "La440",
                                    "Tempered",
                                    "A3",
                                    "recordAutoOnOff",
                                    "recordLastFile",
                                    "presetLastImportExport",
                                    "midiLastImportExport",
                                    "background" };
} // namespace

TEST (KelSourcePrefs, StartUpRestoresTheSettingsOfTheFile)
{
    // The values differ from the defaults, such as a volume of 1 and background allowed, so a
    // setting that was not read shows up as a failure.
    auto f = startWith (
        "<KEL_CONFIG LastPresetName=\"b\" Volume=\"0.25\" recordAutoOnOff=\"1\" recordLastFile=\"/r/take.wav\""
        " presetLastImportExport=\"/p\" midiLastImportExport=\"/m\" background=\"0\">"
        + deviceSetup
        + "<MUSICREADER articulation=\"64.5\" bwwTransposition=\"3\" MIDITransposition=\"-2\" LastFile=\"/t/tune.bww\"/>"
        + metronomeElement + "</KEL_CONFIG>");
    auto& engine = *f->engine;

    // The code is looked up from the name, so the test does not depend on how presets are
    // numbered.
    EXPECT_EQ (engine.getCurrentPresetCode(), engine.getPresetCode ("b"));
    EXPECT_EQ (f->param<KelStringParameter> ("PRESET_NAME").getValue(), "b");
    EXPECT_DOUBLE_EQ (f->param<KelDoubleParameter> ("VOLUME").getValue(), 0.25);
    EXPECT_TRUE (f->param<KelBoolParameter> ("RECORDER_AUTO_STOP").getValue());
    EXPECT_EQ (f->param<KelStringParameter> ("RECORDER_LAST_FILE").getValue(), "/r/take.wav");
    EXPECT_TRUE (f->param<KelStringParameter> ("RECORDER_LAST_FILE").isUseless()) << "its owner was told";
    EXPECT_EQ (f->param<KelStringParameter> ("PRESET_LAST_IMPORT_EXPORT").getValue(), "/p");
    EXPECT_EQ (f->param<KelStringParameter> ("MIDI_LAST_IMPORT_EXPORT").getValue(), "/m");
    EXPECT_FALSE (f->param<KelBoolParameter> ("BACKGROUND_ALLOWED").getValue());

    EXPECT_DOUBLE_EQ (f->param<KelDoubleParameter> ("PLAYER_ARTICULATION").getValue(), 64.5);
    EXPECT_EQ (engine.getTunePlayer()->getBWWTransposition(), 3);
    EXPECT_EQ (engine.getTunePlayer()->getMIDITransposition(), -2);
    EXPECT_EQ (f->param<KelStringParameter> ("PLAYER_LAST_FILE").getValue(), "/t/tune.bww");

    EXPECT_DOUBLE_EQ (f->param<KelDoubleParameter> ("METRONOME_VOLUME").getValue(), 0.3);
    // The file's 97.5 lands on the whole step 98. The player's tempo follows, although the
    // MUSICREADER element carries no tempo.
    EXPECT_DOUBLE_EQ (f->param<KelDoubleParameter> ("METRONOME_TEMPO").getValue(), 98);
    EXPECT_DOUBLE_EQ (f->param<KelDoubleParameter> ("PLAYER_TEMPO").getValue(), 98);

    // What is not the engine's to read comes back as it was; the metronome
    // writes its own settings.
    const auto written = engine.buildPrefs();
    ASSERT_NE (written->getChildByName ("DEVICESETUP"), nullptr);
    // With false, the order of the attributes counts in the comparison too.
    EXPECT_TRUE (written->getChildByName ("DEVICESETUP")->isEquivalentTo (parse (deviceSetup).get(), false));
    expectMetronomeWritten (written->getChildByName ("METRONOME"));
}

TEST (KelSourcePrefs, StartUpRestoresTheTuningAndTheOverriddenA3)
{
    const struct
    {
        const char* what;
        const char* attributes;
        // A switch missing from the attributes is expected off, as Tempered is in the second row.
        bool tempered, la440, overrideA;
        double a3; // 0: not the file's A3, and the preset's pitch of 1 stays
    } cases[] = {
        { "A3 overridden", "Tempered=\"1\" La440=\"0\" OverrideA3=\"1\" A3=\"442\"", true, false, true, 442 },
        { "A3 at 440", "La440=\"1\" OverrideA3=\"1\" A3=\"440\"", false, true, true, 440 },
        { "A3 beyond its range", "OverrideA3=\"1\" A3=\"900\"", false, false, true, 470 },
        { "A3 ignored without the override", "Tempered=\"1\" OverrideA3=\"0\" A3=\"442\"", true, false, false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new engine for each row, since the tuning of one row would otherwise carry over into
        // the next.
        auto f = startWith (juce::String ("<KEL_CONFIG ") + c.attributes + "/>");
        auto& engine = *f->engine;
        // pitchForA3 divides by this frequency.
        ASSERT_GT (engine.getChanter()->getFondamentaleInitialFreq(), 0.0f);

        EXPECT_EQ (f->param<KelBoolParameter> ("TEMPERED").getValue(), c.tempered);
        EXPECT_EQ (engine.getChanter()->isTempered(), c.tempered);
        EXPECT_EQ (f->param<KelBoolParameter> ("LA440").getValue(), c.la440);
        EXPECT_EQ (f->param<KelBoolParameter> ("OVERRIDE").getValue(), c.overrideA);
        // The third row asks for 900 and gets 470, the top of the range. The pitch must then match
        // the limited value, not the one in the file.
        const double a3 = f->param<KelDoubleParameter> ("LA3_FREQUENCY").getValue();
        if (c.a3 > 0)
        {
            EXPECT_NEAR (a3, c.a3, 1e-9);
            // The tolerance is wider than for A3 itself because pitchForA3 rounds its interval to
            // a float.
            EXPECT_NEAR (engine.getGlobalPitch(), pitchForA3 (engine, c.a3), 1e-6);
        }
        else
        {
            // Without the override the file's 442 must not get through. A full hertz of distance
            // keeps a rounding difference from passing as ignored.
            EXPECT_GT (std::abs (a3 - 442), 1.0);
            EXPECT_DOUBLE_EQ (engine.getGlobalPitch(), 1.0);
        }
    }
}

TEST (KelSourcePrefs, ThePresetComesByNameElseByAnOldCodeElseTheCurrentOneAgain)
{
    auto f = startWith ({});
    auto& engine = *f->engine;
    // Presets and folders share one numbering: a folder's code comes just before that of its first
    // preset, so a - 1 is the folder Mine, and a + 50 lies beyond this small library.
    const int a = engine.getPresetCode ("a"), b = engine.getPresetCode ("b"), c = engine.getPresetCode ("c");
    ASSERT_TRUE (a > 0 && b > 0 && c > 0);
    ASSERT_EQ (engine.getCurrentPresetCode(), a);

    // A name that is not empty settles the matter even when no preset has it: the row with "gone"
    // stays on a, although its old code c is valid. The old code counts when the name is empty or
    // missing.
    const struct
    {
        const char* what;
        juce::String attributes;
        int selected;
        // What loadPrefsFromXML returns: true when the file led to a preset by either way, false
        // when it fell back to the current one.
        bool named;
    } cases[] = {
        { "by name", "LastPresetName=\"b\"", b, true },
        { "the name before the old code", "LastPresetName=\"b\" LastPreset=\"" + juce::String (c) + "\"", b, true },
        { "by old code", "LastPresetName=\"\" LastPreset=\"" + juce::String (c) + "\"", c, true },
        { "an unknown name", "LastPresetName=\"gone\" LastPreset=\"" + juce::String (c) + "\"", a, false },
        { "a code of no preset", "LastPreset=\"" + juce::String (a + 50) + "\"", a, false },
        { "a folder code", "LastPreset=\"" + juce::String (a - 1) + "\"", a, false },
        { "neither", "", a, false },
    };

    auto& gain = f->param<KelDoubleParameter> ("GAIN");
    for (const auto& cs : cases)
    {
        SCOPED_TRACE (cs.what);
        // Back to a before each row, so that staying on the current preset can be told from a
        // selection left over from the row before.
        engine.setCurrentPreset (a);
        gain.setValue (0.5, false); // an unsaved edit: applying a preset again takes it away

        const auto root = parse ("<KEL_CONFIG " + cs.attributes + "/>");
        EXPECT_EQ (engine.loadPrefsFromXML (root.get()), cs.named);
        EXPECT_EQ (engine.getCurrentPresetCode(), cs.selected);
        // The edit is gone in the fallback rows as well, which shows that the current preset was
        // applied again and not just left alone.
        EXPECT_DOUBLE_EQ (gain.getValue(), 1.0);
        EXPECT_FALSE (f->param<KelBoolParameter> ("PRESET_MODIFIED").getValue());
    }

    // At start-up too, the old code when the name is empty.
    auto old = startWith ("<KEL_CONFIG LastPresetName=\"\" LastPreset=\"" + juce::String (c) + "\"/>");
    EXPECT_EQ (old->param<KelStringParameter> ("PRESET_NAME").getValue(), "c");
}

TEST (KelSourcePrefs, WithoutAUsableFileNothingChanges)
{
    // startWith writes no file for an empty text, so the first row really starts without one.
    const struct
    {
        const char* what;
        juce::String prefs;
    } cases[] = {
        { "no file", {} },
        { "not XML", "this is not XML" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto f = startWith (c.prefs);

        // Defaults that an applied file, even an empty one, would change.
        EXPECT_EQ (f->param<KelStringParameter> ("PRESET_NAME").getValue(), "a");
        EXPECT_DOUBLE_EQ (f->param<KelDoubleParameter> ("VOLUME").getValue(), 1.0);
        // The most telling default: a file without a background attribute turns this off, so true
        // means that no file was applied.
        EXPECT_TRUE (f->param<KelBoolParameter> ("BACKGROUND_ALLOWED").getValue());
        EXPECT_EQ (f->param<KelStringParameter> ("PRESET_LAST_IMPORT_EXPORT").getValue(), "");
        // A null root is a valid argument and reports that no preset was chosen.
        EXPECT_FALSE (f->engine->loadPrefsFromXML (nullptr));
    }
}

TEST (KelSourcePrefs, TheConfigurationStandsInAndTheHintCountOnlyGrowsFromZero)
{
    const struct
    {
        const char* what;
        juce::String prefs, config;
        // A count of 0 takes the number from the file; any other count stays. So 0 becomes 4,
        // while 2 remains 2 although the file says 4.
        double hintsBefore, hintsAfter; // HINT_NUMBER when the engine starts, and after
    } cases[] = {
        { "the configuration, hints not counted yet", {}, "<KEL_CONFIG hint_number=\"4\" Volume=\"0.5\"/>", 0, 4 },
        { "the configuration, hints counted", {}, "<KEL_CONFIG hint_number=\"4\" Volume=\"0.5\"/>", 2, 2 },
        { "the preferences before the configuration", "<KEL_CONFIG hint_number=\"7\" Volume=\"0.5\"/>",
          "<KEL_CONFIG hint_number=\"4\" Volume=\"0.9\"/>", 0, 7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Built by hand and not through startWith, because the hint count has to be set after the
        // services exist and before the engine starts. The order of the declarations also makes
        // the engine go first at the end of the round, and the folder last.
        kel::test::TempDataFolder folder;
        kel::test::RecordingWarningPresenter warnings;
        writeLibrary (folder.get());
        if (c.prefs.isNotEmpty())
            writeFile (prefsFileIn (folder.get()), c.prefs);
        // Written in every row. In the last one both files exist, and the preferences win with 7
        // hints and a volume of 0.5 over 4 and 0.9.
        writeFile (folder.get().getChildFile ("kel_config.xml"), c.config);
        kel::test::ScopedServices services;
        dynamic_cast<KelDoubleParameter*> (KelParameterManager::getCommonParameter ("HINT_NUMBER"))
            ->setValue (c.hintsBefore, true);

        KelSource engine;
        EXPECT_DOUBLE_EQ (hintNumber(), c.hintsAfter);
        EXPECT_DOUBLE_EQ (engine.getParameterManager()->findParameterAs<KelDoubleParameter> ("VOLUME")->getValue(),
                          0.5);
        // Neither file has a background attribute, and a missing one is read as off.
        EXPECT_FALSE (
            engine.getParameterManager()->findParameterAs<KelBoolParameter> ("BACKGROUND_ALLOWED")->getValue());
        EXPECT_EQ (engine.getParameterManager()->findParameterAs<KelStringParameter> ("PRESET_NAME")->getValue(), "a");
    }
}

TEST (KelSourcePrefs, TheWrittenFileKeepsItsOrderAndWhatItDoesNotRead)
{
    // The two transpositions and most root attributes are left out, and hint_number and LastPreset
    // are put in, so the written file has to add the former and drop the latter.
    const auto input = "<KEL_CONFIG La440=\"1\" OverrideA3=\"1\" A3=\"440\" hint_number=\"3\" LastPreset=\"1001\">"
                       + deviceSetup + "<MUSICREADER LastFile=\"/t/x.bww\" articulation=\"64.5\"/>" + metronomeElement
                       + "</KEL_CONFIG>";
    auto f = startWith (input);
    auto& engine = *f->engine;
    const auto file = KelSource::getPrefsFile();
    const auto saver = engine.getPrefsSaver();

    // Building the engine wrote nothing, though its settings changed.
    MessageThreadPoller::pollNow();
    // The poll just before would have carried out a save that was waiting, so a count of 0 means
    // that none was asked for.
    EXPECT_EQ (saver->getNumWrites(), 0);
    EXPECT_EQ (file.loadFileAsString(), input);

    for (int save = 1; save <= 3; ++save)
    {
        SCOPED_TRACE ("save " + juce::String (save));
        // Goes on, off, on, so that each round is a real change and asks for a save of its own.
        f->param<KelBoolParameter> ("TEMPERED").setValue (save % 2 == 1, false);
        MessageThreadPoller::pollNow();
        ASSERT_EQ (saver->getNumWrites(), save);

        // Read as raw bytes, because reading the file as text would hide the zero at its end.
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        const auto* text = static_cast<const char*> (bytes.getData());
        // Makes the two indexes counted back from the end valid.
        ASSERT_GT (bytes.getSize(), 2u);
        EXPECT_TRUE (juce::String (text).startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        // The file ends in exactly one zero byte: the last is zero and the one before it is not.
        // The parser below has to accept that ending.
        EXPECT_EQ (text[bytes.getSize() - 1], 0);
        EXPECT_NE (text[bytes.getSize() - 2], 0);

        const auto root = SafeXmlReader::parseFile (file);
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getTagName(), "KEL_CONFIG");
        EXPECT_EQ (attributeNames (*root), rootOrder);
        EXPECT_EQ (root->getStringAttribute ("LastPresetName"), "a");
        EXPECT_EQ (root->getStringAttribute ("Tempered"), save % 2 == 1 ? "1" : "0");
        EXPECT_EQ (root->getStringAttribute ("La440"), "1");
        EXPECT_EQ (root->getStringAttribute ("A3"), "440");

        EXPECT_EQ (childTags (*root), juce::StringArray ({ "DEVICESETUP", "MUSICREADER", "METRONOME" }));
        EXPECT_TRUE (root->getChildByName ("DEVICESETUP")->isEquivalentTo (parse (deviceSetup).get(), false));
        expectMetronomeWritten (root->getChildByName ("METRONOME"));
        const auto* reader = root->getChildByName ("MUSICREADER");
        // Both transpositions are written although the file that was read had neither.
        EXPECT_EQ (attributeNames (*reader),
                   juce::StringArray ({ "articulation", "bwwTransposition", "MIDITransposition", "LastFile" }));
        EXPECT_EQ (reader->getStringAttribute ("articulation"), "64.5");
        EXPECT_EQ (reader->getStringAttribute ("LastFile"), "/t/x.bww");
    }

    // A later run reads what this one wrote, and writes the kept elements again.
    f->engine.reset();
    f->engine = std::make_unique<KelSource>();
    const auto again = f->engine->buildPrefs();
    EXPECT_TRUE (again->getChildByName ("DEVICESETUP")->isEquivalentTo (parse (deviceSetup).get(), false));
    expectMetronomeWritten (again->getChildByName ("METRONOME"));
}

TEST (KelSourcePrefs, TuningSwitchedOnAnotherThreadIsWrittenOnceOnTheMessageThread)
{
    auto f = startWith ({});
    const auto file = KelSource::getPrefsFile();
    const auto* saver = f->engine->getPrefsSaver();

    // As a learnt controller does, from a thread of its own.
    const struct
    {
        const char* name;
        const char* attribute;
    } switches[] = { { "LA440", "La440" }, { "TEMPERED", "Tempered" } };

    int writes = 0;
    for (const auto& s : switches)
    {
        SCOPED_TRACE (s.name);
        // Empty in the first round, when no file exists yet; in the second it is the text written
        // for the first switch.
        const auto before = file.loadFileAsString();
        // Joined before anything is checked, and this thread does not poll meanwhile, so the state
        // seen afterwards is exactly what the other thread left: a request but no write.
        std::thread controller ([&] { f->param<KelBoolParameter> (s.name).setValue (true, false); });
        controller.join();
        EXPECT_TRUE (saver->isSavePending());
        EXPECT_EQ (saver->getNumWrites(), writes);
        EXPECT_EQ (file.loadFileAsString(), before);

        // The second poll must find nothing left to do. A request that was not cleared would write
        // again and put the count one too high.
        MessageThreadPoller::pollNow();
        MessageThreadPoller::pollNow();
        EXPECT_EQ (saver->getNumWrites(), ++writes);
        const auto root = SafeXmlReader::parseFile (file);
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getStringAttribute (s.attribute), "1");
    }
}

TEST (KelSourcePrefs, AFailedWriteKeepsTheOldFileAndWarnsOnce)
{
    const struct
    {
        const char* what;
        bool folderInPlaceOfFile; // otherwise a good old file and a full disk
    } cases[] = {
        { "a folder where the file should be", true },
        { "a full disk over an old file", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The warning is given once per process, not once per engine. Without this reset the
        // second row would get none.
        SettingsSaver::resetFailureWarning();
        auto f = std::make_unique<EngineFixture> (false, [&] (const juce::File& root) {
            writeLibrary (root);
            if (c.folderInPlaceOfFile) // not empty: an empty one would be replaced
                ASSERT_TRUE (prefsFileIn (root).getChildFile ("inside").create());
            else
                writeFile (prefsFileIn (root), "<KEL_CONFIG Volume=\"0.5\"/>");
        });
        const auto file = KelSource::getPrefsFile();
        // In the folder row there is nothing to read and the block stays empty, so there the
        // comparison further down is between two empty blocks and the file named inside carries
        // the proof.
        juce::MemoryBlock oldBytes;
        file.loadFileAsData (oldBytes);

        // An optional, so that the limit can start after the fixture has written its files, apply
        // to one row, and be lifted before the results are read.
        std::optional<kel::test::ScopedFileSizeLimit> fullDisk;
        if (! c.folderInPlaceOfFile)
            fullDisk.emplace (16); // smaller than any preferences

        for (int round = 1; round <= 3; ++round)
        {
            f->engine->savePrefs();
            MessageThreadPoller::pollNow();
            // Failed attempts count as writes too, so the number grows with each round although
            // nothing reaches the disk.
            EXPECT_EQ (f->engine->getPrefsSaver()->getNumWrites(), round);
        }
        // Destroyed while the limit still holds, so that this save meets the full disk as well.
        f->engine.reset(); // its last save fails too
        fullDisk.reset();

        // Three rounds and the closing save fail, yet one warning is expected. ASSERT guards the
        // indexing below.
        ASSERT_EQ (f->warnings.warnings.size(), 1u);
        EXPECT_EQ (f->warnings.warnings[0].title, "Settings cannot be saved");
        EXPECT_EQ (f->warnings.warnings[0].message, f->folder.get().getFullPathName());
        EXPECT_EQ (file.getChildFile ("inside").existsAsFile(), c.folderInPlaceOfFile);
        juce::MemoryBlock bytesNow;
        file.loadFileAsData (bytesNow);
        EXPECT_EQ (bytesNow, oldBytes);
        // A failed write must also clear away the temporary file it began.
        for (const auto& left : file.getParentDirectory().findChildFiles (juce::File::findFiles, false))
            EXPECT_FALSE (XmlFileWriter::isLeftover (left)) << left.getFullPathName();
    }
}

TEST (KelSourcePrefs, KelRenderLeavesThePreferencesAsItFoundThem)
{
    for (const bool present : { true, false })
    {
        SCOPED_TRACE (present ? "present" : "absent");
        kel::test::TempDataFolder data;
        const juce::File library (KEL_FACTORY_LIBRARY);
        ASSERT_TRUE (library.copyFileTo (data.get().getChildFile (library.getFileName())));
        const auto prefs = prefsFileIn (data.get());
        if (present)
            writeFile (prefs, "<KEL_CONFIG Tempered=\"0\" La440=\"0\"/>");
        // An empty text when the file is absent. The existence check after the run tells that
        // apart from an empty file that was created.
        const auto before = prefs.loadFileAsString();

        const auto midi = kel::test::writeLegatoMidi (data.get().getChildFile ("t.mid"), { 70 }, 16, 0.1, 0.2);
        // Both switches are set against the values in the file. In a running engine such changes
        // ask for a save, so this is where the file would be rewritten.
        const auto run = kel::test::runKelRender (
            { "--data", data.get().getFullPathName(), "--midi", midi.getFullPathName(), "--out",
              data.get().getChildFile ("t.wav").getFullPathName(), "--set", "TEMPERED=on", "--set", "LA440=on" });
        // Checked first, since a run that failed early would leave the file untouched and prove
        // nothing.
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (prefs.existsAsFile(), present);
        EXPECT_EQ (prefs.loadFileAsString(), before);
    }
}
