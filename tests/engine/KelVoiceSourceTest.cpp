/*
 * Checks how a voice renders note switches, releases, summed notes, resampled pitch, tempering,
 * its XML element and bad input, comparing audio samples with values worked out by hand. The
 * fixture writes small WAV files and an instrument file to a temporary folder, and a voice is then
 * built from a VOICE element that refers to them. A typical test goes from prepareToPlay to
 * startPlaying, then a note request, then rendering in blocks. Because the A and B samples hold
 * constant levels, an output sample shows directly which gain was applied to which note.
 */
#include "engine/KelVoiceSource.h"

#include "app/DirectoryManagerGroup.h"
#include "support/PitchMeasure.h"
#include "support/TestSupport.h"
#include "support/WavFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 44100.0;
// The two levels differ, so a rendered value tells which note sounds and, in a crossfade, in what
// proportion. Both are exact in binary, which lets steady output be compared with EXPECT_FLOAT_EQ.
constexpr float levelA = 0.5f, levelB = 0.25f;

// The engine's chanter switch: 4.6 ms, 41 % crossfade, dip to 0.456.
void useChanterSwitch (KelVoiceSource& voice)
{
    // The units differ: seconds for the total, percent of that total for the crossfade, and a
    // linear gain for the dip.
    voice.setTotalSwitchTime (0.0046f);
    voice.setCrossfadeShare (41.0f);
    voice.setDipLevel (0.456f);
}

class KelVoiceSourceTest : public ::testing::Test
{
protected:
    // Members are initialised before this body runs, so the folder already exists, and the
    // catalogue is built before these files are written. They must be in place before makeVoice
    // asks the catalogue for a manager.
    KelVoiceSourceTest()
    {
        const auto& root = folder.get();
        kel::test::writeSoundFile (root.getChildFile ("a.wav"), 20000, 1, rate, [] (int, int) { return levelA; });
        kel::test::writeSoundFile (root.getChildFile ("b.wav"), 20000, 1, rate, [] (int, int) { return levelB; });
        // 441 Hz is exactly 100 frames a period, so the loop holds whole periods.
        kel::test::writeSoundFile (root.getChildFile ("sine.wav"), 132300, 1, rate, [] (int, int i) {
            return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * i / 100.0);
        });
        // S is given note 77 but the same 441 Hz as A at note 70. Results derived from the note
        // number therefore differ from results derived from the sample's own frequency, which the
        // tempering test depends on.
        root.getChildFile ("v.CHT").replaceWithText (
            "<KEL_INSTRUMENT NAME=\"V\" Bb3=\"70\">"
            "<SAMPLE><NAME>A</NAME><FILE>a.wav</FILE><FREQ>441</FREQ><NOTE>70</NOTE><START>1000</START><END>19000</END></SAMPLE>"
            "<SAMPLE><NAME>B</NAME><FILE>b.wav</FILE><FREQ>466</FREQ><NOTE>72</NOTE><START>1000</START><END>19000</END></SAMPLE>"
            "<SAMPLE><NAME>S</NAME><FILE>sine.wav</FILE><FREQ>441</FREQ><NOTE>77</NOTE><START>100</START><END>132200</END></SAMPLE>"
            "</KEL_INSTRUMENT>");
    }

    // The instrument is added before loadConfig because the NOTE elements refer to it by name.
    // Loading is expected to succeed here, so the test of bad voices builds its own. The chanter
    // argument goes to the constructor and is separate from the ISCHANTER attribute in the XML.
    std::unique_ptr<KelVoiceSource> makeVoice (const juce::String& voiceXml, bool chanter = false, int rows = 1)
    {
        auto voice = std::make_unique<KelVoiceSource> (chanter, rows);
        voice->addInstrumentData ("v.CHT", catalogue.getCorrespondingManager (folder.get().getFullPathName()));
        auto element = juce::parseXML (voiceXml);
        EXPECT_TRUE (voice->loadConfig (element.get()));
        return voice;
    }

    // Renders consecutive blocks into one buffer so that envelopes can be checked across block
    // boundaries. The last block is shortened to fit: 512 frames in blocks of 100 give five full
    // blocks and one of 12.
    static juce::AudioBuffer<float> renderBlocks (KelVoiceSource& voice, int blockSize, int total, int row = 0)
    {
        juce::AudioBuffer<float> out (2, total);
        for (int done = 0; done < total; done += blockSize)
            voice.prepareAudioBuffer (out, done, juce::jmin (blockSize, total - done), row);
        return out;
    }

    // A is index 0 and sounds at the start; B is index 1. The ByIndex calls use these positions,
    // while getCurrentNote reports MIDI numbers, 70 and 72.
    static constexpr const char* twoNotes =
        "<VOICE MONO=\"1\"><NOTE INSTRUMENT=\"V\" SAMPLE=\"A\" ACTIVEATSTART=\"1\"/><NOTE INSTRUMENT=\"V\" SAMPLE=\"B\"/></VOICE>";

    // Declaration order matters: the catalogue's initialiser reads the folder's path, so the
    // folder has to be constructed first and destroyed last.
    kel::test::TempDataFolder folder;
    kel::test::RecordingWarningPresenter warnings;
    DirectoryManagerGroup catalogue { folder.get().getFullPathName() };
};
} // namespace

