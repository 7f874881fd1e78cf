// The factory presets as a user meets them: each loads cleanly, holds every
// element a saved preset holds, and plays at its own pitch through
// kel_render; and kel_render's preset and watch options.

#include "app/KelStringEnumParameter.h"
#include "app/KelStringParameter.h"
#include "support/EngineFixture.h"
#include "support/KelRender.h"
#include "support/PitchMeasure.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

using kel::test::attributeNames;

namespace
{
using kel::test::cents;
using kel::test::runKelRender;

// The runs pass no rate option, so the frame arithmetic of these tests counts on kel_render
// working at this rate.
constexpr double rate = 48000.0;
// Handed to the renders as --block: 480 frames are 10 ms at 48 kHz, and the watch test expects
// each printed frame to be a multiple of it.
constexpr int block = 480;
constexpr int keyboardChannel = 16; // instrument notes as they are
constexpr double firstNoteSeconds = 0.3;
constexpr double noteSeconds = 0.4;
constexpr int bandLowAHz = 480;
constexpr int lowA = 70;

// Low A, C#, B, E: no two neighbours an octave or a unison apart.
const std::vector<int> tune { 70, 74, 72, 77 };

using Names = std::vector<const char*>;

// Order counts as well as content: the string arrays are compared element by element, so a new or
// moved attribute must be entered here at the place where it is written.
const Names presetAttributes { "VERSION", "NAME", "GLOBALPITCH", "GLOBALTRANSPOSITION", "BOURDONPRESENCE",
                               "IMAGE",   "GAIN", "VALVEON",     "VALVEVOLUME",         "MODE" };

// Every child a saved preset holds, in the order the program writes them,
// with its attributes in their order.
const std::vector<std::pair<const char*, Names>> presetChildren {
    { "VOICE", { "ISCHANTER", "MONO", "FONDAMENTALE" } },
    { "SECOND_VOICE", { "ACTIVE", "HARMONY", "PRESENCE" } },
    { "VOICE", { "ISCHANTER", "MONO", "FONDAMENTALE" } },
    { "MORVIN", { "fingering", "glissando_threshold", "glissando_rate" } },
    { "REVERB_CHANTER", { "ACTIVE", "ROOMSIZE", "DRY", "WIDTH", "TYPE" } },
    { "REVERB_DRONE", { "ACTIVE", "ROOMSIZE", "DRY", "WIDTH", "TYPE" } },
    { "EQ_CHANTER", { "ACTIVE", "Gain0", "Gain1", "Gain2" } },
    { "EQ_DRONE", { "ACTIVE", "Gain0", "Gain1", "Gain2" } },
    { "SPREADER", { "ACTIVE", "GAIN" } },
    { "DELAY", { "ACTIVE", "MIX", "TIME", "FEEDBACK", "TYPE", "SYNC", "TEMPO" } },
    { "FLANGER", { "ACTIVE", "MIX", "TIME", "VCOFREQ", "REGEN", "TYPE" } },
    { "VIBRATO", { "ACTIVE", "TIME", "VCOFREQ", "REGEN", "SHAPE", "TYPE" } },
    { "HUMANIZE", { "HUMANIZEPITCH", "HUMANIZEVOLUME", "HUMANIZERATE", "HUMANIZEON", "HUMANIZETYPE" } },
    { "MIDI", { "controlerType", "PitchBend", "PitchbendEmphasizer", "Glissando", "AlterationMidi" } },
};

juce::StringArray toStrings (const Names& names)
{
    juce::StringArray strings;
    for (const char* name : names)
        strings.add (name);
    return strings;
}

// Every effect's on switch is off, and the harmony row too.
bool isDry (const juce::XmlElement& preset)
{
    // Looks at direct children only. A child that lacks its switch attribute reads as false and so
    // counts as off.
    for (auto* child : preset.getChildIterator())
    {
        const auto tag = child->getTagName();
        const char* onSwitch = tag == "HUMANIZE" ? "HUMANIZEON" : "ACTIVE";
        // These three tags carry no on switch. SECOND_VOICE is not among them, so an active
        // harmony row makes a preset count as not dry.
        const bool effect = tag != "VOICE" && tag != "MORVIN" && tag != "MIDI";
        if (effect && child->getBoolAttribute (onSwitch))
            return false;
    }
    return true;
}

class FactoryPresetsTest : public ::testing::Test
{
protected:
    /** The presets as the engine lists them: code and name. */
    std::vector<std::pair<int, juce::String>> listedPresets()
    {
        std::vector<std::pair<int, juce::String>> presets;
        const auto& list = fixture.param<KelStringEnumParameter> ("PRESET_LIST");
        // Ids that are multiples of 1000 are passed over: 1001 would be kept, 1000 and 2000
        // dropped. The list-presets test, by contrast, expects those entries too.
        for (int i = 0; i < list.getNumItems(); ++i)
            if (list.getItemId (i) % 1000 != 0)
                presets.emplace_back (list.getItemId (i), list.getItemValue (i));
        return presets;
    }

