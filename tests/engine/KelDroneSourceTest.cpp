/*
 * Checks a drone voice from outside: by the state of its notes, by what its parameters show, and
 * by the level and pitch of the audio it renders. The fixture writes short sine files and two
 * instrument files into a temporary folder. A test then adds instruments, prepares the source,
 * loads a VOICE element and, where it listens, starts playing and renders blocks. Changes enter
 * through parameters looked up by name in a registry shared with the source. Parameter names count
 * drones from 1 while getNote counts from 0, so DRONE_ON_2 belongs to note 1.
 */
#include "engine/KelDroneSource.h"

#include "app/DirectoryManagerGroup.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "support/FactoryLibrary.h"
#include "support/PitchMeasure.h"
#include "support/TestSupport.h"
#include "support/WavFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Differs from the 44.1 kHz of the fixture files, so playback that ignored the file rate would be
// about 147 cents sharp, far outside the tolerance of expectPitch.
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Fixture tones at 44.1 kHz: silent up to the loop start, then a sine whose
// loop holds whole periods (periods of 400, 200 and 300 frames).
constexpr int toneFrames = 48000;
// 0.2 s of silence, much longer than one block (about 11 ms), so a drone that began at the start
// of its file could not be heard in its first block.
constexpr int loopStart = 8820;
// 1200 is the least common multiple of the three periods, so the 36000 frames hold 90, 180 and 120
// whole periods. A new tone needs a period that divides 36000 to loop without a jump.
constexpr int loopEnd = loopStart + 30 * 1200;

struct Tone
{
    const char* file;
    int period;
    double hz() const { return 44100.0 / period; }
};
// The order matters: instrument samples pick their tone by index modulo 3, and the expected
// frequencies in the tests refer to these positions.
const Tone tones[] = { { "low.wav", 400 }, { "high.wav", 200 }, { "mid.wav", 300 } };

struct Stereo
{
    std::vector<float> left, right;
};

// Level of the samples from index from onwards. Gives 0 when nothing is left to measure, which
// avoids a division by zero.
double rms (const std::vector<float>& x, size_t from = 0)
{
    double sum = 0;
    for (size_t i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return x.size() > from ? std::sqrt (sum / (double) (x.size() - from)) : 0.0;
}

// Malformed text is reported as a failure that does not end the test. The caller owns the result;
// where it is passed on with get(), it lives only until the end of that statement.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    auto element = juce::parseXML (text);
    EXPECT_NE (element, nullptr) << text;
    return element;
}

juce::String droneParameter (const char* kind, int drone)
{
    return "DRONE_" + juce::String (kind) + "_" + juce::String (drone);
}

class KelDroneSourceTest : public ::testing::Test
{
protected:
    KelDroneSourceTest()
    {
        for (const auto& t : tones)
            kel::test::writeSoundFile (root().getChildFile (t.file), toneFrames, 1, 44100, [&t] (int, int i) {
                // The sine starts at phase zero at the loop start, so there is no step out of the
                // silence. Its amplitude of 0.5 gives an RMS of about 0.354 at unity gain.
                return i < loopStart
                           ? 0.0f
                           : 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * (i - loopStart) / t.period);
            });

