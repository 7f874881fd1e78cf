/*
 * Drives a KelChanterSource through its calls and its named parameters, then checks the notes it
 * picks, the audio it renders, the XML it saves and the warnings it raises. The fixture writes
 * small instrument files into a temporary folder; many tests register them, load a VOICE element
 * and sometimes a SECOND_VOICE element, and then play, edit or save. Parameters are looked up in
 * the registry the chanter was built with, so an edit made there must show in the chanter and the
 * reverse. Each test gets a new fixture, but the cases inside one test share a chanter, so in
 * several tables a case starts from what the previous one left.
 */
#include "engine/KelChanterSource.h"

#include "app/DirectoryManagerGroup.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelNoteEnumParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "support/TransposerEntries.h"
#include "support/FactoryLibrary.h"
#include "support/PitchMeasure.h"
#include "support/TestSupport.h"
#include "support/WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

using kel::test::attributeNames;

namespace
{
using kel::test::Entries;
using kel::test::entriesOf;

// Parses XML written in a test and hands ownership to the caller. A parse error is recorded with
// EXPECT because the ASSERT macros cannot be used in a function that returns a value. When a
// caller passes parse (...).get() straight into a call, the element is freed at the end of that
// statement.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    auto element = juce::parseXML (text);
    EXPECT_NE (element, nullptr) << text;
    return element;
}

constexpr const char* fixtureChanter = "Fixture chanter";
constexpr const char* otherChanter = "Other chanter";
// The Bb3 of every instrument written by these tests. The voice test expects this number back when
// no BB3FORCE gives a different one.
constexpr int fixtureBb3 = 72;

// Holds one chanter with its registry, warning recorder and temporary folder. List parameters
// count their items from 1 while the chanter counts notes, samples and instruments from 0, so a
// selected id is usually the index plus 1.
class KelChanterSourceTest : public ::testing::Test
{
protected:
    // Runs after all members are built, so the catalogue and the chanter already exist when the
    // instrument files appear. Nothing is registered with the chanter here; a test does that
    // through addFixtureInstruments or its own calls.
    KelChanterSourceTest()
    {
        // One short tone serves every fixture sample; these tests do not measure it.
        kel::test::writeSoundFile (root().getChildFile ("tone.wav"), 4000, 1, 44100, [] (int, int i) {
            return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * i / 100.0);
        });

        // Notes 55 to 91 give 37 samples, the count the instrument change test expects in the
        // sample list. The range has room for the octaves above and below the harmonies used in
        // the tests.
        juce::Array<int> notes;
        for (int n = 55; n <= 91; ++n)
            notes.add (n);
        // The prefixes N and O keep the sample names of the two instruments apart, so a key such
        // as O62 shows which instrument a list came from. The second instrument has gaps, which
        // forces notes to move to a neighbouring sample.
        writeInstrument ("fixture.CHT", fixtureChanter, fixtureBb3, "N", notes);
        writeInstrument ("other.CHT", otherChanter, fixtureBb3, "O", { 60, 62, 64, 66 });
    }

    juce::File root() const { return folder.get(); }

    // Finds the catalogue's manager for the temporary folder, which addInstrumentData needs beside
    // the bare file name.
    DirectoryManager* entry() { return catalogue.getCorrespondingManager (root().getFullPathName()); }

    // An instrument whose sample "<prefix><n>" has NOTE n and the tempered frequency of n.
    void writeInstrument (const juce::String& file, const juce::String& name, int bb3, const juce::String& prefix,
                          const juce::Array<int>& notes)
    {
        // The frequency follows equal temperament from note 69 at 440 Hz, so note 81 gives 880 and
        // note 57 gives 220, written with six decimals. It is only declared in the XML: the shared
        // tone repeats every 100 frames at 44100, which is 441 Hz whatever the note.
        juce::String xml = "<KEL_INSTRUMENT NAME=\"" + name + "\" Bb3=\"" + juce::String (bb3) + "\">";
        for (const int n : notes)
            xml << "<SAMPLE><NAME>" << prefix << n << "</NAME><FILE>tone.wav</FILE><FREQ>"
                << juce::String (440.0 * std::pow (2.0, (n - 69) / 12.0), 6) << "</FREQ><NOTE>" << n
                << "</NOTE></SAMPLE>";
        xml << "</KEL_INSTRUMENT>";
        root().getChildFile (file).replaceWithText (xml);
    }

    // The order fixes the indices the tests rely on: the fixture chanter is instrument 0 and list
    // item 1, the other chanter is instrument 1 and list item 2. A failed ASSERT leaves this
    // helper but does not end the calling test.
    void addFixtureInstruments()
    {
        ASSERT_TRUE (chanter.addInstrumentData ("fixture.CHT", entry()));
        ASSERT_TRUE (chanter.addInstrumentData ("other.CHT", entry()));
    }

    // A chanter VOICE over fixture samples N<n>; the fundamental is the note numbered fundamentalNote.
    static std::unique_ptr<juce::XmlElement> fixtureVoice (const std::vector<int>& notes, int fundamentalNote)
    {
        // FONDAMENTALE holds a position in the note list, not a note number. For notes 62, 67, 74
        // and fundamental 67 the loop stores 1. If the fundamental is not in the list, the index
        // stays 0 and the first note is used.
        int fundamentalIndex = 0;
        juce::String xml;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            if (notes[i] == fundamentalNote)
                fundamentalIndex = (int) i;
            xml << "<NOTE NAME=\"n" << notes[i] << "\" INSTRUMENT=\"" << fixtureChanter << "\" SAMPLE=\"N" << notes[i]
                << "\"/>";
        }
        return parse ("<VOICE ISCHANTER=\"1\" MONO=\"1\" FONDAMENTALE=\"" + juce::String (fundamentalIndex) + "\">"
                      + xml + "</VOICE>");
    }

    // The template argument must match the class the parameter was registered with, since the
    // lookup goes through a dynamic_cast. The reference belongs to the registry and can be kept
    // for the length of a test.
    template <typename Kind> Kind& param (const char* name)
    {
        auto* p = dynamic_cast<Kind*> (registry.findParameter (name));
        EXPECT_NE (p, nullptr) << name;
        return *p;
    }

    KelStringEnumParameter& harmonyList() { return param<KelStringEnumParameter> ("CHANTER_SECOND_HARMONY"); }
    KelNoteEnumParameter& noteList() { return param<KelNoteEnumParameter> ("CHANTER_NOTE"); }
    KelNoteEnumParameter& secondNoteList() { return param<KelNoteEnumParameter> ("CHANTER_SECOND_NOTE"); }
    KelBoolParameter& presetModified() { return param<KelBoolParameter> ("PRESET_MODIFIED"); }

    // Searches by table id rather than by position. The ids are not consecutive and the custom
    // table comes first in the list, so an id cannot serve as an index. Returns null when no table
    // has the id.
    const MidiTransposer* builtInTable (int id) const
    {
        for (int i = 0; i < chanter.getNumHarmonyTables(); ++i)
            if (chanter.getHarmonyTable (i)->getId() == id)
                return chanter.getHarmonyTable (i);
        return nullptr;
    }

    // Renders both rows block by block, as the engine does, and keeps channel 0 of each.
    std::pair<std::vector<float>, std::vector<float>> renderRows (int frames, int blockSize)
    {
        // Both rows advance by the same block before the next one starts, so equal positions in
        // the two results belong to the same time. Only whole blocks are rendered: 24000 frames at
        // a block size of 512 take 47 blocks and return 24064 samples, which is why callers use
        // the size of the result and not the frames they asked for.
        juce::AudioBuffer<float> row0 (2, blockSize), row1 (2, blockSize);
        std::vector<float> out0, out1;
        for (int done = 0; done < frames; done += blockSize)
        {
            chanter.prepareAudioBuffer (row0, 0, blockSize, 0);
            chanter.prepareAudioBuffer (row1, 0, blockSize, 1);
            out0.insert (out0.end(), row0.getReadPointer (0), row0.getReadPointer (0) + blockSize);
            out1.insert (out1.end(), row1.getReadPointer (0), row1.getReadPointer (0) + blockSize);
        }
        return { out0, out1 };
    }

    // Members are built in this order and destroyed in reverse. The folder must come before the
    // catalogue, which takes its path, and the registry before the chanter, which is built with
    // it.
    kel::test::TempDataFolder folder;
    kel::test::ScopedServices services;
    kel::test::RecordingWarningPresenter warnings;
    DirectoryManagerGroup catalogue { folder.get().getFullPathName() };
    KelParameterManager registry { false };
    KelChanterSource chanter { registry };
};
} // namespace