    /** The presets as the library's files hold them, in file order. */
    std::vector<const juce::XmlElement*> storedPresets() const
    {
        // The pointers lead into the trees that library owns, so they hold only while the fixture
        // object lives.
        std::vector<const juce::XmlElement*> presets;
        for (auto* list : library.presetLists)
            for (auto* preset : list->getChildWithTagNameIterator ("PRESET"))
                presets.push_back (preset);
        return presets;
    }

    const juce::File& data() const { return fixture.folder.get(); }

    // Writes the file anew at each call. Note i starts at 0.3 + 0.4 i seconds, which puts the four
    // notes at 0.3, 0.7, 1.1 and 1.5 s.
    juce::File tuneFile() const
    {
        return kel::test::writeLegatoMidi (data().getChildFile ("tune.mid"), tune, keyboardChannel, firstNoteSeconds,
                                           noteSeconds);
    }

    // Must stay declared before library: members are initialised in this order, and library's
    // initialiser calls data(), which reads fixture.folder.
    kel::test::EngineFixture fixture;
    kel::test::FactoryLibrary library { data() };
};
} // namespace

TEST_F (FactoryPresetsTest, EveryPresetLoadsWithoutAWarning)
{
    const auto presets = listedPresets();
    // Without this floor an empty list would skip the loop and the test would pass having loaded
    // nothing.
    ASSERT_GE (presets.size(), 6u);

    for (const auto& [code, name] : presets)
    {
        SCOPED_TRACE (name);
        // Loads the presets one after another into the same engine, so each also has to replace
        // what the one before it left. Warnings pile up over the whole loop and are checked once
        // at the end.
        fixture.engine->setCurrentPreset (code);
        EXPECT_EQ (fixture.engine->getCurrentPresetCode(), code);
        EXPECT_EQ (fixture.param<KelStringParameter> ("PRESET_NAME").getValue(), name);
    }
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE (fixture.warnings.warnings.empty()) << fixture.warnings.warnings.front().message;
}

TEST_F (FactoryPresetsTest, EveryPresetHoldsEveryElementInTheWrittenOrder)
{
    // An assertion, not an expectation, because the next line indexes the first list.
    ASSERT_EQ (library.presetLists.size(), 1) << "one folder per chanter instrument";
    EXPECT_EQ (library.presetLists[0]->getStringAttribute ("NAME"), "Highland Bagpipe");

    const auto presets = storedPresets();
    ASSERT_FALSE (presets.empty());
    EXPECT_EQ (presets.front()->getStringAttribute ("NAME"), KelSource::defaultPresetName);
    for (const char* kept : { "Highland - Quiet drones", "Highland - Two pipes in the glen" })
        EXPECT_NE (library.findPreset (kept), nullptr) << kept;

    for (const auto* preset : presets)
    {
        SCOPED_TRACE (preset->getStringAttribute ("NAME"));
        EXPECT_EQ (attributeNames (*preset), toStrings (presetAttributes));

        std::vector<const juce::XmlElement*> children;
        for (auto* child : preset->getChildIterator())
            children.push_back (child);
        // Stops here on a wrong count: the loop below indexes both lists with the same i, and the
        // checks after it read children 0, 2 and 3 directly.
        ASSERT_EQ (children.size(), presetChildren.size());

        for (size_t i = 0; i < children.size(); ++i)
        {
            SCOPED_TRACE (presetChildren[i].first);
            EXPECT_EQ (children[i]->getTagName(), presetChildren[i].first);
            EXPECT_EQ (attributeNames (*children[i]), toStrings (presetChildren[i].second));
        }

        // The two VOICE elements share a tag and attribute names, so only their position and this
        // flag tell chanter (0) from drones (2). Index 3 is MORVIN.
        EXPECT_TRUE (children[0]->getBoolAttribute ("ISCHANTER"));
        EXPECT_FALSE (children[2]->getBoolAttribute ("ISCHANTER"));
        EXPECT_EQ (children[2]->getNumChildElements(), 3) << "three drone notes";
        EXPECT_EQ (children[3]->getStringAttribute ("fingering"), "") << "the library holds no mapping file";
    }
}