        // Two drone instruments; sample j of each plays tone j % 3.
        writeInstrument ("a.DRO", "Drones A", "a", { 45, 57, 50, 46, 58 });
        // All eleven note numbers of the two instruments differ, so a note number alone tells
        // which sample a drone has taken.
        writeInstrument ("b.DRO", "Drones B", "b", { 40, 52, 47, 41, 53, 48 });
    }

    juce::File root() const { return folder.get(); }

    // The lookup is by full path, so it relies on the catalogue having been built over this same
    // folder.
    DirectoryManager* entry() { return catalogue.getCorrespondingManager (root().getFullPathName()); }

    // Samples are named by prefix and index, so a4 is the fifth sample of the first instrument and
    // plays tone 4 % 3 = 1, the 220.5 Hz one. The note number does not influence the tone.
    void writeInstrument (const juce::String& file, const juce::String& name, const juce::String& prefix,
                          const std::vector<int>& notes)
    {
        juce::String xml = "<KEL_INSTRUMENT NAME=\"" + name + "\" Bb3=\"70\">";
        for (size_t j = 0; j < notes.size(); ++j)
        {
            const auto& t = tones[j % 3];
            xml << "<SAMPLE><NAME>" << prefix << (int) j << "</NAME><FILE>" << t.file << "</FILE><FREQ>"
                << juce::String (t.hz(), 6) << "</FREQ><NOTE>" << notes[j] << "</NOTE><START>" << loopStart
                << "</START><END>" << loopEnd << "</END><CROSS>0</CROSS></SAMPLE>";
        }
        xml << "</KEL_INSTRUMENT>";
        root().getChildFile (file).replaceWithText (xml);
    }

    // The order fixes the instrument indices that the tests use: Drones A is 0 and Drones B is 1.
    // A failed ASSERT here leaves only this helper, not the calling test.
    void addFixtureInstruments()
    {
        ASSERT_TRUE (drones.addInstrumentData ("a.DRO", entry()));
        ASSERT_TRUE (drones.addInstrumentData ("b.DRO", entry()));
    }

    // A drone VOICE over samples a0, a1, a2 (tones of 110.25, 220.5 and 147 Hz) of "Drones A".
    static std::unique_ptr<juce::XmlElement> fixtureVoice (int notes, const std::vector<bool>& on)
    {
        // Needs at least as many entries in on as there are notes. Gain and pan are left out, so
        // the voice gets whatever the source takes for missing attributes.
        juce::String xml = "<VOICE ISCHANTER=\"0\" MONO=\"0\">";
        for (int i = 0; i < notes; ++i)
            xml << "<NOTE NAME=\"d" << i << "\" INSTRUMENT=\"Drones A\" SAMPLE=\"a" << i << "\" ACTIVEATSTART=\""
                << (on[(size_t) i] ? "1" : "0") << "\"/>";
        return parse (xml + "</VOICE>");
    }

    template <typename Kind> Kind& param (const juce::String& name)
    {
        auto* p = dynamic_cast<Kind*> (registry.findParameter (name));
        EXPECT_NE (p, nullptr) << name;
        return *p;
    }

    KelBoolParameter& presetModified() { return param<KelBoolParameter> ("PRESET_MODIFIED"); }

    // Rounds up to whole blocks: 24000 frames become 47 blocks, or 24064 frames. The same buffer
    // goes in each time without being cleared, so the checks for exact silence also need the
    // source to overwrite its contents.
    Stereo render (int frames)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        Stereo out;
        for (int done = 0; done < frames; done += blockSize)
        {
            drones.prepareAudioBuffer (buffer, 0, blockSize, 0);
            out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
            out.right.insert (out.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
        }
        return out;
    }

    // Restarts the voice from the loop starts and renders half a second.
    Stereo restartAndRender()
    {
        // Stopping first gives each call the same starting point. As the length is the same too,
        // the levels of two calls can be compared as a plain ratio.
        drones.stopPlaying();
        drones.startPlaying (false);
        return render ((int) (0.5 * rate));
    }

    // Leaves out the first 2400 frames, so the input has to be clearly longer than that. The limit
    // of 3 cents is about 0.38 Hz at 220.5 Hz. The ASSERT ends the check when no pitch was found,
    // as an interval from zero has no meaning.
    static void expectPitch (const std::vector<float>& x, double expected)
    {
        const int skip = (int) (0.05 * rate);
        const double f = kel::test::measureFrequency (x.data() + skip, (int) x.size() - skip, rate, expected);
        ASSERT_GT (f, 0.0) << "no pitch near " << expected << " Hz";
        EXPECT_LT (std::abs (kel::test::cents (f, expected)), 3.0) << "measured " << f << " Hz, expected " << expected;
    }

    // Members are built in this order and destroyed in reverse. The catalogue needs the folder's
    // path, and the drones need the registry, which has to outlive them. The constructor body runs
    // last, so the fixture files appear after the catalogue has been built.
    kel::test::TempDataFolder folder;
    kel::test::ScopedServices services;
    kel::test::RecordingWarningPresenter warnings;
    DirectoryManagerGroup catalogue { folder.get().getFullPathName() };
    KelParameterManager registry { false };
    KelDroneSource drones { registry };
};
} // namespace