// Goes from the factory preset to measured sound: it loads both voice elements, plays four notes
// and compares the pitch of each row with the frequency stored for the sample it should be using.
TEST_F (KelChanterSourceTest, FactoryChanterPlaysTheNoteOnRowZeroAndItsFifthHarmonyOnRowOne)
{
    const kel::test::FactoryLibrary factory (root());
    factory.addInstruments (chanter, true);
    ASSERT_EQ (chanter.getNumInstruments(), 1);
    ASSERT_EQ (chanter.getInstrumentName (0), "Great Highland Bagpipe");

    const auto* preset = factory.findPreset ("presetpardefaut2016");
    ASSERT_NE (preset, nullptr);
    const auto* voice = kel::test::FactoryLibrary::findVoice (preset, true);
    ASSERT_NE (voice, nullptr);

    // The voice is loaded first because it brings the notes and the fundamental from which the
    // harmony is worked out; the second voice then chooses the table.
    ASSERT_TRUE (chanter.loadConfig (voice));
    ASSERT_TRUE (chanter.loadSecondVoiceConfig (preset->getChildByName ("SECOND_VOICE")));
    EXPECT_EQ (harmonyList().getSelectedId(), 10);
    EXPECT_EQ (param<KelNoteParameter> ("FONDAMENTAL").getValue(), 70); // Low A

    // The engine's switch settings.
    chanter.setTotalSwitchTime (0.0046f);
    chanter.setCrossfadeShare (41.0f);
    chanter.setDipLevel (0.456f);

    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    chanter.prepareToPlay (blockSize, rate);
    chanter.startPlaying (true);
    // Lets eight blocks, 4096 samples or about 85 ms, go by before the first note is sent, so the
    // start of playback is not part of any measurement.
    renderRows (blockSize * 8, blockSize);

    // Takes the expected pitch from the instrument's own data, as stored frequency times pitch
    // factor, because factory samples need not lie on equal temperament. The first sample with the
    // note wins. ADD_FAILURE is used since the lambda returns a value.
    const auto sampleFrequency = [this] (int note) {
        const auto* instrument = chanter.getInstrument (0);
        for (int j = 0; j < instrument->getNumSamples(); ++j)
            if (instrument->getSample (j)->getNote() == note)
                return instrument->getSample (j)->getFrequency() * instrument->getSample (j)->getPitch();
        ADD_FAILURE() << "no sample for " << note;
        return 0.0;
    };

    // Low A is the fundamental (70): the fifth table maps offset 5 to 7, 7 to 0, 12 to 7 and 18 to 12.
    struct Case
    {
        int played, harmony;
    };
    // Each harmony is the fundamental plus the mapped offset. Playing 75 gives offset 5, which
    // maps to 7, so 70 + 7 = 77. Playing 88 gives offset 18, which maps to 12, so 82.
    const Case cases[] = { { 75, 77 }, { 77, 70 }, { 82, 77 }, { 88, 82 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("played " + juce::String (c.played));
        EXPECT_EQ (chanter.processSecondVoiceNote (c.played), c.harmony);

        chanter.midiNoteOn (c.played, 0);
        const auto rows = renderRows ((int) (0.5 * rate), blockSize);
        // At 48000 this drops the first 2400 samples, leaving about 0.45 s of steady tone.
        // Measuring across the switch would mix the old note with the new one.
        const int skip = (int) (0.05 * rate); // well past the switch
        EXPECT_EQ (chanter.getCurrentNote (0), c.played);
        EXPECT_EQ (chanter.getCurrentNote (1), c.harmony);

        // The signals are held by reference to avoid copying them; rows lives until the end of
        // this pass, so the references stay valid.
        const struct
        {
            const std::vector<float>& signal;
            int note;
        } measured[] = { { rows.first, c.played }, { rows.second, c.harmony } };
        for (const auto& m : measured)
        {
            SCOPED_TRACE ("note " + juce::String (m.note));
            const double expected = sampleFrequency (m.note);
            const double f =
                kel::test::measureFrequency (m.signal.data() + skip, (int) m.signal.size() - skip, rate, expected);
            // Cents come from the logarithm of a frequency ratio, so a zero or negative
            // measurement has to stop the test first. The limit of 3 cents is a deviation of about
            // 0.17 percent.
            ASSERT_GT (f, 0.0);
            EXPECT_LT (std::abs (kel::test::cents (f, expected)), 3.0)
                << "measured " << f << " Hz, expected " << expected;
        }
    }
    EXPECT_TRUE (warnings.warnings.empty());
}

// Pins the order in which a harmony is looked for among the notes of the voice: the note given by
// the table, then the one 12 below, then the one 12 above, and -1 if none of them is there.
TEST_F (KelChanterSourceTest, HarmonyIsTheTableNoteElseItsLowerOctaveElseItsUpperOctaveElseNone)
{
    addFixtureInstruments();

    // Fundamental 67 and "Simple quinte/5th": offset 0 maps to 7, offset 9 to 0.
    struct Case
    {
        std::vector<int> notes;
        int played, harmony;
    };
    // Playing 67 asks for 67 + 7 = 74. The first case has 74, 62 and 86, and 74 wins. The second
    // lacks 74 and takes 62 although 86 is listed earlier, so list order does not decide. The
    // third has 86 alone, and the fourth has none of the three. Playing 76 is offset 9, which maps
    // to 0 and asks for 67; the last case lists both octaves, 55 and 79, before it.
    const Case cases[] = {
        { { 62, 67, 74, 86 }, 67, 74 }, { { 86, 62, 67 }, 67, 62 }, { { 67, 86, 60 }, 67, 86 },
        { { 70, 67, 72 }, 67, -1 },     { { 76, 67 }, 76, 67 },     { { 55, 79, 76, 67 }, 76, 67 },
    };

    chanter.prepareToPlay (512, 48000);
    juce::AudioBuffer<float> buffer (2, 512);
    for (const auto& c : cases)
    {
        juce::String notes;
        for (const int n : c.notes)
            notes << n << " ";
        SCOPED_TRACE ("notes " + notes + "played " + juce::String (c.played));

        // Loading replaces the notes but leaves the chosen harmony table alone, so the fifth is
        // still selected for each case.
        ASSERT_TRUE (chanter.loadConfig (fixtureVoice (c.notes, 67).get()));
        ASSERT_EQ (harmonyList().getSelectedId(), 10);
        EXPECT_EQ (param<KelNoteParameter> ("FONDAMENTAL").getValue(), 67);
        EXPECT_EQ (chanter.processSecondVoiceNote (c.played), c.harmony);

        // The harmony list applies the same rule to every note.
        const int index = (int) (std::find (c.notes.begin(), c.notes.end(), c.played) - c.notes.begin());
        ASSERT_EQ (secondNoteList().getNumItems(), (int) c.notes.size());
        EXPECT_EQ (secondNoteList().getItemNote (index), c.harmony);

        // Row 1 moves to the harmony; without one it keeps its note.
        chanter.startPlaying (true);
        chanter.midiNoteOn (c.played, 0);
        // The row changes note while it renders, so getCurrentNote needs some blocks to pass
        // first. One buffer serves both rows because the audio itself is not examined here.
        for (int b = 0; b < 8; ++b)
        {
            chanter.prepareAudioBuffer (buffer, 0, 512, 0);
            chanter.prepareAudioBuffer (buffer, 0, 512, 1);
        }
        EXPECT_EQ (chanter.getCurrentNote (0), c.played);
        // In the case without a harmony row 1 stays on 70, the first note of that voice, where it
        // started.
        EXPECT_EQ (chanter.getCurrentNote (1), c.harmony >= 0 ? c.harmony : c.notes[0]);
        // Stops before the next case loads another set of notes, so each case starts playback
        // afresh from its own voice.
        chanter.stopPlaying();
    }
    EXPECT_TRUE (warnings.warnings.empty());
}

// No instrument or voice is loaded here, so this shows what the constructor alone sets up.
TEST_F (KelChanterSourceTest, AFreshChanterListsTheHarmonyTablesAndUsesTheFifth)
{
    struct Item
    {
        int id;
        const char* name;
    };
    // A list id is the table id plus 10, which keeps the ids positive: the custom table, id -2,
    // becomes item 8, the simple fifth, id 0, becomes item 10, and id 18 becomes item 28. The
    // order is checked as well, since items and tables are compared by index.
    const Item items[] = { { 8, "_custom" },         { 10, "Simple quinte/5th" }, { 11, "Simple tierce/3rd" },
                           { 21, "Tierce/3rd Sup" }, { 22, "Tierce/3rd Inf" },    { 23, "Quarte/4th sup" },
                           { 24, "Quarte/4th Inf" }, { 25, "Quinte/5th sup" },    { 26, "Quinte/5th Inf" },
                           { 27, "Sixte/6th Sup" },  { 28, "Sixte/6th Inf" } };

    auto& list = harmonyList();
    ASSERT_EQ (list.getNumItems(), 11);
    ASSERT_EQ (chanter.getNumHarmonyTables(), 11);
    for (int i = 0; i < 11; ++i)
    {
        SCOPED_TRACE (items[i].name);
        EXPECT_EQ (list.getItemId (i), items[i].id);
        EXPECT_EQ (list.getItemKey (i), items[i].name);
        EXPECT_EQ (chanter.getHarmonyTable (i)->getId(), items[i].id - 10);
    }

    EXPECT_EQ (list.getSelectedId(), 10);
    ASSERT_NE (chanter.getCurrentHarmonyTable(), nullptr);
    EXPECT_EQ (chanter.getCurrentHarmonyTable()->getId(), 0);
    const auto* fifth = builtInTable (0);
    ASSERT_NE (fifth, nullptr);
    EXPECT_GT (fifth->getNumEntries(), 0);
    // The working table is the one used to map notes. It starts with the same entries as the
    // selected built-in table, while the custom table has none until something fills it.
    EXPECT_EQ (entriesOf (chanter.getWorkingTable()), entriesOf (*fifth));
    EXPECT_EQ (chanter.getWorkingTable().processNoteOffset (0), 7);
    EXPECT_EQ (chanter.getWorkingTable().processNoteOffset (9), 0);
    EXPECT_EQ (chanter.getWorkingTable().processNoteOffset (18), 12);
    EXPECT_EQ (builtInTable (MidiTransposer::customId)->getNumEntries(), 0);
}

// Covers the element for the second voice in both directions, with a built-in table in each case.
// The custom table, which needs a child element, has its own tests.
TEST_F (KelChanterSourceTest, SecondVoiceElementReadsSilentlyAndWritesBackInOrder)
{
    addFixtureInstruments();
    ASSERT_TRUE (chanter.loadConfig (fixtureVoice ({ 62, 65, 67, 70, 74, 79 }, 67).get()));
    auto& active = param<KelBoolParameter> ("CHANTER_SECOND_ACTIVE");
    auto& presence = param<KelDoubleParameter> ("CHANTER_SECOND_PRESENCE");

    // Without an element: off, -10 dB, the fifth.
    active.setValue (true, true);
    presence.setValue (1.0, true);
    chanter.setCurrentHarmony (1);
    ASSERT_EQ (harmonyList().getSelectedId(), 11);
    ASSERT_TRUE (chanter.loadSecondVoiceConfig (nullptr));
    EXPECT_FALSE (active.getValue());
    EXPECT_NEAR (presence.getValue(), 0.316228, 1e-6);
    EXPECT_EQ (harmonyList().getSelectedId(), 10);
    EXPECT_EQ (entriesOf (chanter.getWorkingTable()), entriesOf (*builtInTable (0)));

    // A full element is read without telling the owner, and written back as it came.
    struct Case
    {
        const char* element;
        bool active;
        int item;
        double presence;
    };
    // HARMONY holds the table id, so 16 selects item 26. The empty element comes last on purpose:
    // it follows presence 2 and item 26, so missing attributes must reset the values and not keep
    // the earlier ones.
    const Case cases[] = {
        { "<SECOND_VOICE ACTIVE=\"1\" HARMONY=\"1\" PRESENCE=\"0.5\"/>", true, 11, 0.5 },
        { "<SECOND_VOICE ACTIVE=\"0\" HARMONY=\"16\" PRESENCE=\"2\"/>", false, 26, 2.0 },
        { "<SECOND_VOICE/>", false, 10, 0.316228 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.element);
        // The flag is cleared just before the load, so a true value afterwards could only come
        // from reading the element.
        presetModified().setValue (false, true);
        ASSERT_TRUE (chanter.loadSecondVoiceConfig (parse (c.element).get()));
        EXPECT_FALSE (presetModified().getValue());
        EXPECT_EQ (active.getValue(), c.active);
        EXPECT_NEAR (presence.getValue(), c.presence, 1e-6);
        EXPECT_EQ (harmonyList().getSelectedId(), c.item);
        EXPECT_EQ (entriesOf (chanter.getWorkingTable()), entriesOf (*builtInTable (c.item - 10)));

        juce::XmlElement preset ("PRESET");
        chanter.saveConfig (&preset);
        ASSERT_EQ (preset.getNumChildElements(), 2);
        EXPECT_TRUE (preset.getChildElement (0)->hasTagName ("VOICE"));
        const auto* second = preset.getChildElement (1);
        ASSERT_TRUE (second->hasTagName ("SECOND_VOICE"));
        EXPECT_EQ (attributeNames (*second), juce::StringArray ({ "ACTIVE", "HARMONY", "PRESENCE" }));
        EXPECT_EQ (second->getStringAttribute ("ACTIVE"), c.active ? "1" : "0");
        EXPECT_EQ (second->getIntAttribute ("HARMONY"), c.item - 10);
        EXPECT_NEAR (second->getDoubleAttribute ("PRESENCE"), c.presence, 1e-6);
        // A built-in table is identified by its id, so its entries are not written out; a
        // Transposer child is expected only for the custom table.
        EXPECT_EQ (second->getNumChildElements(), 0);
    }
    EXPECT_TRUE (warnings.warnings.empty());
}

// Follows one detune edit through the harmony list, the working table, the sounding row and the
// saved XML, then loads that XML again.
TEST_F (KelChanterSourceTest, DetuneEditMakesTheCustomTableWhichSavesAndReloads)
{
    addFixtureInstruments();
    const std::vector<int> notes { 62, 65, 67, 70, 74, 79 };
    ASSERT_TRUE (chanter.loadConfig (fixtureVoice (notes, 67).get()));
    chanter.prepareToPlay (512, 48000);
    chanter.startPlaying (true);

    // Playing 67 selects it in the tuning editor; its fifth is 74, seven semitones up.
    chanter.midiNoteOn (67, 0);
    auto& detune = param<KelDoubleParameter> ("CHANTER_SECOND_DETUNE");
    // Note 67 is at index 2 of the voice, so it is item 3. The detune shows the distance from the
    // played note to its harmony in semitones, 74 - 67 = 7.
    ASSERT_EQ (noteList().getSelectedId(), 3);
    EXPECT_EQ (detune.getValue(), 7.0);

    presetModified().setValue (false, true);
    // With false as the second argument the write acts like an edit by the user, while the set-up
    // calls pass true. Offset 0 now maps to 3, so 67 gives 70, which is a note of this voice. A
    // built-in table is not edited: the selection moves to the custom one, item 8.
    detune.setValue (3.0, false);
    EXPECT_TRUE (presetModified().getValue());
    EXPECT_EQ (harmonyList().getSelectedId(), 8);
    EXPECT_EQ (chanter.getCurrentHarmonyTable()->getId(), MidiTransposer::customId);
    EXPECT_EQ (chanter.getWorkingTable().processNoteOffset (0), 3);
    EXPECT_EQ (chanter.processSecondVoiceNote (67), 70);
    EXPECT_EQ (secondNoteList().getItemNote (2), 70);

    // The edited harmony sounds at once.
    juce::AudioBuffer<float> buffer (2, 512);
    for (int b = 0; b < 8; ++b)
        chanter.prepareAudioBuffer (buffer, 0, 512, 1);
    EXPECT_EQ (chanter.getCurrentNote (1), 70);

    // Keeps the harmony of every note, not just the edited one, so the reload can be compared as a
    // whole.
    std::vector<int> harmonies;
    for (const int n : notes)
        harmonies.push_back (chanter.processSecondVoiceNote (n));
    const auto editedEntries = entriesOf (chanter.getWorkingTable());

    juce::XmlElement preset ("PRESET");
    chanter.saveConfig (&preset);
    auto* second = preset.getChildByName ("SECOND_VOICE");
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getIntAttribute ("HARMONY"), -2);
    ASSERT_NE (second->getChildByName ("Transposer"), nullptr);

    // Back to the fifth, then the saved element again.
    ASSERT_TRUE (chanter.loadSecondVoiceConfig (nullptr));
    ASSERT_EQ (chanter.processSecondVoiceNote (67), 74);
    ASSERT_TRUE (chanter.loadSecondVoiceConfig (second));
    EXPECT_EQ (harmonyList().getSelectedId(), 8);
    EXPECT_EQ (entriesOf (chanter.getWorkingTable()), editedEntries);
    for (size_t i = 0; i < notes.size(); ++i)
    {
        SCOPED_TRACE (notes[i]);
        EXPECT_EQ (chanter.processSecondVoiceNote (notes[i]), harmonies[i]);
        EXPECT_EQ (secondNoteList().getItemNote ((int) i), harmonies[i]);
    }
    EXPECT_TRUE (warnings.warnings.empty());
}