TEST_F (FactoryPresetsTest, PipersFindBandPitchValveNoiseAndADryPractice)
{
    const double lowAHz = kel::test::chanterSampleFrequency (data(), lowA);
    ASSERT_GT (lowAHz, 0.0);

    // Indexing a missing key inserts an empty array, so a sound that no preset offers reaches the
    // check below as an empty list and fails under its own name.
    std::map<juce::String, juce::StringArray> found;
    for (const auto* preset : storedPresets())
    {
        const auto name = preset->getStringAttribute ("NAME");
        // Compares the chanter's Low A, scaled by the preset's global pitch, with 480 Hz. A tenth
        // of a cent there is about 0.03 Hz, so the stored factor needs several decimals.
        if (std::abs (cents (lowAHz * preset->getDoubleAttribute ("GLOBALPITCH"), bandLowAHz)) < 0.1)
            found["band pitch"].add (name);
        if (preset->getBoolAttribute ("VALVEON"))
            found["valve noise"].add (name);
        if (isDry (*preset))
            found["dry practice"].add (name);
    }

    for (const char* sound : { "band pitch", "valve noise", "dry practice" })
        EXPECT_FALSE (found[sound].isEmpty()) << sound;
    // A default preset with every effect off would satisfy the search above, yet the default is
    // required to have something switched on.
    EXPECT_FALSE (found["dry practice"].contains (KelSource::defaultPresetName));
}

TEST_F (FactoryPresetsTest, EveryPresetPlaysItsNotesAtItsGlobalPitch)
{
    const auto midi = tuneFile();
    // One output path serves all presets. Each render replaces the last, and the reader opened on
    // it is closed at the end of each turn, before the next run.
    const auto out = data().getChildFile ("preset.wav");

    for (const auto* preset : storedPresets())
    {
        const auto name = preset->getStringAttribute ("NAME");
        SCOPED_TRACE (name);
        // Drones and second voice are off so that one pitch remains to be measured; humanize and
        // vibrato are off so that the pitch holds still. The rest of the preset stays as stored.
        const auto run = runKelRender ({ "--data", data().getFullPathName(), "--midi", midi.getFullPathName(), "--out",
                                         out.getFullPathName(), "--block", juce::String (block), "--preset", name,
                                         "--set", "HUMANIZE_ON=false", "--set", "VIBRATO_ON=false", "--set",
                                         "DRONE_ON=off", "--set", "CHANTER_SECOND_ACTIVE=false" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        juce::WavAudioFormat wav;
        // The release hands the stream to the reader. The true argument makes the format delete it
        // if no reader can be made, so it is not leaked on a bad file.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (out.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
        ASSERT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), 0, true, true));

        const double pitch = preset->getDoubleAttribute ("GLOBALPITCH");
        for (size_t i = 0; i < tune.size(); ++i)
        {
            SCOPED_TRACE ("MIDI " + std::to_string (tune[i]));
            const double expected = kel::test::chanterSampleFrequency (data(), tune[i]) * pitch;
            ASSERT_GT (expected, 0.0);

            // The middle of the note, clear of both switches.
            const int from = (int) ((firstNoteSeconds + ((double) i + 0.3) * noteSeconds) * rate);
            // Takes 40 % of the note, starting 30 % into it. For the first note, sounding from
            // frame 14400 to 33600, that is 7680 frames from about 20160, ending near 27840.
            const int length = (int) (0.4 * noteSeconds * rate);
            // Guards the read pointer below: a render that ended early would otherwise be measured
            // past the end of the buffer.
            ASSERT_LE (from + length, audio.getNumSamples());
            const double f = kel::test::measureFrequency (audio.getReadPointer (0, from), length, rate, expected);
            ASSERT_GT (f, 0.0) << "no pitch near " << expected << " Hz";
            // Five cents is about 0.3 % in frequency, far less than the semitone (100 cents) that
            // a wrong note would show.
            EXPECT_LT (std::abs (cents (f, expected)), 5.0)
                << "measured " << f << " Hz, expected " << expected << " Hz";
        }
    }
}