// The phase lengths come from the switch settings, each rounded down. 0.0046 s at 44100 Hz is
// 202.86 frames; 41 % of that is 83.17, giving 83. The remaining 119.69 is halved to 59.84, giving
// 59 for the dip and 59 for the rise. The phases thus start at frames 0, 59 and 142, and the
// switch ends at 201.
TEST_F (KelVoiceSourceTest, AMonoSwitchDipsCrossesAndRisesFrameForFrame)
{
    auto voice = makeVoice (twoNotes);
    useChanterSwitch (*voice);
    voice->prepareToPlay (512, rate);
    voice->startPlaying (false);
    // Plays one block of A first, so the switch starts from a note already sounding at full level.
    renderBlocks (*voice, 512, 512);

    voice->midiNoteOnByIndex (1, 0);
    const auto out = renderBlocks (*voice, 512, 512);

    const float D = 0.456f;
    for (int k = 0; k < 512; ++k)
    {
        float expected;
        // Each ramp starts at its first frame and would reach its target one frame after its last.
        // The gain is 1 at frame 0, about 0.465 at frame 58, and exactly 0.456 at frame 59, where
        // the crossfade takes over.
        if (k < 59)
            expected = levelA * (1.0f + k * (D - 1.0f) / 59.0f);
        else if (k < 142)
        {
            // The share of B runs from 0 at frame 59 to 82/83 at frame 141. At frame 100 it is
            // 41/83, so the expected value is 0.456 * (0.5 * 0.506 + 0.25 * 0.494), about 0.172.
            const float f = (k - 59) / 83.0f;
            expected = D * (levelA * (1.0f - f) + levelB * f);
        }
        else if (k < 201)
            expected = levelB * (D + (k - 142) * (1.0f - D) / 59.0f);
        else
            expected = levelB;

        ASSERT_NEAR (out.getSample (0, k), expected, 1e-5f) << "frame " << k;
        ASSERT_NEAR (out.getSample (1, k), expected, 1e-5f) << "frame " << k;
    }

    EXPECT_FALSE (voice->getNote (0)->isPlaying()); // stopped at the end of the crossfade
    EXPECT_EQ (voice->getCurrentNote (0), 72);
}

TEST_F (KelVoiceSourceTest, ASwitchSpanningBlocksFollowsTheSameEnvelope)
{
    auto whole = makeVoice (twoNotes);
    auto pieces = makeVoice (twoNotes);
    // Both voices get identical calls apart from the prepared block size, so a difference in
    // output can only come from where the blocks are cut.
    for (auto* voice : { whole.get(), pieces.get() })
    {
        useChanterSwitch (*voice);
        voice->prepareToPlay (voice == whole.get() ? 512 : 100, rate);
        voice->startPlaying (false);
        voice->midiNoteOnByIndex (1, 0);
    }

    const auto a = renderBlocks (*whole, 512, 512);
    const auto b = renderBlocks (*pieces, 100, 512);
    // Frame for frame where no block boundary falls inside a phase; where one
    // does, the phase keeps its true length instead of a whole number of
    // frames, which moves its ramp by less than one frame's step.
    const float oneFrameOfRamp = levelA * (1.0f - 0.456f) / 59.0f;
    for (int k = 0; k < 512; ++k)
    {
        const float d = std::abs (a.getSample (0, k) - b.getSample (0, k));
        // The first cut, at frame 100, falls inside the crossfade, so frames before 59 must match
        // closely. The unrounded switch lasts 202.86 frames, so from frame 203 both voices are
        // back at a steady B.
        ASSERT_LE (d, (k < 59 || k > 202) ? 1e-6f : oneFrameOfRamp) << "frame " << k;
    }
    EXPECT_EQ (pieces->getCurrentNote (0), 72);
    EXPECT_FLOAT_EQ (b.getSample (0, 511), levelB);
}