// The custom table has no fixed contents: it takes over the entries that were in use when it was
// chosen. All four cases must end with the entries of the third, under which 67 gives 71.
TEST_F (KelChanterSourceTest, CustomTableKeepsTheEntriesItLastHadAndUnknownTablesAreRefused)
{
    addFixtureInstruments();
    ASSERT_TRUE (chanter.loadConfig (fixtureVoice ({ 62, 67, 71, 74 }, 67).get()));
    const auto third = entriesOf (*builtInTable (1));

    struct Case
    {
        const char* what;
        std::function<void()> apply;
        int item; // selected afterwards
        bool warns;
    };
    // The order counts. The first case fills the custom table by way of item 11, and the others
    // start from that state. HARMONY -2 without a Transposer child keeps the entries. Ids 5 and 7
    // match no table, so each raises one warning and leaves both table and selection as they were.
    const Case cases[] = {
        { "a built-in table, then _custom",
          [this] {
              harmonyList().setSelectedId (11, false);
              harmonyList().setSelectedId (8, false);
          },
          8, false },
        { "HARMONY -2 without a table",
          [this] { chanter.loadSecondVoiceConfig (parse ("<SECOND_VOICE ACTIVE=\"1\" HARMONY=\"-2\"/>").get()); }, 8,
          false },
        { "an unknown table id", [this] { chanter.setCurrentHarmony (5); }, 8, true },
        { "an unknown HARMONY: the list keeps the table in use",
          [this] { chanter.loadSecondVoiceConfig (parse ("<SECOND_VOICE HARMONY=\"7\"/>").get()); }, 8, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case is judged on its own warnings, so those of the previous case are dropped
        // first.
        warnings.warnings.clear();
        c.apply();
        EXPECT_EQ (entriesOf (chanter.getWorkingTable()), third);
        EXPECT_EQ (chanter.getCurrentHarmonyTable()->getId(), MidiTransposer::customId);
        EXPECT_EQ (chanter.processSecondVoiceNote (67), 71);
        EXPECT_EQ (harmonyList().getSelectedId(), c.item);
        if (c.warns)
        {
            // The count is asserted before element 0 is read, because indexing an empty list would
            // be undefined.
            ASSERT_EQ (warnings.warnings.size(), 1u);
            EXPECT_EQ (warnings.warnings[0].title, "Kelmara");
            EXPECT_EQ (warnings.warnings[0].message, "Chanter harmony not found");
        }
        else
        {
            EXPECT_TRUE (warnings.warnings.empty());
        }
    }

    // The custom table is saved with the entries it holds.
    harmonyList().setSelectedId (8, false);
    juce::XmlElement preset ("PRESET");
    chanter.saveConfig (&preset);
    auto* second = preset.getChildByName ("SECOND_VOICE");
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getIntAttribute ("HARMONY"), -2);
    // Builds a separate table from the saved child, so the comparison rests on the XML and not on
    // the chanter's memory.
    MidiTransposer saved (second->getChildByName ("Transposer"));
    EXPECT_EQ (entriesOf (saved), third);
}