TEST_F (FactoryPresetsTest, ListPresetsPrintsThePresetList)
{
    juce::StringArray expected;
    const auto& list = fixture.param<KelStringEnumParameter> ("PRESET_LIST");
    for (int i = 0; i < list.getNumItems(); ++i)
        expected.add (juce::String (list.getItemId (i)) + "\t" + list.getItemValue (i));
    ASSERT_GT (expected.size(), 1);

    const auto run = runKelRender ({ "--data", data().getFullPathName(), "--list-presets" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // The whole output is compared, final newline included, so any additional line printed in this
    // mode fails the test.
    EXPECT_EQ (run.output, expected.joinIntoString ("\n") + "\n");
}

TEST_F (FactoryPresetsTest, WatchPrintsTheStartAndEveryChange)
{
    const juce::String preset = "Highland - Quiet drones";
    const int code = fixture.engine->getPresetCode (preset);
    ASSERT_GT (code, 0);

    // The factory chanter alone sits near the meter's floor (the library
    // leaves headroom for drones, harmony and effects): the gain lifts it.
    const auto out = data().getChildFile ("watch.wav");
    const auto run = runKelRender ({ "--data",   data().getFullPathName(),
                                     "--midi",   tuneFile().getFullPathName(),
                                     "--out",    out.getFullPathName(),
                                     "--block",  juce::String (block),
                                     "--preset", preset,
                                     "--set",    "DRONE_ON=off",
                                     "--set",    "BALANCE=0.25",
                                     "--set",    "GAIN=2",
                                     "--watch",  "CURRENT_NOTE",
                                     "--watch",  "LEVEL_LEFT",
                                     "--watch",  "BALANCE",
                                     "--watch",  "DRONE_ON",
                                     "--watch",  "PRESET_LIST",
                                     "--watch",  "PRESET_NAME" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // The trailing newline is trimmed first; otherwise the last element could be an empty string
    // and not the speed line.
    auto lines = juce::StringArray::fromLines (run.output.trimEnd());
    // Six start lines and the speed line are the least that can be there, so the indexing below
    // stays in range.
    ASSERT_GT (lines.size(), 6);
    EXPECT_TRUE (lines[lines.size() - 1].endsWith ("x real time")) << "the speed line comes last";
    lines.remove (lines.size() - 1);

    // The start lines, in the order asked: what the preset and the settings left.
    const juce::StringArray starts { "start CURRENT_NOTE -1",
                                     "start LEVEL_LEFT 0",
                                     "start BALANCE 0.25",
                                     "start DRONE_ON 0",
                                     "start PRESET_LIST " + juce::String (code),
                                     "start PRESET_NAME " + preset };
    for (int i = 0; i < starts.size(); ++i)
        EXPECT_EQ (lines[i], starts[i]);

    // Then one line per block and change: the frame, the name, the new value.
    std::map<juce::String, std::vector<std::pair<int, juce::String>>> changes;
    int previousFrame = 0;
    for (int i = starts.size(); i < lines.size(); ++i)
    {
        // Splitting at spaces works because the one watched value that contains spaces,
        // PRESET_NAME, is expected not to change. If it did, the field count would fail here.
        const auto fields = juce::StringArray::fromTokens (lines[i], " ", "");
        ASSERT_EQ (fields.size(), 3) << lines[i];
        const int frame = fields[0].getIntValue();
        EXPECT_EQ (frame % block, 0) << lines[i];
        // Equal frames are allowed, since several watched parameters can change within one block.
        EXPECT_GE (frame, previousFrame) << lines[i];
        previousFrame = frame;
        changes[fields[1]].emplace_back (frame, fields[2]);
    }

    // Uses count, which, unlike indexing, adds no entry to the map.
    for (const char* constant : { "BALANCE", "DRONE_ON", "PRESET_LIST", "PRESET_NAME" })
        EXPECT_EQ (changes.count (constant), 0u) << constant;

    // The chanter's notes, each from the block it starts in.
    const auto& notes = changes["CURRENT_NOTE"];
    // Further changes may follow the tune; only the first four are compared, one for each note.
    ASSERT_GE (notes.size(), tune.size());
    for (size_t i = 0; i < tune.size(); ++i)
    {
        EXPECT_EQ (notes[i].second, juce::String (tune[i]));
        // Gives frames 14400, 33600, 52800 and 72000. The printed frame may lie up to one block,
        // 480 frames, to either side.
        const double start = (firstNoteSeconds + (double) i * noteSeconds) * rate;
        EXPECT_LE (std::abs (notes[i].first - start), block) << "note " << i;
    }

    // The meter rises with the chanter, each line a new value.
    const auto& levels = changes["LEVEL_LEFT"];
    ASSERT_FALSE (levels.empty());
    // Begins at the value of the start line, so the first change must already differ from it.
    juce::String last = "0";
    for (const auto& [frame, level] : levels)
    {
        EXPECT_NE (level, last) << "frame " << frame;
        last = level;
    }
    EXPECT_GT (levels.front().second.getIntValue(), 0);
}
