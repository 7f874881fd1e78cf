/*
 * These tests play notes over a small generated sound file and compare the rendered frames with
 * values worked out from the decoded sample. The fixture writes the file and an instrument around
 * it, loads the instrument through a catalogue, and ties a note to its sample. A note keeps its
 * play position between renders, so a test first renders up to the interesting frame and then
 * checks a short block across it. The later tests turn to the note's XML: what is read, what is
 * written back, and how extreme values are brought into range.
 */
#include "engine/SampleNote.h"

#include "app/DirectoryManagerGroup.h"
#include "engine/InstrumentData.h"
#include "support/TestSupport.h"
#include "support/WavFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Every frame distinct, so a wrong index shows.
float distinctValue (int, int frame)
{
    // Over the 2000 frames written here the modulo does not wrap, so values climb from 0.01 to
    // about 0.343. The offset keeps frame 0 from being zero, so it can be told from silence.
    return (float) ((frame % 3000) / 6000.0 + 0.01);
}

class SampleNoteTest : public ::testing::Test
{
protected:
    // The body runs after the members are built, so the folder already exists. The file is longer
    // than the loop end of 1000 used below, so playing past that point would yield real, wrong
    // frames rather than silence.
    SampleNoteTest() { kel::test::writeSoundFile (folder.get().getChildFile ("n.wav"), 2000, 1, 44100, distinctValue); }

    // A note on a sample with the given loop fields; attributes for the NOTE element.
    std::unique_ptr<SampleNote> makeNote (const juce::String& loopFields, const juce::String& noteAttributes = {},
                                          const juce::String& sampleGain = "0.5")
    {
        // Each call overwrites the same instrument file and replaces the instrument member. s()
        // reads that member, so expected values must be taken from it before makeNote is called
        // again.
        folder.get().getChildFile ("i.CHT").replaceWithText (
            "<KEL_INSTRUMENT NAME=\"I\"><SAMPLE><NAME>s</NAME><FILE>n.wav</FILE><FREQ>441</FREQ><GAIN>" + sampleGain
            + "</GAIN>" + loopFields + "</SAMPLE></KEL_INSTRUMENT>");
        instrument = std::make_unique<InstrumentData> (
            "i.CHT", catalogue.getCorrespondingManager (folder.get().getFullPathName()));

        // The element is freed when this function returns, so the note has to take what it needs
        // from it in its constructor.
        auto element = juce::parseXML ("<NOTE INSTRUMENT=\"I\" SAMPLE=\"s\" " + noteAttributes + "/>");
        auto note = std::make_unique<SampleNote> (element.get(), 0);
        // The XML gives only the names of the instrument and sample; this call supplies the audio.
        // A note that skips it renders silence, as the defaults note further down shows.
        note->setSampleData (instrument->getSample (0), 0, 0, "I");
        return note;
    }

    // These are the decoded frames before the sample's own GAIN, so expectations must multiply it
    // in themselves. The usual pairing is sample gain 0.5 with note gain 2, which cancels to 1 and
    // lets output be compared with the frames directly.
    const float* s() const { return instrument->getSample (0)->getAudio().getReadPointer (0); }

    // Renders count frames of the note into a fresh two-channel buffer at s0.
    static juce::AudioBuffer<float> render (SampleNote& note, int count, int s0 = 0, float fill = 0.0f)
    {
        // The buffer holds s0 extra frames in front, so a render that ignored the start offset
        // would put its frames in the wrong place. A non-zero fill lets a test tell frames written
        // as silence from frames left untouched.
        juce::AudioBuffer<float> out (2, s0 + count);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (out.getWritePointer (c), fill, out.getNumSamples());
        note.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, s0, count));
        return out;
    }

    // The flag is static and outlives the note that used it. Resetting it here, rather than at the
    // end of a test body, also covers a body that returns early on a failed ASSERT.
    void TearDown() override { SampleNote::monoOutputActive = false; }

    // Order matters: the catalogue takes its path from the folder, and reverse destruction
    // releases the instrument before the catalogue and the folder.
    kel::test::TempDataFolder folder;
    DirectoryManagerGroup catalogue { folder.get().getFullPathName() };
    std::unique_ptr<InstrumentData> instrument;
};
} // namespace