// Checks how the VOICE element is read, which defaults fill missing attributes, and the exact
// attributes and order in which it is written.
TEST_F (KelChanterSourceTest, VoiceElementReadsDefaultsAndWritesItsAttributesAndNotes)
{
    addFixtureInstruments();
    // The first note sets every attribute to a value other than its default; the second gives
    // three and leaves the rest to the defaults.
    const juce::String notes = juce::String ("<NOTE NAME=\"low\" INSTRUMENT=\"") + fixtureChanter
                               + "\" SAMPLE=\"N62\" PITCH=\"1.01\" TMPPITCH=\"0.99\" GAIN=\"0.5\" PAN=\"-0.25\""
                                 " TRANSPOSITION=\"1\" ACTIVEATSTART=\"1\"/>"
                                 "<NOTE NAME=\"high\" INSTRUMENT=\""
                               + fixtureChanter + "\" SAMPLE=\"N69\"/>";

    struct Case
    {
        const char* attributes;
        bool isChanter, mono;
        int fundamental, bb3;
        bool writesBb3;
    };
    // A voice without attributes is mono, is not a chanter and uses note 0 as its fundamental.
    // BB3FORCE is written back only when it differs from the instrument's own Bb3: 75 is kept,
    // while 72 equals the instrument's value and is left out.
    const Case cases[] = {
        { "", false, true, 0, fixtureBb3, false },
        { "ISCHANTER=\"1\" MONO=\"0\" FONDAMENTALE=\"1\" BB3FORCE=\"75\"", true, false, 1, 75, true },
        { "ISCHANTER=\"1\" BB3FORCE=\"72\"", true, true, 0, fixtureBb3, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        auto voice = parse ("<VOICE " + juce::String (c.attributes) + ">" + notes + "</VOICE>");
        ASSERT_TRUE (chanter.loadConfig (voice.get()));
        EXPECT_EQ (chanter.isChanter(), c.isChanter);
        EXPECT_EQ (chanter.isMono(), c.mono);
        EXPECT_EQ (chanter.getFundamentalIndex(), c.fundamental);
        EXPECT_EQ (chanter.getBb3Correspondance(), c.bb3);
        // Still two notes on the second and third pass, so a load replaces the notes and does not
        // add to them.
        ASSERT_EQ (chanter.getNumNotes(), 2);
        // The transposition is added to the sample's note, 62 + 1 = 63. The PITCH and TMPPITCH
        // factors do not change the note number.
        EXPECT_EQ (chanter.getNoteMidiNote (0), 63);
        EXPECT_EQ (chanter.getNoteMidiNote (1), 69);

        juce::XmlElement preset ("PRESET");
        chanter.saveConfig (&preset);
        const auto* saved = preset.getChildByName ("VOICE");
        ASSERT_NE (saved, nullptr);
        juce::StringArray expectedNames { "ISCHANTER", "MONO", "FONDAMENTALE" };
        if (c.writesBb3)
            expectedNames.add ("BB3FORCE");
        EXPECT_EQ (attributeNames (*saved), expectedNames);
        EXPECT_EQ (saved->getStringAttribute ("ISCHANTER"), c.isChanter ? "1" : "0");
        EXPECT_EQ (saved->getStringAttribute ("MONO"), c.mono ? "1" : "0");
        EXPECT_EQ (saved->getIntAttribute ("FONDAMENTALE"), c.fundamental);
        if (c.writesBb3)
        {
            EXPECT_EQ (saved->getIntAttribute ("BB3FORCE"), c.bb3);
        }

        ASSERT_EQ (saved->getNumChildElements(), 2);
        // Both notes are written with all nine attributes, including the one that was read with
        // three, so defaults become explicit on saving.
        const juce::StringArray noteOrder { "NAME", "INSTRUMENT", "SAMPLE",        "PITCH",        "TMPPITCH",
                                            "GAIN", "PAN",        "TRANSPOSITION", "ACTIVEATSTART" };
        for (auto* note : saved->getChildIterator())
        {
            EXPECT_TRUE (note->hasTagName ("NOTE"));
            EXPECT_EQ (attributeNames (*note), noteOrder);
            EXPECT_EQ (note->getStringAttribute ("INSTRUMENT"), fixtureChanter);
        }
        const auto* low = saved->getChildElement (0);
        EXPECT_EQ (low->getStringAttribute ("NAME"), "low");
        EXPECT_EQ (low->getStringAttribute ("SAMPLE"), "N62");
        EXPECT_NEAR (low->getDoubleAttribute ("PITCH"), 1.01, 1e-6);
        EXPECT_NEAR (low->getDoubleAttribute ("TMPPITCH"), 0.99, 1e-6);
        EXPECT_NEAR (low->getDoubleAttribute ("GAIN"), 0.5, 1e-6);
        EXPECT_NEAR (low->getDoubleAttribute ("PAN"), -0.25, 1e-6);
        EXPECT_EQ (low->getIntAttribute ("TRANSPOSITION"), 1);
        EXPECT_EQ (low->getStringAttribute ("ACTIVEATSTART"), "1");
        const auto* high = saved->getChildElement (1);
        EXPECT_EQ (high->getStringAttribute ("SAMPLE"), "N69");
        EXPECT_NEAR (high->getDoubleAttribute ("PITCH"), 1.0, 1e-6);
        EXPECT_NEAR (high->getDoubleAttribute ("GAIN"), 1.0, 1e-6);
        EXPECT_NEAR (high->getDoubleAttribute ("PAN"), 0.0, 1e-6);
        EXPECT_EQ (high->getIntAttribute ("TRANSPOSITION"), 0);
        EXPECT_EQ (high->getStringAttribute ("ACTIVEATSTART"), "0");

        // Reading what was written gives the same voice.
        const juce::XmlElement first (*saved);
        ASSERT_TRUE (chanter.loadConfig (&first));
        juce::XmlElement again ("PRESET");
        chanter.saveConfig (&again);
        ASSERT_NE (again.getChildByName ("VOICE"), nullptr);
        EXPECT_TRUE (again.getChildByName ("VOICE")->isEquivalentTo (&first, false))
            << again.getChildByName ("VOICE")->toString() << "\n"
            << first.toString();
    }
    EXPECT_TRUE (warnings.warnings.empty());
}

// Switches a loaded voice from the first instrument to the second, which has only four samples,
// and checks that the notes keep their numbers and frequencies while their samples change.
TEST_F (KelChanterSourceTest, InstrumentChangeRefreshesTheSampleListAndMovesNotesToTheNearestSamples)
{
    addFixtureInstruments();
    const juce::String xml = juce::String ("<VOICE ISCHANTER=\"1\">") + "<NOTE NAME=\"a\" INSTRUMENT=\""
                             + fixtureChanter + "\" SAMPLE=\"N62\" TRANSPOSITION=\"1\"/>"
                             + "<NOTE NAME=\"b\" INSTRUMENT=\"" + fixtureChanter + "\" SAMPLE=\"N64\"/>"
                             + "<NOTE NAME=\"c\" INSTRUMENT=\"" + fixtureChanter + "\" SAMPLE=\"N67\" PITCH=\"1.01\"/>"
                             + "<NOTE NAME=\"d\" INSTRUMENT=\"" + fixtureChanter + "\" SAMPLE=\"N65\"/></VOICE>";
    chanter.prepareToPlay (512, 48000);
    ASSERT_TRUE (chanter.loadConfig (parse (xml).get()));

    auto& instruments = param<KelStringEnumParameter> ("CHANTER_LIST");
    auto& samples = param<KelStringEnumParameter> ("CHANTER_SAMPLE");
    ASSERT_EQ (instruments.getNumItems(), 2);
    EXPECT_EQ (instruments.getItemKey (1), otherChanter);
    EXPECT_EQ (instruments.getSelectedId(), 1);
    EXPECT_EQ (samples.getNumItems(), 37);

    std::vector<float> frequencies;
    // Taken before the switch, to be compared with the frequencies afterwards.
    for (int i = 0; i < 4; ++i)
        frequencies.push_back (chanter.getNoteCurrentFrequency (i));

    presetModified().setValue (false, true);
    instruments.setSelectedId (2, false);
    EXPECT_TRUE (presetModified().getValue());

    // The sample list is the new instrument's.
    ASSERT_EQ (samples.getNumItems(), 4);
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ (samples.getItemKey (j), "O" + juce::String (60 + 2 * j));

    // Own 63 on sample 62: the same-note sample 62 wins over the nearest 64;
    // own 64: distance 0; own 67 on sample 67: no same note, the nearest 66;
    // own 65 between 64 and 66: the later one.
    struct Case
    {
        int sample, own;
        bool altered;
    };
    // Samples O60, O62, O64 and O66 have indices 0 to 3. Note 63 lies as far from 62 as from 64,
    // and the rule for ties alone would pick 64, so index 1 shows that the sample's former note is
    // tried first. In this data the mark is set on the three notes whose new sample has a
    // different number from their own, and not on 64.
    const Case cases[] = { { 1, 63, true }, { 2, 64, false }, { 3, 67, true }, { 3, 65, true } };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (chanter.getNote (i)->getInstrumentIndex(), 1);
        EXPECT_EQ (chanter.getNote (i)->getSampleIndex(), cases[i].sample);
        // The second argument picks the row. Each row has its own note object, so both must have
        // moved to the new sample.
        EXPECT_EQ (chanter.getNote (i, 1)->getSampleIndex(), cases[i].sample);
        EXPECT_EQ (chanter.getNoteMidiNote (i), cases[i].own);
        // The note must sound as before on a different sample. The relative tolerance of 1e-5 is
        // about 0.02 cents.
        EXPECT_NEAR (chanter.getNoteCurrentFrequency (i), frequencies[(size_t) i], frequencies[(size_t) i] * 1e-5);
        EXPECT_EQ (noteList().getItemNote (i), cases[i].own);
        EXPECT_EQ (noteList().getItemMark (i), cases[i].altered);
    }
    EXPECT_EQ (samples.getSelectedId(), cases[0].sample + 1); // note 1 is selected again
    EXPECT_TRUE (warnings.warnings.empty());
}