// The expected values come from the factory preset and its samples, not from literals, so the test
// follows that data. Each drone is then heard alone, first at its preset level and then at other
// gains.
TEST_F (KelDroneSourceTest, FactoryDronesSoundAtTheirNotesWithTheirGainsAndPans)
{
    const kel::test::FactoryLibrary factory (root());
    factory.addInstruments (drones, false);
    ASSERT_EQ (drones.getNumInstruments(), 1);
    const auto* instrument = drones.getInstrument (0);
    ASSERT_EQ (instrument->getName(), "Great Highland Bagpipe Drones");

    const auto* voice = kel::test::FactoryLibrary::findVoice (factory.findPreset ("presetpardefaut2016"), false);
    ASSERT_NE (voice, nullptr);
    // The loops below and the parameter names assume exactly three drones.
    ASSERT_EQ (voice->getNumChildElements(), 3);

    drones.prepareToPlay (blockSize, rate);
    ASSERT_TRUE (drones.loadConfig (voice));
    drones.startPlaying (true);

    struct Drone
    {
        double hz, gain, pan;
    };
    std::vector<Drone> expected;
    for (int d = 1; d <= 3; ++d)
    {
        SCOPED_TRACE ("drone " + juce::String (d));
        const auto* element = voice->getChildElement (d - 1);
        const int j = instrument->getSampleDataByName (element->getStringAttribute ("SAMPLE"));
        // Stops on an unknown sample name before the index is used.
        ASSERT_GE (j, 0);
        const auto* sample = instrument->getSample (j);
        expected.push_back ({ sample->getFrequency() * sample->getPitch(), element->getDoubleAttribute ("GAIN"),
                              element->getDoubleAttribute ("PAN") });

        // The parameters show the drone as the preset has it.
        EXPECT_NEAR (param<KelDoubleParameter> (droneParameter ("GAIN", d)).getValue(), expected.back().gain, 1e-6);
        EXPECT_NEAR (param<KelDoubleParameter> (droneParameter ("PAN", d)).getValue(), expected.back().pan, 1e-6);
        EXPECT_EQ (param<KelNoteParameter> (droneParameter ("NOTE", d)).getValue(), sample->getNote());
        // Item ids are 100 * (instrument + 1) + 1 + sample, so the samples of instrument 0 start
        // at 101 and those of instrument 1 at 201.
        EXPECT_EQ (param<KelStringEnumParameter> (droneParameter ("SAMPLE", d)).getSelectedId(), 101 + j);
        EXPECT_TRUE (param<KelBoolParameter> (droneParameter ("ON", d)).getValue());
    }

    for (int d = 1; d <= 3; ++d)
    {
        SCOPED_TRACE ("drone " + juce::String (d));
        const double expectedHz = expected[(size_t) d - 1].hz, presetGain = expected[(size_t) d - 1].gain,
                     presetPan = expected[(size_t) d - 1].pan;
        auto& gain = param<KelDoubleParameter> (droneParameter ("GAIN", d));

        // This drone alone.
        for (int other = 1; other <= 3; ++other)
            param<KelBoolParameter> (droneParameter ("ON", other)).setValue (other == d, false);
        const auto alone = restartAndRender();
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ (drones.getNote (n)->isPlaying(), n == d - 1) << "note " << n;
        // The left channel is enough for the pitch whatever the pan, because even the far side
        // keeps at least 0.7 of the level.
        expectPitch (alone.left, expectedHz);

        // Pan law: the far side keeps 1 - 0.3 |p|.
        const double left = rms (alone.left), right = rms (alone.right);
        // The ratios below divide by these levels, so silence has to fail here first. It also
        // rules out a preset gain of zero, which is a divisor further down.
        ASSERT_GT (left, 0.01);
        // A negative pan makes the right side the far one: at -0.5 the right channel has 0.85 of
        // the left.
        if (presetPan < 0)
            EXPECT_NEAR (right / left, 1.0 + 0.3 * presetPan, 1e-3);
        else
            EXPECT_NEAR (left / right, 1.0 - 0.3 * presetPan, 1e-3);

        // Level follows the gain.
        for (const double newGain : { 0.5, 0.25, 0.0 })
        {
            SCOPED_TRACE ("gain " + juce::String (newGain));
            gain.setValue (newGain, false);
            const auto scaled = restartAndRender();
            // The level is expected to be linear in the gain. With a preset gain of 0.8, a new
            // gain of 0.5 would give 0.625 of the first level. The tolerance is relative to that
            // first level, so it still works for gain 0.
            EXPECT_NEAR (rms (scaled.left), left * newGain / presetGain, left * 1e-3);
            EXPECT_NEAR (rms (scaled.right), right * newGain / presetGain, right * 1e-3);
        }
        // The last gain tried was 0. Without this, drone 1 would be silent in the pan checks that
        // follow.
        gain.setValue (presetGain, false);
    }

    // The pan law across the whole range, on the bass drone.
    for (int other = 1; other <= 3; ++other)
        param<KelBoolParameter> (droneParameter ("ON", other)).setValue (other == 1, false);
    for (const double p : { -1.0, -0.5, 0.0, 0.5, 1.0 })
    {
        SCOPED_TRACE ("pan " + juce::String (p));
        param<KelDoubleParameter> ("DRONE_PAN_1").setValue (p, false);
        EXPECT_FLOAT_EQ (drones.getNote (0)->getPan(), (float) p);
        const auto out = restartAndRender();
        const double left = rms (out.left), right = rms (out.right);
        ASSERT_GT (left, 0.01);
        if (p < 0)
            EXPECT_NEAR (right / left, 1.0 + 0.3 * p, 1e-3);
        else
            EXPECT_NEAR (left / right, 1.0 - 0.3 * p, 1e-3);
    }
    EXPECT_TRUE (warnings.warnings.empty());
}