TEST_F (SampleNoteTest, CrossfadesIntoTheLoopStartAtTheSeam)
{
    auto note = makeNote ("<START>200</START><END>1000</END><CROSS>100</CROSS>", "GAIN=\"2\"");
    // Passing false starts at the loop start, 200, so 790 frames bring the note to 990, ten short
    // of the loop end.
    note->startPlaying (false);
    EXPECT_EQ (note->getPosition(), 200);
    render (*note, 790);
    ASSERT_EQ (note->getPosition(), 990);

    const auto out = render (*note, 20, 3);
    for (int k = 0; k < 20; ++k)
    {
        // The fade covers the 100 frames before the end, 900 to 999. At j = 990 the weight is 0.9,
        // so the output is 0.1 of frame 990 plus 0.9 of frame 290.
        const int j = 990 + k;
        const float expected = k < 10 ? (1.0f - (j - 900) / 100.0f) * s()[j] + ((j - 900) / 100.0f) * s()[200 + j - 900]
                                      : s()[200 + k - 10];
        EXPECT_NEAR (out.getSample (0, 3 + k), expected, 1e-5f) << "frame " << j; // gain 0.5 x 2
    }
    // Twenty frames from 990 would reach 1010; taking off the loop length of 800 gives 210.
    EXPECT_EQ (note->getPosition(), 210);
}

TEST_F (SampleNoteTest, WithoutCrossfadeTheSeamIsAPlainJumpAndAOneShotStops)
{
    struct Case
    {
        const char* what;
        const char* attributes;
        bool playingAfter;
    };
    // A note without a LOOP attribute loops, so the first case needs none.
    const Case cases[] = { { "looping", "", true }, { "one shot", "LOOP=\"0\"", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto note = makeNote ("<START>200</START><END>1000</END>", juce::String (c.attributes) + " GAIN=\"2\"");
        // Passing true starts at frame 0 and plays the part before the loop start once. The 990
        // frames then stop ten short of the end, so the next block holds both sides of the seam.
        note->startPlaying (true);
        EXPECT_EQ (note->getPosition(), 0);
        render (*note, 990);

        const auto out = render (*note, 20);
        for (int k = 0; k < 20; ++k)
        {
            // The first ten frames are 990 to 999 in both cases. After them the looping note goes
            // on from frame 200, while the one shot fills the rest of the block with zeros and
            // reports that it has stopped.
            const float expected = k < 10 ? s()[990 + k] : (c.playingAfter ? s()[200 + k - 10] : 0.0f);
            EXPECT_FLOAT_EQ (out.getSample (0, k), expected) << k;
        }
        EXPECT_EQ (note->isPlaying(), c.playingAfter);
    }
}

TEST_F (SampleNoteTest, AppliesGainSideAndPan)
{
    struct Case
    {
        float noteGain, side, sideAmount, pan;
        float left, right; // what the sample is multiplied by, its own GAIN 0.5 included
    };
    // Gain starts as 0.5 times the note gain. Side then scales both channels by 1 + side x amount,
    // so -1 with 0.5 gives 0.5. Pan leaves the near channel alone and lowers the far one by 0.3
    // times its size: -0.5 gives 0.85 on the right, and -1 gives 0.7.
    const Case cases[] = {
        { 2.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f },  { 2.0f, -1.0f, 0.5f, 0.0f, 0.5f, 0.5f },
        { 2.0f, 1.0f, 0.5f, 0.0f, 1.5f, 1.5f },  { 2.0f, 0.0f, 0.0f, -0.5f, 1.0f, 0.85f },
        { 2.0f, 0.0f, 0.0f, 0.5f, 0.85f, 1.0f }, { 2.0f, 0.0f, 0.0f, -1.0f, 1.0f, 0.7f },
        { 1.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f },  { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.noteGain) + " " + juce::String (c.side) + " " + juce::String (c.pan));
        auto note = makeNote ("<START>200</START><END>1000</END>");
        note->setGain (c.noteGain);
        note->setSide (c.side);
        note->setSideAmount (c.sideAmount);
        note->setPan (c.pan);
        note->startPlaying (true);
        const auto out = render (*note, 64);
        for (int k = 0; k < 64; k += 9)
        {
            EXPECT_NEAR (out.getSample (0, k), s()[k] * c.left, 1e-6f);
            EXPECT_NEAR (out.getSample (1, k), s()[k] * c.right, 1e-6f);
        }
    }

    // In mono output only channel 0 is written.
    SampleNote::monoOutputActive = true;
    // Full right pan would bring channel 0 down to 0.7 in stereo. The full value expected here
    // shows that pan is not applied in mono, and the 0.25 fill shows that channel 1 is left as it
    // was.
    auto note = makeNote ("<START>200</START><END>1000</END>", "GAIN=\"2\" PAN=\"1\"");
    note->startPlaying (true);
    const auto out = render (*note, 16, 0, 0.25f);
    EXPECT_FLOAT_EQ (out.getSample (0, 5), s()[5]);
    EXPECT_FLOAT_EQ (out.getSample (1, 5), 0.25f);
}