// Separates selecting from editing: choosing a note must not mark the preset as modified, while
// gain and tuning edits do so even when no note is selected to receive them.
TEST_F (KelChanterSourceTest, TuningEditorEditsRaisePresetModifiedOnlyWhereTheyShould)
{
    addFixtureInstruments();
    chanter.prepareToPlay (512, 48000);
    ASSERT_TRUE (chanter.loadConfig (fixtureVoice ({ 62, 67, 74 }, 67).get()));

    auto& gain = param<KelDoubleParameter> ("CHANTER_GAIN");
    auto& tuning = param<KelDoubleParameter> ("CHANTER_TUNING");
    auto& samples = param<KelStringEnumParameter> ("CHANTER_SAMPLE");

    // Holds the values an edit could change in one note, with the gain of both rows. Comparison is
    // exact because a note that was not edited should not have been recalculated at all.
    struct Snapshot
    {
        float gain, gainRow1, frequency;
        int sample;
        bool operator== (const Snapshot& o) const
        {
            return gain == o.gain && gainRow1 == o.gainRow1 && frequency == o.frequency && sample == o.sample;
        }
    };
    const auto snapshot = [this] {
        std::vector<Snapshot> s;
        for (int i = 0; i < chanter.getNumNotes(); ++i)
            s.push_back ({ chanter.getNote (i)->getGain(), chanter.getNote (i, 1)->getGain(),
                           chanter.getNoteCurrentFrequency (i), chanter.getNote (i)->getSampleIndex() });
        return s;
    };

    struct Case
    {
        const char* what;
        int selectedNote; // CHANTER_NOTE item; 0 for none
        std::function<void()> edit;
        bool modifies;
        int changedNote; // -1: no note changes
        const char* printed;
    };
    // Item 0 means no note is selected. Choosing a sample then prints a message and leaves the
    // flag down, whereas gain and tuning raise the flag but change no note. The message literal is
    // split before its final e because a hex escape takes in every hex digit that follows, so the
    // e would become part of the escape.
    const Case cases[] = {
        { "select another note", 1, [&] { noteList().setSelectedId (2, false); }, false, -1, "" },
        { "sample with no note", 0, [&] { samples.setSelectedId (3, false); }, false, -1,
          "pas de note s\xc3\xa9lectionn\xc3\xa9"
          "e\n" },
        { "gain with no note", 0, [&] { gain.setValue (0.5, false); }, true, -1, "" },
        { "tuning with no note", 0, [&] { tuning.setValue (tuning.getValue() + 1.0, false); }, true, -1, "" },
        { "gain of the selected note", 2, [&] { gain.setValue (0.5, false); }, true, 1, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // An earlier case leaves the gain at 0.5, so it goes back to 1.0 to make the next 0.5 a
        // real change. The flag is cleared after the selection and the snapshot is taken last, so
        // that only the edit itself is measured.
        gain.setValue (1.0, true);
        noteList().setSelectedId (c.selectedNote, false);
        presetModified().setValue (false, true);
        const auto before = snapshot();

        testing::internal::CaptureStdout();
        c.edit();
        // Compared in every case, so an edit with an empty expected text must print nothing.
        EXPECT_EQ (testing::internal::GetCapturedStdout(), kel::test::utf8 (c.printed).toStdString());

        EXPECT_EQ (presetModified().getValue(), c.modifies);
        const auto after = snapshot();
        // With changedNote at -1 no index is skipped and every note must be unchanged.
        for (int i = 0; i < (int) before.size(); ++i)
            if (i != c.changedNote)
            {
                EXPECT_TRUE (after[(size_t) i] == before[(size_t) i]) << "note " << i;
            }
        if (c.changedNote >= 0)
        {
            // One gain edit must reach the note in both rows.
            EXPECT_FLOAT_EQ (after[(size_t) c.changedNote].gain, 0.5f);
            EXPECT_FLOAT_EQ (after[(size_t) c.changedNote].gainRow1, 0.5f);
        }
    }

    // Selecting a note shows its values.
    noteList().setSelectedId (3, false);
    const double native = chanter.getNoteNativeFrequency (2);
    EXPECT_DOUBLE_EQ (gain.getValue(), 1.0);
    EXPECT_EQ (samples.getSelectedId(), chanter.getNote (2)->getSampleIndex() + 1);
    EXPECT_NEAR (tuning.getMinimum(), native * 0.9, 1e-3);
    EXPECT_NEAR (tuning.getMaximum(), native * 1.1, 1e-3);
    EXPECT_NEAR (tuning.getValue(), chanter.getNoteCurrentFrequency (2), 0.01);
    EXPECT_EQ (secondNoteList().getSelectedId(), 3);
}

// Checks that the file's sample rate is taken into account. If it were ignored, the 48000 file for
// note 69 would sound at 440 * 44100 / 48000 = 404.25 Hz, about 147 cents low and far outside the
// limit of 1 cent.
TEST_F (KelChanterSourceTest, AnotherChanterChosenFromTheListPlaysSamplesOfOtherRatesAtTheirPitch)
{
    // A chanter whose two samples are pure tones at their notes' frequencies,
    // stored at rates other than the device's.
    struct Rate
    {
        int note;
        double fileRate;
    };
    const Rate rates[] = { { 69, 48000.0 }, { 71, 96000.0 } };
    juce::String xml = "<KEL_INSTRUMENT NAME=\"Rates chanter\" Bb3=\"" + juce::String (fixtureBb3) + "\">";
    for (const auto& r : rates)
    {
        const double hz = 440.0 * std::pow (2.0, (r.note - 69) / 12.0);
        const juce::String file = "rate" + juce::String (r.note) + ".wav";
        // The frame count equals the file's rate, so each file lasts one second. Here the tone
        // really has the frequency declared in the XML, unlike the shared fixture tone.
        kel::test::writeSoundFile (root().getChildFile (file), (int) r.fileRate, 1, r.fileRate, [&] (int, int i) {
            return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / r.fileRate);
        });
        xml << "<SAMPLE><NAME>R" << r.note << "</NAME><FILE>" << file << "</FILE><FREQ>" << juce::String (hz, 6)
            << "</FREQ><NOTE>" << r.note << "</NOTE></SAMPLE>";
    }
    root().getChildFile ("rates.CHT").replaceWithText (xml + "</KEL_INSTRUMENT>");
    addFixtureInstruments();
    // Added third, so it becomes item 3 of CHANTER_LIST.
    ASSERT_TRUE (chanter.addInstrumentData ("rates.CHT", entry()));

    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;
    chanter.prepareToPlay (blockSize, rate);
    // The voice starts on the fixture chanter and changes instrument through the list, after
    // prepareToPlay. The new samples must therefore get their rate conversion from the switch, not
    // from the initial load.
    ASSERT_TRUE (chanter.loadConfig (fixtureVoice ({ 69, 71 }, 69).get()));
    param<KelStringEnumParameter> ("CHANTER_LIST").setSelectedId (3, false);
    chanter.startPlaying (true);

    for (const auto& r : rates)
    {
        SCOPED_TRACE (r.note);
        // Confirms that the notes really use the new files before anything is measured; note 69 is
        // at index 0 and 71 at index 1.
        ASSERT_EQ (chanter.getNote (r.note == 69 ? 0 : 1)->getSampleRate(), r.fileRate);
        chanter.midiNoteOn (r.note, 0);
        const auto rows = renderRows ((int) (0.5 * rate), blockSize);
        const int skip = (int) (0.05 * rate);
        const double expected = 440.0 * std::pow (2.0, (r.note - 69) / 12.0);
        const double f =
            kel::test::measureFrequency (rows.first.data() + skip, (int) rows.first.size() - skip, rate, expected);
        ASSERT_GT (f, 0.0);
        EXPECT_LT (std::abs (kel::test::cents (f, expected)), 1.0) << "measured " << f << " Hz";
    }
}