// Walks one voice through a series of starts, requests and stops. The order matters, because each
// step begins from the state the previous one left.
TEST_F (KelVoiceSourceTest, RequestsDuringAndAfterStartFollowTheRules)
{
    auto voice = makeVoice (juce::String (twoNotes).replace ("<VOICE ", "<VOICE ISCHANTER=\"1\" "), true);
    ASSERT_TRUE (voice->isChanter());
    useChanterSwitch (*voice);
    voice->prepareToPlay (512, rate);

    // Right after a chanter starts, the first switch has no old note: the new
    // one fades in from silence.
    voice->startPlaying (true);
    voice->midiNoteOnByIndex (1, 0);
    const auto out = renderBlocks (*voice, 512, 512);
    EXPECT_NEAR (out.getSample (0, 0), 0.0f, 1e-6f);
    // With no old note there is no dip phase, so the 83-frame crossfade begins at frame 0. Frame
    // 82 is its last, at 82/83 of the dipped level, about 0.113.
    EXPECT_NEAR (out.getSample (0, 82), 0.456f * levelB * 82.0f / 83.0f, 1e-4f);
    EXPECT_FLOAT_EQ (out.getSample (0, 511), levelB);

    // A request for the current note is no switch.
    voice->midiNoteOnByIndex (1, 0);
    EXPECT_FLOAT_EQ (renderBlocks (*voice, 512, 512).getSample (0, 0), levelB);

    // A phrase that starts on the start note: the next switch fades that note
    // out like any other instead of cutting it.
    voice->stopPlaying();
    voice->startPlaying (true);
    voice->midiNoteOnByIndex (0, 0);
    // 2048 frames are far more than a switch lasts, so A is steady before the next request.
    renderBlocks (*voice, 512, 2048);
    voice->midiNoteOnByIndex (1, 0);
    const auto fromStartNote = renderBlocks (*voice, 512, 512);
    EXPECT_NEAR (fromStartNote.getSample (0, 0), levelA, 1e-5f);
    // The dip phase is present this time: frame 58 is its last, at about 0.465 of A's level.
    EXPECT_NEAR (fromStartNote.getSample (0, 58), levelA * (1.0f + 58 * (0.456f - 1.0f) / 59.0f), 1e-5f);

    // Stopping forgets a pending switch.
    voice->midiNoteOnByIndex (0, 0);
    voice->stopPlaying();
    voice->startPlaying (false);
    // A nextIndex of -1 means that no switch is waiting in the row.
    EXPECT_EQ (voice->getRow (0).nextIndex, -1);

    // Mono rows ignore note off; an unknown number does nothing.
    voice->midiNoteOff (72, 0);
    // These two calls take MIDI numbers, not indexes. 72 is B, and 99 belongs to no note of the
    // voice.
    voice->midiNoteOn (99, 0);
    EXPECT_EQ (voice->getRow (0).nextIndex, -1);
    // -1 is accepted although no note carries it; it is also what getCurrentNote gives for a row
    // that does not exist.
    EXPECT_TRUE (voice->checkNoteExist (-1));
    EXPECT_FALSE (voice->checkNoteExist (99));
}