// First the three lists are compared item by item, then items are picked. Each pick has to move
// its own drone to another sample and leave the other two as they were.
TEST_F (KelDroneSourceTest, SampleListsNameEveryDroneSampleAndAnItemIdPicksItsSample)
{
    addFixtureInstruments();
    drones.prepareToPlay (blockSize, rate);
    ASSERT_TRUE (drones.loadConfig (fixtureVoice (3, { true, true, true }).get()));

    juce::Array<int> expectedIds;
    juce::StringArray expectedTexts;
    // 5 and 6 are the numbers of samples written for a.DRO and b.DRO. Items follow the order in
    // which the instruments were added.
    for (int j = 0; j < 5; ++j)
    {
        expectedIds.add (101 + j);
        expectedTexts.add ("Drones A : a" + juce::String (j));
    }
    for (int j = 0; j < 6; ++j)
    {
        expectedIds.add (201 + j);
        expectedTexts.add ("Drones B : b" + juce::String (j));
    }
    for (int d = 1; d <= 3; ++d)
    {
        SCOPED_TRACE ("list " + juce::String (d));
        auto& list = param<KelStringEnumParameter> (droneParameter ("SAMPLE", d));
        ASSERT_EQ (list.getNumItems(), expectedIds.size());
        for (int i = 0; i < list.getNumItems(); ++i)
        {
            EXPECT_EQ (list.getItemId (i), expectedIds[i]);
            EXPECT_EQ (list.getItemKey (i), expectedTexts[i]);
        }
        // Drone d was loaded with sample a(d - 1), whose id is 101 + (d - 1).
        EXPECT_EQ (list.getSelectedId(), 100 + d);
    }

    // The drone takes the sample as it is: its number and frequency follow the sample.
    struct Case
    {
        int drone, id, instrument, sample, note;
        double hz;
    };
    // Item 205 is sample 4 of instrument 1: note 53 in b.DRO, and tone 4 % 3 = 1. The picks add
    // up, since nothing is reloaded between cases.
    const Case cases[] = {
        { 3, 205, 1, 4, 53, tones[1].hz() },
        { 1, 103, 0, 2, 50, tones[2].hz() },
        { 2, 201, 1, 0, 40, tones[0].hz() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("item " + juce::String (c.id) + " of drone " + juce::String (c.drone));
        const int n = c.drone - 1;
        // Packs instrument and sample into one number for comparison. This is unambiguous while an
        // instrument has fewer than 100 samples.
        std::vector<int> othersBefore;
        for (int m = 0; m < 3; ++m)
            othersBefore.push_back (drones.getNote (m)->getSampleIndex()
                                    + 100 * drones.getNote (m)->getInstrumentIndex());

        presetModified().setValue (false, true);
        param<KelStringEnumParameter> (droneParameter ("SAMPLE", c.drone)).setSelectedId (c.id, false);
        EXPECT_TRUE (presetModified().getValue());

        EXPECT_EQ (drones.getNote (n)->getInstrumentIndex(), c.instrument);
        EXPECT_EQ (drones.getNote (n)->getSampleIndex(), c.sample);
        EXPECT_EQ (drones.getNoteMidiNote (n), c.note);
        // The frequency comes from the sample, not from its note number. Note 53 would be about
        // 174.6 Hz in equal temperament, yet 220.5 Hz is expected.
        EXPECT_NEAR (drones.getNoteCurrentFrequency (n), c.hz, c.hz * 1e-5);
        EXPECT_EQ (param<KelNoteParameter> (droneParameter ("NOTE", c.drone)).getValue(), c.note);
        auto& tuning = param<KelDoubleParameter> (droneParameter ("TUNING", c.drone));
        // The tuning range is 10 percent either way around the sample's frequency: 198.45 to
        // 242.55 Hz for 220.5 Hz.
        EXPECT_NEAR (tuning.getMinimum(), c.hz * 0.9, 1e-3);
        EXPECT_NEAR (tuning.getMaximum(), c.hz * 1.1, 1e-3);
        for (int m = 0; m < 3; ++m)
            if (m != n)
            {
                EXPECT_EQ (drones.getNote (m)->getSampleIndex() + 100 * drones.getNote (m)->getInstrumentIndex(),
                           othersBefore[(size_t) m])
                    << "drone " << m + 1;
            }
    }
    EXPECT_TRUE (warnings.warnings.empty());
}

// Detune counts in semitones. It has to shift the shown note, the tuning value and both ends of
// the tuning range together, and the rendered pitch as well.
TEST_F (KelDroneSourceTest, DetuneMovesTheNoteAndTheTuningRangeAndEveryReactionRaisesPresetModified)
{
    addFixtureInstruments();
    drones.prepareToPlay (blockSize, rate);
    ASSERT_TRUE (drones.loadConfig (fixtureVoice (3, { true, false, false }).get()));

    auto& detune = param<KelDoubleParameter> ("DRONE_DETUNE_1");
    auto& note = param<KelNoteParameter> ("DRONE_NOTE_1");
    auto& tuning = param<KelDoubleParameter> ("DRONE_TUNING_1");
    ASSERT_EQ (detune.getValue(), 0.0);
    ASSERT_EQ (note.getValue(), 45);
    const double minimum = tuning.getMinimum(), maximum = tuning.getMaximum();
    EXPECT_NEAR (minimum, tones[0].hz() * 0.9, 1e-3);

    detune.setValue (2.0, false);
    // Two semitones are a factor of about 1.1225, which takes 110.25 Hz to about 123.75 Hz and
    // note 45 to 47.
    const double factor = std::pow (2.0, 2.0 / 12.0);
    EXPECT_EQ (drones.getNoteTranposition (0), 2);
    EXPECT_EQ (note.getValue(), 47);
    EXPECT_NEAR (tuning.getMinimum(), minimum * factor, 1e-3);
    EXPECT_NEAR (tuning.getMaximum(), maximum * factor, 1e-3);
    EXPECT_NEAR (tuning.getValue(), tones[0].hz() * factor, 0.01);

    drones.startPlaying (false);
    expectPitch (render ((int) (0.5 * rate)).left, tones[0].hz() * factor);

    // Every parameter the drones own reports to them, and every report marks the preset.
    for (int d = 1; d <= 3; ++d)
    {
        for (const char* kind : { "ON", "PAN", "GAIN", "TUNING", "DETUNE", "NOTE", "SAMPLE" })
        {
            const auto name = droneParameter (kind, d);
            SCOPED_TRACE (name);
            auto* p = registry.findParameter (name);
            ASSERT_NE (p, nullptr);
            EXPECT_EQ (p->getParameterOwner(), &drones);
            // Lowered again for each parameter, otherwise the mark left by the previous one would
            // hide a missing reaction.
            presetModified().setValue (false, true);
            // Reports without changing the value, so the report alone has to raise the mark.
            p->notifyOwner();
            EXPECT_TRUE (presetModified().getValue());
        }
    }
    EXPECT_TRUE (warnings.warnings.empty());
}

// Switching a drone while the voice plays has to act at once, with no new startPlaying and no
// reload.
TEST_F (KelDroneSourceTest, DroneSwitchStartsFromTheLoopStartAndStopsAtOnce)
{
    addFixtureInstruments();
    drones.prepareToPlay (blockSize, rate);
    ASSERT_TRUE (drones.loadConfig (fixtureVoice (3, { true, false, false }).get()));

    // Drone 1 plays but is silenced by its gain: what is heard is drone 2 alone.
    param<KelDoubleParameter> ("DRONE_GAIN_1").setValue (0.0, false);
    drones.startPlaying (true);
    const auto before = render (4 * blockSize);
    // Exact zero: a gain of 0 leaves no residue, so later sound can only come from drone 2.
    EXPECT_EQ (rms (before.left), 0.0);

    auto& on = param<KelBoolParameter> ("DRONE_ON_2");
    ASSERT_FALSE (on.getValue());
    on.setValue (true, false);
    EXPECT_TRUE (drones.getNote (1)->isActiveAtStart());
    EXPECT_TRUE (drones.getNote (1)->isPlaying());
    // The loop start in the frames of the rate the sample is held at.
    const auto* sample = drones.getNote (1)->getSampleData();
    // Has to be read before the next render, which would move the position on.
    EXPECT_EQ (drones.getNote (1)->getPosition(), sample->getLoopStart());
    // File frames are scaled to the held rate: at 48 kHz, 8820 would become 9600. One frame of
    // slack allows for rounding.
    EXPECT_NEAR (sample->getLoopStart(), loopStart * sample->getHeldRate() / sample->getFileSampleRate(), 1.0);

    // The attack is silent up to the loop start: sound in the very next block means no attack.
    const auto first = render (blockSize);
    // Passes over the first 64 frames and asks for 0.25, below the 0.354 of the full tone, because
    // the remaining 448 frames are not a whole number of periods.
    EXPECT_GT (rms (first.left, 64), 0.25);
    const auto sounding = render (20 * blockSize);
    expectPitch (sounding.left, tones[1].hz());

    on.setValue (false, false);
    EXPECT_FALSE (drones.getNote (1)->isActiveAtStart());
    EXPECT_FALSE (drones.getNote (1)->isPlaying());
    // A single block is enough to show that nothing fades out or rings on after the switch.
    const auto after = render (blockSize);
    EXPECT_EQ (rms (after.left), 0.0);
    EXPECT_EQ (rms (after.right), 0.0);
    EXPECT_TRUE (warnings.warnings.empty());
}

// A voice with no drone switched on would start silent, so the source falls back to its first
// note. The other two must stay off.
TEST_F (KelDroneSourceTest, StartingWithEveryDroneOffSoundsTheFirst)
{
    addFixtureInstruments();
    drones.prepareToPlay (blockSize, rate);
    ASSERT_TRUE (drones.loadConfig (fixtureVoice (3, { false, false, false }).get()));
    for (int d = 1; d <= 3; ++d)
        EXPECT_FALSE (param<KelBoolParameter> (droneParameter ("ON", d)).getValue());

    drones.startPlaying (false);
    EXPECT_TRUE (drones.getNote (0)->isPlaying());
    EXPECT_FALSE (drones.getNote (1)->isPlaying());
    EXPECT_FALSE (drones.getNote (2)->isPlaying());
    expectPitch (render ((int) (0.5 * rate)).left, tones[0].hz());
}

// The parameters of drones 2 and 3 exist even when the voice has a single note. Changing them must
// neither reach past the end of the notes nor land on the one that exists.
TEST_F (KelDroneSourceTest, AVoiceWithOneDroneIgnoresTheOtherDronesParameters)
{
    addFixtureInstruments();
    drones.prepareToPlay (blockSize, rate);
    ASSERT_TRUE (drones.loadConfig (fixtureVoice (1, { true }).get()));
    ASSERT_EQ (drones.getNumNotes(), 1);

    const auto* only = drones.getNote (0);
    // Compared for exact equality later on, since a value that nothing touches cannot drift.
    const float pan = only->getPan(), gain = only->getGain(), hz = drones.getNoteCurrentFrequency (0);
    const int sample = only->getSampleIndex(), number = drones.getNoteMidiNote (0);

    drones.startPlaying (true);
    for (int d = 2; d <= 3; ++d)
    {
        SCOPED_TRACE ("drone " + juce::String (d));
        // On and then off: if the switch reached the wrong note, the off would stop the only drone
        // and the isPlaying check below would fail.
        param<KelBoolParameter> (droneParameter ("ON", d)).setValue (true, false);
        param<KelBoolParameter> (droneParameter ("ON", d)).setValue (false, false);
        param<KelDoubleParameter> (droneParameter ("PAN", d)).setValue (-0.7, false);
        param<KelDoubleParameter> (droneParameter ("GAIN", d)).setValue (0.3, false);
        auto& tuning = param<KelDoubleParameter> (droneParameter ("TUNING", d));
        tuning.setValue (tuning.getMinimum() + 1.0, false);
        param<KelDoubleParameter> (droneParameter ("DETUNE", d)).setValue (3.0, false);
        param<KelNoteParameter> (droneParameter ("NOTE", d)).setValue (30, false);
        param<KelStringEnumParameter> (droneParameter ("SAMPLE", d)).setSelectedId (203, false);

        // Checked before the pointer is used again, as the voice must not have gained or lost
        // notes.
        ASSERT_EQ (drones.getNumNotes(), 1);
        EXPECT_EQ (only->getPan(), pan);
        EXPECT_EQ (only->getGain(), gain);
        EXPECT_EQ (only->getSampleIndex(), sample);
        EXPECT_EQ (only->getInstrumentIndex(), 0);
        EXPECT_EQ (drones.getNoteMidiNote (0), number);
        EXPECT_EQ (drones.getNoteCurrentFrequency (0), hz);
        EXPECT_TRUE (only->isPlaying());
    }

    // The one drone still answers to its own parameters, refreshes and plays.
    param<KelDoubleParameter> ("DRONE_GAIN_1").setValue (0.5, false);
    EXPECT_FLOAT_EQ (only->getGain(), 0.5f);
    drones.setGlobalTransposition (2);
    EXPECT_EQ (param<KelNoteParameter> ("DRONE_NOTE_1").getValue(), number + 2);
    // A full refresh also has to cope with three sets of parameters for one note. The pitch
    // afterwards shows that the transposition of two semitones survived it.
    drones.updateParameter();
    expectPitch (restartAndRender().left, tones[0].hz() * std::pow (2.0, 2.0 / 12.0));
    EXPECT_TRUE (warnings.warnings.empty());
}

// Covers both ends of what can be added: instruments that are refused, and one with more samples
// than its block of item ids can hold.
TEST_F (KelDroneSourceTest, InstrumentsThatCannotPlayGetNoItemAndBigOnesKeepTheIdsUnique)
{
    addFixtureInstruments();
    // The elements are never closed, so this does not parse as XML.
    root().getChildFile ("broken.DRO").replaceWithText ("<KEL_INSTRUMENT NAME=\"Broken\"><SAMPLE>");
    // Well formed and pointing to an existing sound file, but with a frequency of 0 and neither
    // note nor loop.
    root()
        .getChildFile ("silent.DRO")
        .replaceWithText (
            "<KEL_INSTRUMENT NAME=\"Silent\"><SAMPLE><NAME>s</NAME><FILE>low.wav</FILE><FREQ>0</FREQ></SAMPLE></KEL_INSTRUMENT>");
    // With ids 100 apart, 120 listed samples would run into the next instrument: g100 would get
    // 301 + 100 = 401, the id of After's first sample. After is added behind it to expose such a
    // clash.
    writeInstrument ("big.DRO", "Big", "g", std::vector<int> (120, 50));
    writeInstrument ("after.DRO", "After", "f", { 45 });

    EXPECT_FALSE (drones.addInstrumentData ("broken.DRO", entry()));
    EXPECT_FALSE (drones.addInstrumentData ("missing.DRO", entry()));
    EXPECT_FALSE (drones.addInstrumentData ("silent.DRO", entry()));
    ASSERT_TRUE (drones.addInstrumentData ("big.DRO", entry()));
    ASSERT_TRUE (drones.addInstrumentData ("after.DRO", entry()));
    // Refused instruments take up no index, so Big is 2 and After is 3.
    EXPECT_EQ (drones.getNumInstruments(), 4);

    auto& list = param<KelStringEnumParameter> (droneParameter ("SAMPLE", 1));
    // The list is already filled here, before any voice is loaded, so adding instruments is what
    // builds it.
    ASSERT_EQ (list.getNumItems(), 5 + 6 + KelDroneSource::maxListedSamples + 1);
    juce::Array<int> ids;
    for (int i = 0; i < list.getNumItems(); ++i)
    {
        EXPECT_FALSE (ids.contains (list.getItemId (i))) << list.getItemId (i);
        ids.add (list.getItemId (i));
        EXPECT_FALSE (list.getItemKey (i).startsWith ("Broken") || list.getItemKey (i).startsWith ("Silent"));
    }
    // Listing starts at g0, so ending at g98 means that 99 of the 120 samples are offered.
    EXPECT_EQ (list.getItemKey (list.getNumItems() - 2), "Big : g98");
    EXPECT_EQ (list.getItemKey (list.getNumItems() - 1), "After : f0");

    // The last listed sample of the big instrument is the one its item picks.
    drones.prepareToPlay (blockSize, rate);
    ASSERT_TRUE (drones.loadConfig (fixtureVoice (3, { true, true, true }).get()));
    // Drone 1 was loaded with a0, so this pick has to change both its instrument and its sample.
    list.setSelectedId (KelDroneSource::sampleItemId (2, 98), false);
    EXPECT_EQ (drones.getNote (0)->getInstrumentIndex(), 2);
    EXPECT_EQ (drones.getNote (0)->getSampleIndex(), 98);
}