TEST_F (SampleNoteTest, ReadsAndWritesItsElementAndIsSilentWithoutASample)
{
    auto element = juce::parseXML ("<NOTE NAME=\"Low A\" INSTRUMENT=\"I\" SAMPLE=\"s\" PITCH=\"1.5\" TMPPITCH=\"0.5\" "
                                   "GAIN=\"0.25\" PAN=\"-0.5\" TRANSPOSITION=\"2\" ACTIVEATSTART=\"1\" LOOP=\"0\"/>");
    SampleNote note (element.get(), 3);
    EXPECT_EQ (note.getToneTransposition(), 2);
    EXPECT_TRUE (note.isActiveAtStart());
    EXPECT_FALSE (note.isLooping());

    juce::XmlElement parent ("VOICE");
    note.saveConfig (&parent);
    auto* written = parent.getChildElement (0);
    ASSERT_NE (written, nullptr);
    juce::StringArray names;
    for (int i = 0; i < written->getNumAttributes(); ++i)
        names.add (written->getAttributeName (i) + "=" + written->getAttributeValue (i));
    // Comparing the whole list fixes the order, the number format and the absence of extra
    // attributes. LOOP is read above but is not part of what is written.
    EXPECT_EQ (names, (juce::StringArray { "NAME=Low A", "INSTRUMENT=I", "SAMPLE=s", "PITCH=1.5", "TMPPITCH=0.5",
                                           "GAIN=0.25", "PAN=-0.5", "TRANSPOSITION=2", "ACTIVEATSTART=1" }));

    SampleNote defaults (nullptr, 0);
    EXPECT_EQ (defaults.getInstrumentName(), "unknown");
    defaults.startPlaying (true);
    // The 0.5 fill must be gone from both channels: a note without a sample has to clear its
    // block, or old buffer contents would be heard.
    const auto out = render (defaults, 8, 0, 0.5f);
    EXPECT_EQ (out.getMagnitude (0, 8), 0.0f);
}

TEST_F (SampleNoteTest, ValuesFromAPresetStayWithinWhatTheAudioCanCarry)
{
    struct Case
    {
        const char* attributes;
        float pitch, temperedPitch, gain, pan;
        int steps;
    };
    // Finite values are clamped: pitch to 1/16 to 16, gain to 0 to 16, pan to -1 to 1, steps to
    // -48 to 48. Zero or negative pitches, and values that are not finite, become the default
    // instead. 4294967298 is 2^32 + 2, so cutting it to 32 bits would give 2; the expected 48
    // shows it is clamped first.
    const Case cases[] = {
        { "PITCH=\"1.01\" TMPPITCH=\"0.99\" GAIN=\"0.5\" PAN=\"0.25\" TRANSPOSITION=\"-2\"", 1.01f, 0.99f, 0.5f, 0.25f,
          -2 },
        { "PITCH=\"1e300\" TMPPITCH=\"-3\" GAIN=\"1e30\" PAN=\"-7\" TRANSPOSITION=\"4294967298\"", 16.0f, 1.0f, 16.0f,
          -1.0f, 48 },
        { "PITCH=\"0\" TMPPITCH=\"1e-30\" GAIN=\"-1\" PAN=\"1e300\" TRANSPOSITION=\"-99999999999\"", 1.0f, 1.0f / 16.0f,
          0.0f, 1.0f, -48 },
        { "PITCH=\"nan\" GAIN=\"inf\"", 1.0f, 1.0f, 1.0f, 0.0f, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        auto element = juce::parseXML (juce::String ("<NOTE ") + c.attributes + "/>");
        ASSERT_NE (element, nullptr);
        SampleNote note (element.get(), 0);
        EXPECT_FLOAT_EQ (note.getPitch(), c.pitch);
        EXPECT_FLOAT_EQ (note.getTemperedPitch(), c.temperedPitch);
        EXPECT_FLOAT_EQ (note.getGain(), c.gain);
        EXPECT_FLOAT_EQ (note.getPan(), c.pan);
        EXPECT_EQ (note.getToneTransposition(), c.steps);
    }
}

TEST_F (SampleNoteTest, AHugeSampleGainStaysFiniteAndBounded)
{
    // 1e30 played full-scale clipped noise; 1e300 became an infinite float that silenced the engine.
    for (const auto* gain : { "1e30", "1e300", "1e999" })
    {
        SCOPED_TRACE (gain);
        auto note = makeNote ("<START>200</START><END>1000</END>", "GAIN=\"1\"", gain);
        note->startPlaying (true);
        // From frame 0, 1500 frames pass the loop end at 1000, so the bound is checked after the
        // jump as well.
        const auto out = render (*note, 1500);
        const float bound = (float) SampleData::maxGain * 0.51f; // the loudest frame of the sample is 0.51
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < out.getNumSamples(); ++k)
            {
                ASSERT_TRUE (std::isfinite (out.getSample (c, k))) << c << " " << k;
                ASSERT_LE (std::abs (out.getSample (c, k)), bound) << c << " " << k;
            }
        // Silence would pass both checks above, so this makes sure the note really sounded.
        EXPECT_GT (out.getMagnitude (0, 0, out.getNumSamples()), 0.0f);
    }
}