TEST_F (KelVoiceSourceTest, AReleaseFadesToSilenceAndANoteTakingOverFadesBack)
{
    for (const bool mono : { true, false })
    {
        SCOPED_TRACE (mono ? "mono" : "poly");
        auto voice = makeVoice (mono ? twoNotes : juce::String (twoNotes).replace ("MONO=\"1\"", "MONO=\"0\""));
        voice->prepareToPlay (256, rate);
        voice->startPlaying (false);
        renderBlocks (*voice, 256, 256);

        // 10 ms at 44.1 kHz: a straight line from full level to silence over
        // 441 frames, across block boundaries.
        const int fade = (int) std::ceil (KelVoiceSource::releaseSeconds * rate);
        voice->beginRelease();
        const auto down = renderBlocks (*voice, 256, 768);
        // 441 is 63 * 7, so the stride lands exactly on the first silent frame. The tolerance is
        // well under one frame's step of 0.5 / 441, about 0.0011, so a ramp shifted by a frame
        // would fail.
        for (int k = 0; k < 768; k += 7)
        {
            const float gain = juce::jmax (0.0f, 1.0f - (float) k / (float) fade);
            ASSERT_NEAR (down.getSample (0, k), levelA * gain, 2e-4f) << "frame " << k;
            ASSERT_NEAR (down.getSample (1, k), levelA * gain, 2e-4f) << "frame " << k;
        }
        EXPECT_TRUE (voice->hasFadedOut());
        EXPECT_TRUE (voice->isPlaying()); // silent until stopped

        // Taken over halfway down: back up at the same slope.
        voice->stopPlaying();
        // Stopping and starting again discards the finished release, so the next one begins from
        // full level.
        voice->startPlaying (false);
        voice->beginRelease();
        // 220 of the 441 frames leave the gain at about 0.501, so the fade is still under way when
        // it is cancelled.
        renderBlocks (*voice, 256, fade / 2);
        EXPECT_FALSE (voice->hasFadedOut());
        voice->cancelRelease();
        const auto up = renderBlocks (*voice, 256, 512);
        EXPECT_NEAR (up.getSample (0, 0), levelA * 0.5f, 2e-3f);
        // 110 frames of recovery add 110/441 to the gain, about 0.75 in total. Full level is
        // reached after some 221 frames, well before the exact check at frame 511.
        EXPECT_NEAR (up.getSample (0, fade / 4), levelA * 0.75f, 2e-3f);
        EXPECT_FLOAT_EQ (up.getSample (0, 511), levelA);
    }
}

TEST_F (KelVoiceSourceTest, APolyRowSumsItsPlayingNotes)
{
    auto voice = makeVoice ("<VOICE MONO=\"0\"><NOTE INSTRUMENT=\"V\" SAMPLE=\"A\" ACTIVEATSTART=\"1\" PAN=\"-1\"/>"
                            "<NOTE INSTRUMENT=\"V\" SAMPLE=\"B\" ACTIVEATSTART=\"1\" GAIN=\"2\"/></VOICE>");
    voice->prepareToPlay (256, rate);
    voice->startPlaying (false);
    auto out = renderBlocks (*voice, 256, 256);
    EXPECT_FLOAT_EQ (out.getSample (0, 100), levelA + 2 * levelB);
    // A pan of -1 leaves the left channel at full level and the right at 0.7, so the sum is 0.35 +
    // 0.5 = 0.85. GAIN is a linear factor: 2 * 0.25.
    EXPECT_FLOAT_EQ (out.getSample (1, 100), 0.7f * levelA + 2 * levelB);

    voice->midiNoteOffByIndex (0, 0);
    out = renderBlocks (*voice, 256, 256);
    EXPECT_FLOAT_EQ (out.getSample (0, 100), 2 * levelB);

    voice->stopPlaying();
    out = renderBlocks (*voice, 256, 256);
    // The buffer is a new one, so the silence has to be written by the stopped voice itself.
    EXPECT_EQ (out.getMagnitude (0, 256), 0.0f);
}

TEST_F (KelVoiceSourceTest, PitchComesFromResamplingAndTemperingFromTheFundamental)
{
    auto voice =
        makeVoice ("<VOICE MONO=\"1\"><NOTE INSTRUMENT=\"V\" SAMPLE=\"S\" PITCH=\"2\" ACTIVEATSTART=\"1\"/></VOICE>");
    voice->prepareToPlay (512, rate);
    voice->startPlaying (false);
    EXPECT_DOUBLE_EQ (voice->getResampler (0)->getResamplingRatio(), 2.0);

    const auto out = renderBlocks (*voice, 512, 44100);
    // The first 1000 frames are skipped so that the start does not affect the measurement. At
    // ratio 2 the whole render uses about 88200 source frames, fewer than the sample's 132200.
    const double f = kel::test::measureFrequency (out.getReadPointer (0, 1000), 40000, rate, 882.0);
    EXPECT_NEAR (f, 882.0, 1.0);

    // A global pitch within a millionth is no change.
    voice->setGlobalPitch (1.0000005);
    EXPECT_DOUBLE_EQ (voice->getResampler (0)->getResamplingRatio(), 2.0);
    // The global pitch multiplies the note's own pitch: 2 * 1.5 = 3.
    voice->setGlobalPitch (1.5);
    EXPECT_DOUBLE_EQ (voice->getResampler (0)->getResamplingRatio(), 3.0);

    // Tempering: every note from the fundamental's untempered frequency.
    auto chanter =
        makeVoice ("<VOICE ISCHANTER=\"1\" FONDAMENTALE=\"1\"><NOTE INSTRUMENT=\"V\" SAMPLE=\"A\"/>"
                   "<NOTE INSTRUMENT=\"V\" SAMPLE=\"B\" PITCH=\"1.01\"/><NOTE INSTRUMENT=\"V\" SAMPLE=\"S\"/></VOICE>",
                   true);
    chanter->prepareToPlay (512, 48000);
    chanter->setIsTempered (true);
    chanter->startPlaying (true);
    // FONDAMENTALE is a zero-based index, so 1 selects B, and its own PITCH counts towards the
    // reference: about 470.66 Hz.
    const double fF = 466.0 * 1.01;
    EXPECT_NEAR (chanter->getFondamentaleInitialFreq(), fF, 1e-3);
    // Distances are in equal-tempered semitones from note 72. A, at 70, lies two below, about
    // 419.3 Hz; S, at 77, lies five above, about 628.3 Hz.
    EXPECT_NEAR (chanter->getNote (0)->getNoteTemperedFrequency(), fF * std::pow (2.0, -2.0 / 12.0), 1e-2);
    EXPECT_NEAR (chanter->getNote (2)->getNoteTemperedFrequency(), fF * std::pow (2.0, 5.0 / 12.0), 1e-2);
    EXPECT_NEAR (chanter->getNote (0)->getNoteFrequency(), 441.0, 1e-3); // untempered stays
    // The sample is held at about the device's rate, and read from the rate it is held at.
    EXPECT_NEAR (chanter->getNote (2)->getHeldSampleRate(), 48000.0, 48000.0 * 1e-4);
    // The ratio has two factors: the held rate over the device rate, which is close to 1, and the
    // tempered pitch. Using the file's 44100 Hz here would be wrong, as the sample is no longer
    // held at that rate.
    EXPECT_NEAR (chanter->getResampler (2)->getResamplingRatio(),
                 chanter->getNote (2)->getHeldSampleRate() / 48000.0
                     * chanter->getNote (2)->getSampleTemperedGlobalPitch(),
                 1e-9);

    // A note transposition switches tempering off.
    chanter->setNoteTranposisition (0, 1);
    EXPECT_FALSE (chanter->isTempered());
    EXPECT_EQ (chanter->getNoteMidiNote (0), 71);
}

TEST_F (KelVoiceSourceTest, TheVoiceElementReadsAndWritesWithItsDefaults)
{
    auto voice =
        makeVoice ("<VOICE><NOTE INSTRUMENT=\"V\" SAMPLE=\"A\"/><OTHER INSTRUMENT=\"V\" SAMPLE=\"B\"/></VOICE>");
    EXPECT_FALSE (voice->isChanter());
    EXPECT_TRUE (voice->isMono());
    EXPECT_EQ (voice->getFundamentalIndex(), 0);
    EXPECT_EQ (voice->getBb3Note(), 70);
    EXPECT_EQ (voice->getNumNotes(), 2);

    juce::XmlElement preset ("PRESET");
    voice->saveConfig (&preset);
    auto* e = preset.getChildByName ("VOICE");
    ASSERT_NE (e, nullptr);
    // Pins the attribute order of the saved element as well as its values.
    EXPECT_EQ (e->getAttributeName (0), "ISCHANTER");
    EXPECT_EQ (e->getStringAttribute ("ISCHANTER"), "0");
    EXPECT_EQ (e->getStringAttribute ("MONO"), "1");
    EXPECT_EQ (e->getStringAttribute ("FONDAMENTALE"), "0");
    // The attribute is written only when a Bb3 was forced, as in the second half of this test.
    EXPECT_FALSE (e->hasAttribute ("BB3FORCE"));
    EXPECT_EQ (e->getNumChildElements(), 2);

    auto forced = makeVoice ("<VOICE BB3FORCE=\"72\"><NOTE INSTRUMENT=\"V\" SAMPLE=\"A\"/></VOICE>");
    forced->setGlobalTransposition (2);
    EXPECT_EQ (forced->getBb3Note(), 74);
    juce::XmlElement again ("PRESET");
    forced->saveConfig (&again);
    // The transposition is added when the note is read, 72 + 2 = 74, but the untransposed 72 is
    // saved. Saving 74 would apply the shift again after a reload.
    EXPECT_EQ (again.getChildByName ("VOICE")->getIntAttribute ("BB3FORCE"), 72);
}

// Runs each faulty or extreme voice through the whole public sequence, with indexes and rows out
// of range. It requires consistent counts and finite output, not particular sound.
TEST_F (KelVoiceSourceTest, BadVoicesAndNotesStayConsistentAndSilentWhereTheyCannotPlay)
{
    struct Case
    {
        const char* what;
        const char* xml;
        bool loads;
        // The number of notes kept after loading, including after a failure. Loading stops at the
        // first bad note: a good note before it is kept, giving 1, and one after it is not
        // reached, giving 0.
        int notes;
    };
    // The missing instrument case must stay ahead of other cases that warn, because the final
    // checks read the first recorded warning.
    const Case cases[] = {
        { "missing instrument",
          "<VOICE><NOTE INSTRUMENT=\"V\" SAMPLE=\"A\"/><NOTE INSTRUMENT=\"X\" SAMPLE=\"A\"/></VOICE>", false, 1 },
        { "missing sample", "<VOICE><NOTE INSTRUMENT=\"V\" SAMPLE=\"Z\"/><NOTE INSTRUMENT=\"V\" SAMPLE=\"A\"/></VOICE>",
          false, 0 },
        { "no notes", "<VOICE MONO=\"1\"/>", true, 0 },
        { "fundamental past the end",
          "<VOICE ISCHANTER=\"1\" FONDAMENTALE=\"9\"><NOTE INSTRUMENT=\"V\" SAMPLE=\"A\"/></VOICE>", true, 1 },
        { "huge transposition", "<VOICE><NOTE INSTRUMENT=\"V\" SAMPLE=\"A\" TRANSPOSITION=\"1000\"/></VOICE>", true,
          1 },
        { "zero pitch", "<VOICE><NOTE INSTRUMENT=\"V\" SAMPLE=\"S\" PITCH=\"0\" ACTIVEATSTART=\"1\"/></VOICE>", true,
          1 },
        { "nan pitch", "<VOICE><NOTE INSTRUMENT=\"V\" SAMPLE=\"S\" PITCH=\"nan\"/></VOICE>", true, 1 },
        { "poly without notes", "<VOICE MONO=\"0\"/>", true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (const bool chanter : { false, true })
        {
            KelVoiceSource voice (chanter, 2);
            voice.addInstrumentData ("v.CHT", catalogue.getCorrespondingManager (folder.get().getFullPathName()));
            auto element = juce::parseXML (c.xml);
            EXPECT_EQ (voice.loadConfig (element.get()), c.loads);
            EXPECT_EQ (voice.getNumNotes(), c.notes);
            // Notes and resamplers in each row are reached by the same index, so their counts must
            // agree with the voice's even when loading failed.
            EXPECT_EQ (voice.getRow (1).notes.size(), c.notes);
            EXPECT_EQ (voice.getRow (0).resamplers.size(), c.notes);

            voice.prepareToPlay (256, 48000);
            voice.startPlaying (true);
            // -1 and 5 are out of range in each case, and 0 and 1 are too where fewer notes were
            // kept. Row 7 does not exist either, as the voice has two.
            for (const int index : { -1, 0, 1, 5 })
            {
                voice.midiNoteOnByIndex (index, 0);
                voice.midiNoteOnByIndex (index, 1);
                voice.midiNoteOnByIndex (index, 7);
                voice.setNoteCurrentFrequency (index, 0.0f);
                voice.setNoteTranposisition (index, 3);
                EXPECT_GE (voice.getNoteMidiNote (index), -1);
            }
            voice.temper();
            voice.setCurrentInstrument (5);

            // Longer than the prepared block: rendered in pieces.
            juce::AudioBuffer<float> out (2, 1000);
            // 1000 frames against a prepared 256 make three full pieces and one of 232. Row 2 is
            // one past the last row.
            for (int row : { 0, 1, 2 })
            {
                voice.prepareAudioBuffer (out, 0, 1000, row);
                for (int ch = 0; ch < 2; ++ch)
                    for (int k = 0; k < 1000; ++k)
                        ASSERT_TRUE (std::isfinite (out.getSample (ch, k)));
            }
            EXPECT_EQ (voice.getCurrentNote (9), -1);
            EXPECT_EQ (voice.getMidiNoteFrequency (12345), 0.0f);
        }
    }

    EXPECT_FALSE (warnings.warnings.empty());
    EXPECT_EQ (warnings.warnings[0].title, "Note or instrument not found");
    EXPECT_EQ (warnings.warnings[0].message, "Instrument:X note:A");
}
