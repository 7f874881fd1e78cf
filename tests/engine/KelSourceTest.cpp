/*
 * Drives a whole engine block by block with MIDI, note requests and parameter changes, and checks
 * the note it settles on, the sound, the tuning, the meters and the handling of presets and
 * preferences. The tests change a parameter or queue events, pull a block so that the engine takes
 * them in, and then read the returned buffer, the recording or the parameters. Many expected
 * counts follow from the length of a block, 512 frames at 44100 Hz or about 11.6 ms. Extra threads
 * take the part of the audio callback or of other callers, while work for the message thread is
 * run by polling or pumping. Common parameters are fetched from KelParameterManager and not from
 * an engine, so tests that depend on one set it themselves.
 */
#include "engine/KelSource.h"

#include "app/KelBoolParameter.h"
#include "app/MessageThreadPoller.h"
#include "app/KelDoubleParameter.h"
#include "app/KelNoteEnumParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/KelStringParameter.h"
#include "app/SafeXmlReader.h"
#include "input/BWWReader.h"
#include "support/EngineFixture.h"
#include "support/FactoryLibrary.h"
#include "support/PitchMeasure.h"
#include "support/TestSupport.h"
#include "support/WavFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <functional>
#include <thread>

namespace
{
using kel::test::EngineFixture;
using Events = EngineFixture::Events;
constexpr int blockSize = EngineFixture::blockSize;
constexpr double rate = EngineFixture::rate;

// The velocity has to be above 0, since a note-on with velocity 0 counts as a release.
juce::MidiMessage on (int note)
{
    return juce::MidiMessage::noteOn (16, note, (juce::uint8) 100);
}
juce::MidiMessage off (int note)
{
    return juce::MidiMessage::noteOff (16, note, (juce::uint8) 0);
}

// The largest step from one frame to the next, in either channel, over the
// recording from a frame on (to its end, or to a frame before it).
float largestStep (const std::array<std::vector<float>, 2>& x, size_t from, size_t to = SIZE_MAX)
{
    float largest = 0;
    for (const auto& channel : x)
        for (size_t i = from + 1; i < juce::jmin (to, channel.size()); ++i)
            largest = juce::jmax (largest, std::abs (channel[i] - channel[i - 1]));
    return largest;
}

// How much of the level a switch starting with the next block keeps at
// once: the RMS of the sounding note's first period inside the switch over
// the RMS of its last period before it (one period, so the waveform's phase
// does not matter).
double levelKeptAtSwitch (EngineFixture& f, const Events& switchEvents)
{
    // Read before the switch, while the old note is still the current one. The global pitch is
    // included because the period must be that of the sound as played. At 470 Hz it is 94 frames,
    // well inside one block.
    const auto& chanter = *f.engine->getChanter();
    const double hz = chanter.getMidiNoteFrequency (chanter.getCurrentNote (0)) * chanter.getGlobalPitch();
    const int period = juce::roundToInt (rate / hz);

    // The recording then holds one block of the old note followed by the block with the switch, so
    // the switch begins exactly at frame blockSize.
    f.restartRecording();
    f.block();
    f.block (switchEvents);
    const auto rmsFrom = [&] (int first) {
        double sum = 0;
        for (int k = first; k < first + period; ++k)
            sum += (double) f.recording[0][(size_t) k] * f.recording[0][(size_t) k];
        return std::sqrt (sum / period);
    };
    // The first period after the switch over the last one before it. Near 1 the sound carries on
    // through the switch; near 0 the new note starts from silence.
    return rmsFrom (blockSize) / rmsFrom (blockSize - period);
}

// RMS as the engine's meters take it, per channel of a block.
double blockRms (const juce::AudioBuffer<float>& b, int channel)
{
    double sum = 0;
    for (int i = 0; i < b.getNumSamples(); ++i)
        sum += (double) (b.getSample (channel, i) * b.getSample (channel, i));
    // The squares are formed in float, summed in double and the root is cut back to float. A
    // different rounding could land on the other side of a meter step and fail a correct block.
    return (double) (float) std::sqrt (sum / b.getNumSamples());
}

KelBoolParameter& dronesFollowTheChanter()
{
    return *dynamic_cast<KelBoolParameter*> (KelParameterManager::getCommonParameter ("DRONE_AUTO_ON_OFF"));
}

float rms (const juce::AudioBuffer<float>& b, int channel)
{
    return b.getRMSLevel (channel, 0, b.getNumSamples());
}
/** The factory preset's reverbs off, for measures of the voices alone. */
void reverbsOff (EngineFixture& f)
{
    // Set through the parameters after the preset was loaded; applying a preset again could bring
    // the reverbs back.
    f.param<KelBoolParameter> ("REV_CHT_ON").setValue (false, false);
    f.param<KelBoolParameter> ("REV_DRO_ON").setValue (false, false);
}
} // namespace

TEST (KelSource, StartsWithTheFactoryDefaultPresetAndPlaysIt)
{
    EngineFixture f;
    EXPECT_EQ (f.param<KelStringParameter> ("PRESET_NAME").getValue(), KelSource::defaultPresetName);
    // The first preset of the library has the code 1001; other tests here use 1002 for the second.
    EXPECT_EQ (f.engine->getCurrentPresetCode(), 1001);
    EXPECT_GT (f.engine->getChanter()->getNumNotes(), 16);
    EXPECT_EQ (f.engine->getDrones()->getNumNotes(), 3);
    EXPECT_TRUE (f.engine->isChanterStopped());
    EXPECT_TRUE (f.warnings.warnings.empty());

    f.block ({ on (70) });
    EXPECT_EQ (f.currentNote(), 70);
    // About a quarter of a second, so that the level is taken from the settled note and not from
    // its start.
    for (int i = 0; i < 20; ++i)
        f.block();
    EXPECT_GT (rms (f.out, 0), 0.01f);

    // The chanter sounds its Low A at the sample's frequency.
    juce::AudioBuffer<float> long_ (1, 44100);
    for (int i = 0; i < 86; ++i)
        long_.copyFrom (0, i * blockSize, f.block(), 0, 0, juce::jmin (blockSize, 44100 - i * blockSize));
    const double expected = f.engine->getChanter()->getMidiNoteFrequency (70);
    const double measured = kel::test::measureFrequency (long_.getReadPointer (0), 44100, rate, expected);
    // Three cents are a ratio of about 1.0017, or 0.8 Hz at 470 Hz.
    EXPECT_LT (std::abs (kel::test::cents (measured, expected)), 3.0) << measured << " vs " << expected;
}

TEST (KelSource, DecidesOneNoteFromEachBlocksMessages)
{
    // The events of one block, and the note expected once that block has been pulled. -1 stands
    // for no note.
    struct Step
    {
        Events events;
        int expected;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };
    // All messages of a block lead to one decision. A note struck in the block wins over releases
    // in the same block, whichever comes first, so a quick tap of 72 still sounds and a legato
    // change from 70 to 72 does not fall silent. Without a new note, a release counts when it
    // names the sounding note: off 72 leaves 70 alone.
    const Case cases[] = {
        { "a note sounds until something else comes", { { { on (70) }, 70 }, { {}, 70 }, { {}, 70 } } },
        { "on and off in one block: the note sounds", { { { on (72), off (72) }, 72 } } },
        { "an off for another note does nothing", { { { on (70) }, 70 }, { { off (72) }, 70 } } },
        { "off then on in one block: the other note", { { { on (70) }, 70 }, { { off (70), on (72) }, 72 } } },
        { "on then off in one block: the other note", { { { on (70) }, 70 }, { { on (72), off (70) }, 72 } } },
        { "the last note-on wins", { { { on (70), on (74), on (72) }, 72 } } },
        { "a release", { { { on (70) }, 70 }, { { off (70) }, -1 } } },
        { "a note the chanter lacks is a release", { { { on (70) }, 70 }, { { on (20) }, -1 } } },
        { "velocity 0 is a release",
          { { { on (70) }, 70 }, { { juce::MidiMessage::noteOn (16, 70, (juce::uint8) 0) }, -1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new engine per case, so that no case starts with a note held over from the one before.
        EngineFixture f;
        for (const auto& step : c.steps)
        {
            f.block (step.events);
            // The chanter's note and the engine's have to agree after every block.
            EXPECT_EQ (f.currentNote(), step.expected);
            EXPECT_EQ (f.engine->getCurrentNote(), step.expected);
        }
    }
}

TEST (KelSource, NoteRequestsAndTheHoldTime)
{
    EngineFixture f;
    reverbsOff (f); // their tails would outlast the notes measured here
    dronesFollowTheChanter().setValue (true, false);
    // A request box that the next block empties: a note number asks for that note, -2 asks for a
    // release, and -1 means no request.
    auto& next = f.param<KelNoteParameter> ("NEXT_NOTE");
    auto& droneOn = f.param<KelBoolParameter> ("DRONE_ON");

    next.setValue (72, false);
    f.block();
    EXPECT_EQ (f.currentNote(), 72);
    // Back to -1, so the same note can be requested again and the request is not carried out
    // twice.
    EXPECT_EQ (next.getValue(), -1);
    EXPECT_TRUE (droneOn.getValue()); // the drones came with the chanter

    next.setValue (-1, false);
    f.block();
    EXPECT_EQ (f.currentNote(), 72);

    // A release request: the chanter goes on sounding its note through the
    // hold time, then stops in the ninth silent block (9 x 512 / 44100 s >
    // 0.1 s) and takes the drones with it.
    next.setValue (-2, false);
    f.block();
    // The note is given up at once, while the sound goes on. The two are separate states until the
    // hold time ends.
    EXPECT_EQ (f.currentNote(), -1);
    // Counts from 2 because the block with the request was the first silent one. Eight blocks last
    // 0.093 s, still under the hold time; nine last 0.104 s.
    for (int i = 2; i <= 8; ++i)
    {
        EXPECT_GT (rms (f.block(), 0), 0.01f) << "block " << i;
        EXPECT_FALSE (f.engine->isChanterStopped()) << "block " << i;
        EXPECT_TRUE (droneOn.getValue()) << "block " << i;
    }
    f.block();
    EXPECT_TRUE (f.engine->isChanterStopped());
    EXPECT_FALSE (f.engine->getChanter()->isPlaying());
    EXPECT_FALSE (f.engine->getDrones()->isPlaying());
    EXPECT_FALSE (droneOn.getValue());
    // Compared with exactly zero, which a single leftover sample from any voice would break.
    EXPECT_EQ (rms (f.block(), 0), 0.0f);
}

TEST (KelSource, APhraseStartingOnTheStartNoteSwitchesLikeAnyOtherPhrase)
{
    // The chanter starts on Low A (70). An ordinary switch from 70 to 72,
    // inside a phrase that started on another note...
    double ordinary, fromTheStartNote;
    {
        EngineFixture f;
        f.param<KelBoolParameter> ("DRONE_ON").setValue (false, false);
        // The phrase begins on 74, so by the time of the measured switch the chanter has already
        // changed notes once.
        f.block ({ on (74) });
        f.blocks (4);
        f.block ({ on (70) });
        f.blocks (10);
        ordinary = levelKeptAtSwitch (f, { on (72) });
    }
    // ...and the same switch when the phrase started on the start note.
    {
        // A second engine, because what matters is the very first note after the start.
        EngineFixture f;
        f.param<KelBoolParameter> ("DRONE_ON").setValue (false, false);
        f.block ({ on (70) });
        f.blocks (14);
        fromTheStartNote = levelKeptAtSwitch (f, { on (72) });
    }
    // Makes the comparison below meaningful: if the ordinary switch kept next to nothing, any
    // value would pass. With 0.5 here, the other phrase has to keep more than 0.4.
    EXPECT_GT (ordinary, 0.3);
    EXPECT_GT (fromTheStartNote, 0.8 * ordinary);
}

TEST (KelSource, APhraseEndFadesOutOverTheRelease)
{
    EngineFixture f;
    reverbsOff (f); // their tails would outlast the notes measured here
    dronesFollowTheChanter().setValue (true, false);
    f.block ({ on (70) });
    f.blocks (10);

    // Released; the note sounds through the hold time, which runs out at the
    // start of the ninth silent block.
    f.restartRecording();
    // Ten blocks of plain playing, which give the measure for the largest step the sound makes by
    // itself.
    f.blocks (10);
    f.block ({ off (70) });
    f.blocks (10);
    EXPECT_TRUE (f.engine->isChanterStopped());
    EXPECT_FALSE (f.param<KelBoolParameter> ("DRONE_ON").getValue());

    // Ten blocks of playing and eight silent ones of hold time: the fade starts at frame 18 x 512
    // = 9216.
    const size_t fadeStart = (10 + 8) * blockSize;
    const float playingStep = largestStep (f.recording, 0, fadeStart);
    // A recording of silence would otherwise satisfy the next check.
    ASSERT_GT (playingStep, 0.0f);
    // Starts one frame early because largestStep leaves out the step into its first frame. This
    // way the step from the last held frame into the fade is measured as well.
    EXPECT_LE (largestStep (f.recording, fadeStart - 1), playingStep);

    // The last frame that is not exactly zero in either channel marks the end of the fade; adding
    // 1 below turns its index into a length.
    size_t lastSound = 0;
    for (const auto& channel : f.recording)
        for (size_t i = 0; i < channel.size(); ++i)
            if (channel[i] != 0.0f)
                lastSound = juce::jmax (lastSound, i);
    const double fadeSeconds = (double) (lastSound + 1 - fadeStart) / rate;
    EXPECT_NEAR (fadeSeconds, KelVoiceSource::releaseSeconds, 0.001);
    // A cut would leave silence right after fadeStart. 100 frames are 2.3 ms into the fade.
    EXPECT_GT (std::abs (f.recording[0][fadeStart + 100]), 0.0f); // still fading, not cut
}

TEST (KelSource, ANoteDuringTheReleaseTakesOverAsASwitch)
{
    EngineFixture f;
    dronesFollowTheChanter().setValue (true, false);
    // 64 frames are 1.5 ms, short enough to stop inside the release and not step over it.
    constexpr int small = 64;

    // Both notes' own largest steps while they play.
    f.block ({ on (72) });
    f.blocks (4);
    // Covers both notes and an ordinary switch between them, so the limit includes the steps such
    // a switch makes.
    f.restartRecording();
    f.blocks (20);
    f.block ({ off (72), on (70) }); // the keyboard would fall back to a key still held
    f.blocks (20);
    const float playingStep = largestStep (f.recording, 0);

    f.block ({ off (70) });
    // 200 small blocks last 0.29 s, longer than the hold time. The bound ends the loop if no
    // release ever begins, and the ASSERT then reports it.
    for (int i = 0; i < 200 && ! f.engine->isReleasing(); ++i)
        f.block ({}, small);
    ASSERT_TRUE (f.engine->isReleasing());
    // The loop stopped after the block in which the release began, so that block's first frame
    // lies one small block before the end of the recording.
    const size_t releaseStart = f.recording[0].size() - small;
    f.block ({}, small); // part of the way down
    f.block ({ on (72) }, small);
    // The new note ends the release at once. If the state stayed, the fade would finish under the
    // note and stop it.
    EXPECT_FALSE (f.engine->isReleasing());
    f.blocks (1);
    // One frame early again, to take in the step into the release. The range runs on through the
    // takeover.
    EXPECT_LE (largestStep (f.recording, releaseStart - 1), playingStep);

    // 0.116 s, longer than the hold time, so a stop still pending from the earlier release would
    // have come by now.
    f.blocks (10);
    EXPECT_FALSE (f.engine->isChanterStopped());
    EXPECT_EQ (f.currentNote(), 72);
    EXPECT_TRUE (f.param<KelBoolParameter> ("DRONE_ON").getValue());
    EXPECT_GT (rms (f.block(), 0), 0.01f);
}

TEST (KelSource, StaccatoLeavesOneSilentBlockOnARepeatedNote)
{
    EngineFixture f;
    f.param<KelBoolParameter> ("MIDI_STACCATO").setValue (true, false);
    // With the drones off the chanter is alone in the output, so the gap can be compared with
    // zero.
    f.param<KelBoolParameter> ("DRONE_ON").setValue (false, false);
    f.block ({ on (70) });
    f.blocks (5);
    EXPECT_GT (rms (f.block(), 0), 0.01f);

    // The gap lasts one block, about 11.6 ms. The message is not lost: the note sounds from the
    // following block on without being struck again.
    EXPECT_EQ (rms (f.block ({ on (70) }), 0), 0.0f); // struck again: a gap
    EXPECT_GT (rms (f.block(), 0), 0.01f);

    f.param<KelBoolParameter> ("MIDI_STACCATO").setValue (false, false);
    // With the setting off, the repeated note goes on without a gap.
    EXPECT_GT (rms (f.block ({ on (70) }), 0), 0.01f);
}

TEST (KelSource, ThePitchFactorFollowsBendGlissandoTuningAndTransposition)
{
    struct Case
    {
        const char* what;
        // Applied in this order. Values are doubles for every kind of parameter; a switch takes
        // anything but 0 as on, and a note is cut to a whole number.
        std::vector<std::pair<const char*, double>> settings;
        double factor;
    };
    // The emphasis of 100 % doubles the bend, so half a semitone down becomes a whole one,
    // 2^(-1/12) = 0.944. The wheel's 1.02 is 0.02 above rest; 50 % more makes 0.03, hence 1.03.
    // The glissando moves evenly in frequency, not in semitones: from 70 to 82 the ratio is 2, and
    // halfway is 1.5, where even semitones would give 1.414.
    const Case cases[] = {
        { "no bend", {}, 1.0 },
        { "bend up one semitone", { { "PITCHBENDUP", 1.0 } }, std::pow (2.0, 1.0 / 12.0) },
        { "bend down, emphasised 100 %",
          { { "PITCHBENDDOWN", 0.5 }, { "PITCHBEND_EMPHASIZER", 100 } },
          std::pow (2.0, -1.0 / 12.0) },
        { "wheel with emphasis 50 %", { { "PITCHBEND", 1.02 }, { "PITCHBEND_EMPHASIZER", 50 } }, 1.03 },
        { "half a glissando to the octave",
          { { "MIDI_GLISSANDO", 1 }, { "GLISSANDO_NOTE", 82 }, { "GLISSANDO", 0.5 } },
          1.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineFixture f;
        // The note comes first, because the glissando is measured from the note that is sounding.
        f.block ({ on (70) });
        for (const auto& [name, value] : c.settings)
        {
            // An unknown name gives null, fails all three casts and changes nothing, so a misspelt
            // setting appears as a wrong factor.
            auto* p = f.engine->getParameterManager()->findParameter (name);
            if (auto* d = dynamic_cast<KelDoubleParameter*> (p))
                d->setValue (value, false);
            else if (auto* b = dynamic_cast<KelBoolParameter*> (p))
                b->setValue (value != 0, false);
            else if (auto* n = dynamic_cast<KelNoteParameter*> (p))
                n->setValue ((int) value, false);
        }
        f.block();
        // Dividing by the engine's own pitch takes the tuning out and leaves what bend and
        // glissando add.
        EXPECT_NEAR (f.engine->getChanter()->getGlobalPitch() / f.engine->getGlobalPitch(), c.factor, 1e-4);
    }
}

TEST (KelSource, TuningFollowsA3AndItsLockAndTheTransposition)
{
    EngineFixture f;
    auto& a3 = f.param<KelDoubleParameter> ("LA3_FREQUENCY");
    auto& la440 = f.param<KelBoolParameter> ("LA440");
    EXPECT_NEAR (a3.getValue(), 440.0, 0.01);

    a3.setValue (442.0, false);
    // The pitch becomes 442 / 440 = 1.00455 because the library's A is at 440 when the pitch is 1.
    EXPECT_NEAR (f.engine->getGlobalPitch(), 442.0 / 440.0, 1e-4);
    EXPECT_FALSE (la440.getValue());
    EXPECT_TRUE (f.param<KelBoolParameter> ("PRESET_MODIFIED").getValue());
    // The fundamental shown in hertz moves by the same ratio as A3.
    EXPECT_NEAR (f.param<KelDoubleParameter> ("FOND_TUNING").getValue(),
                 f.engine->getChanter()->getFondamentaleInitialFreq() * 442.0 / 440.0, 0.02);

    la440.setValue (true, false);
    // Locking A3 switches the override on as well and takes back the 442 set above.
    EXPECT_TRUE (f.param<KelBoolParameter> ("OVERRIDE").getValue());
    EXPECT_NEAR (a3.getValue(), 440.0, 1e-3);
    EXPECT_NEAR (f.engine->getGlobalPitch(), 1.0, 1e-4);

    // A preset asking for its own pitch keeps A3 at 440 while it is locked.
    f.engine->setGlobalPitch (1.1, false);
    EXPECT_NEAR (f.engine->getGlobalPitch(), 1.0, 1e-4);

    f.param<KelDoubleParameter> ("TONE").setValue (2, false);
    // The transposition has to reach chanter and drones alike, or the two would part by two
    // semitones.
    EXPECT_EQ (f.engine->getChanter()->getGlobalTransposition(), 2);
    EXPECT_EQ (f.engine->getDrones()->getGlobalTransposition(), 2);
    f.block ({ on (72) }); // Low A, two semitones up
    EXPECT_EQ (f.currentNote(), 72);
}

TEST (KelSource, OutputModesMutingAndMeters)
{
    EngineFixture f;
    reverbsOff (f); // their tails would outlast the notes measured here
    f.param<KelBoolParameter> ("DRONE_ON").setValue (true, false);
    auto* output = dynamic_cast<KelEnumParameter*> (KelParameterManager::getCommonParameter ("AUDIO_OUTPUT_TYPE"));

    // Brings the engine into one combination of mode, chanter and drones, and returns the left and
    // right levels of a settled block.
    const auto levels = [&] (bool chanter, bool drones, int mode) {
        output->setSelectedId (mode, false);
        kel::test::settle(); // the engine hears the mode as a listener
        f.param<KelBoolParameter> ("DRONE_ON").setValue (drones, false);
        // Goes through the request box, so the change takes effect with the first of the blocks
        // below.
        f.param<KelNoteParameter> ("NEXT_NOTE").setValue (chanter ? 70 : -2, false);
        // Twelve blocks last 0.139 s. That outlasts the hold time, so a chanter that was switched
        // off is silent when the level is taken.
        f.blocks (12);
        const auto& b = f.block();
        return std::make_pair (rms (b, 0), rms (b, 1));
    };

    // Mode 2 puts the chanter on the left channel and the drones on the right. The exact zeros
    // show that neither leaks into the other side.
    auto [l, r] = levels (true, false, 2);
    EXPECT_GT (l, 0.01f);
    EXPECT_EQ (r, 0.0f);
    EXPECT_TRUE (KelVoiceSource::monoModeActive.load());
    // The spread cannot be edited while this mode is active and becomes editable again in mode 1.
    EXPECT_FALSE (f.param<KelBoolParameter> ("SPREAD_ON").isEditable());

    std::tie (l, r) = levels (false, true, 2);
    EXPECT_EQ (l, 0.0f);
    EXPECT_GT (r, 0.001f);

    levels (true, true, 3);
    const auto& mono = f.block();
    // Mode 3 sends the same mix to both sides, so the samples must be identical, not just close.
    // Every 17th frame is compared.
    for (int i = 0; i < blockSize; i += 17)
        ASSERT_EQ (mono.getSample (0, i), mono.getSample (1, i));

    std::tie (l, r) = levels (true, true, 1);
    EXPECT_GT (l, 0.01f);
    EXPECT_GT (r, 0.01f);
    EXPECT_FALSE (KelVoiceSource::monoModeActive.load());
    EXPECT_TRUE (f.param<KelBoolParameter> ("SPREAD_ON").isEditable());

    // Muting the chanter leaves the drones alone...
    levels (false, true, 1);
    const auto& dronesAlone = f.block();
    // The levels are taken now, before further blocks are pulled.
    const float droneLeft = rms (dronesAlone, 0), droneRight = rms (dronesAlone, 1);
    ASSERT_GT (droneLeft, 0.001f);
    levels (true, true, 1);
    f.param<KelBoolParameter> ("CHT_MUTE").setValue (true, false);
    f.blocks (2);
    const auto& muted = f.block();
    // The 5 % allow for the drones' own change from block to block. A chanter that still sounded
    // would exceed them.
    EXPECT_NEAR (rms (muted, 0), droneLeft, droneLeft * 0.05f);
    EXPECT_NEAR (rms (muted, 1), droneRight, droneRight * 0.05f);

    // ...unless they follow it: then both channels fall silent.
    dronesFollowTheChanter().setValue (true, false);
    f.blocks (2);
    const auto& silent = f.block();
    // The drones go on running and are only kept out of the output, so this is muting and not a
    // stop.
    EXPECT_TRUE (f.engine->getDrones()->isPlaying());
    EXPECT_EQ (rms (silent, 0), 0.0f);
    EXPECT_EQ (rms (silent, 1), 0.0f);
}

TEST (KelSource, MetersPublishEveryNinthBlockFromThePeaksBeforeIt)
{
    EngineFixture f;
    auto& left = f.param<KelDoubleParameter> ("LEVEL_LEFT");
    auto& right = f.param<KelDoubleParameter> ("LEVEL_RIGHT");
    auto& gain = f.param<KelDoubleParameter> ("GAIN");

    // Two meter periods at different gains: each publishes the largest block
    // RMS of the eight blocks before it, never its own.
    Events events { on (70) };
    // The meters start at 0 and hold their value between two publications.
    int previousLeft = 0, previousRight = 0;
    // The gain falls from the first period to the second, so a peak that was not cleared after
    // publishing would keep the second reading too high.
    for (const double g : { 4.0, 2.0 })
    {
        SCOPED_TRACE (g);
        gain.setValue (g, false);
        double peakLeft = 0, peakRight = 0;
        for (int i = 1; i <= 8; ++i)
        {
            const auto& b = f.block (events);
            // The note is struck once; repeating the message in every block would strike it again
            // and again.
            events.clear();
            peakLeft = juce::jmax (peakLeft, blockRms (b, 0));
            peakRight = juce::jmax (peakRight, blockRms (b, 1));
            // Eight blocks last 0.093 s, short of the meter period of 0.1 s, so the old reading
            // must still stand after each of them.
            EXPECT_EQ ((int) left.getValue(), previousLeft) << "block " << i;
            EXPECT_EQ ((int) right.getValue(), previousRight) << "block " << i;
        }
        f.block(); // 9 x 512 / 44100 s > 0.1 s
        // levelOf has no upper limit, and a gain of 4 can take it above 7, so the shown level is
        // capped here.
        EXPECT_EQ ((int) left.getValue(), juce::jmin (7, KelSource::levelOf (peakLeft)));
        EXPECT_EQ ((int) right.getValue(), juce::jmin (7, KelSource::levelOf (peakRight)));
        // Rules out that the expected and the shown level agree because both are 0.
        EXPECT_GT (left.getValue(), 0.0);
        previousLeft = (int) left.getValue();
        previousRight = (int) right.getValue();
    }
}

TEST (KelSource, MeterLevelsAreThreeDecibelSteps)
{
    // Level 7 is full scale, and each step down is 3 dB. 0.5 is -6.02 dB, or 4.99 steps, and gives
    // 5, so the value is not cut down; 2.0 is +6.02 dB, or 9.01, and gives 9, so it is not rounded
    // up either. Anything below the scale ends at 0, including an RMS of 0, whose logarithm is not
    // finite.
    const std::pair<double, int> cases[] = { { 1.0, 7 },
                                             { 0.5, 5 },
                                             { 0.01, 0 },
                                             { 2.0, 9 },
                                             { 0.0, 0 },
                                             { 1e-7, 0 },
                                             { std::pow (10.0, -21.0 / 20.0), 0 },
                                             { std::pow (10.0, -3.0 / 20.0), 6 } };
    for (const auto& [rmsValue, level] : cases)
    {
        SCOPED_TRACE (rmsValue);
        EXPECT_EQ (KelSource::levelOf (rmsValue), level);
    }
}

TEST (KelSource, IdleAfterTenSilentSeconds)
{
    EngineFixture f;
    // A new engine counts as having been silent for ten seconds already, so a test need not wait
    // for that time to pass.
    EXPECT_DOUBLE_EQ (f.engine->getSilenceSeconds(), 10.0);
    f.block();
    EXPECT_FALSE (f.engine->lastBlockWasIdle()); // 10 s is not above 10
    // The first block has added its 0.0116 s, and now the silence is above ten seconds.
    f.block();
    EXPECT_TRUE (f.engine->lastBlockWasIdle());

    // The note is heard in the very block that ends the idling, not one block later.
    f.block ({ on (70) });
    EXPECT_FALSE (f.engine->lastBlockWasIdle());
    EXPECT_EQ (f.currentNote(), 70);
}

TEST (KelSource, ATuneLoadedWhileIdleLetsTheFirstLiveNoteSound)
{
    EngineFixture f;
    juce::MidiMessageSequence track;
    // One quarter note at 96 ticks per quarter.
    track.addEvent (juce::MidiMessage::noteOn (1, 70, (juce::uint8) 100), 0);
    track.addEvent (juce::MidiMessage::noteOff (1, 70), 96);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (96);
    midi.addTrack (track);
    const auto tune = f.folder.get().getChildFile ("tune.mid");
    {
        // The stream lives in a scope of its own, so the file is flushed and closed before the
        // player opens it.
        juce::FileOutputStream out (tune);
        ASSERT_TRUE (midi.writeTo (out));
    }
    // Two blocks are what a new engine needs to become idle, as the test above shows.
    f.blocks (2);
    ASSERT_TRUE (f.engine->lastBlockWasIdle());

    // The load's silent block passes while idle: the player's note is not eaten.
    f.engine->getTunePlayer()->loadFile (tune);
    f.blocks (3);
    EXPECT_TRUE (f.engine->lastBlockWasIdle());
    // If the silent block had been saved up for later, it would swallow this note.
    f.block ({ on (72) });
    EXPECT_EQ (f.currentNote(), 72);

    // Loaded while playing, the next block is silent as ever.
    f.engine->getTunePlayer()->loadFile (tune);
    // The same load while a note is playing: here the block after it is the silent one, and the
    // message in it does not lead to a note.
    f.block ({ on (70) });
    EXPECT_EQ (f.currentNote(), -1);
}

TEST (KelSource, ABlockThatMeetsTheEngineLockKeepsItsMidi)
{
    EngineFixture f;
    // The queue is given stamps in seconds, while the counter runs in milliseconds.
    f.engine->addMessageToQueue (on (72).withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));

    // The constructor does not clear the samples, so the silence checked below has to be written
    // by the engine.
    juce::AudioBuffer<float> out (2, blockSize);
    {
        // The block runs on another thread because the lock is re-entrant: on this thread it would
        // simply be entered again. The join lies inside the lock's scope, so the test would hang
        // if the block waited for the lock and did not give up.
        const juce::ScopedLock held (f.engine->getEngineLock());
        std::thread ([&] { f.engine->getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, blockSize)); }).join();
    }
    EXPECT_EQ (out.getMagnitude (0, blockSize), 0.0f);
    // The message was neither played nor dropped. It stays queued, and the next block below finds
    // it.
    EXPECT_EQ (f.engine->getCurrentNote(), -1);

    f.block();
    EXPECT_EQ (f.engine->getCurrentNote(), 72);
}

TEST (KelSource, APresetQueuedByABlockIsAppliedByTheTimer)
{
    EngineFixture f;
    const int second = 1002;
    ASSERT_NE (f.engine->getPresetName (second), "DEFAULT");

    // The code passes through two hands: a block takes up the request, then the timer on the
    // message thread applies it. Without a block the timer has nothing to do.
    f.engine->setNextPresetCode (second, false);
    kel::test::pumpFor (250); // the timer ticks a while and must apply nothing
    EXPECT_EQ (f.engine->getCurrentPresetCode(), 1001); // no block has run: nothing applies

    f.block();
    // The preset is applied on this thread while messages are pumped, so plain waiting would never
    // see it.
    ASSERT_TRUE (kel::test::pumpUntil ([&] { return f.engine->getCurrentPresetCode() == second; }));
    EXPECT_EQ (f.param<KelStringParameter> ("PRESET_NAME").getValue(), f.engine->getPresetName (second));
    // The new preset arrives without counting as an edit.
    EXPECT_FALSE (f.param<KelBoolParameter> ("PRESET_MODIFIED").getValue());
}

TEST (KelSource, BlocksDuringAPresetLoadAreSilentAndLoseTheirMidi)
{
    // A library whose second preset names a sample whose file is missing: the
    // warning comes while the preset loads, and a block runs right then.
    kel::test::TempDataFolder folder;
    const auto& root = folder.get();
    // The one sound file that exists. The preset "one" uses it alone, so the engine starts without
    // the missing file being needed.
    kel::test::writeSoundFile (root.getChildFile ("a.wav"), 44100, 1, rate,
                               [] (int, int i) { return 0.3f * (float) std::sin (i * 0.06); });
    root.getChildFile ("c.CHT").replaceWithText (
        "<KEL_INSTRUMENT NAME=\"C\"><SAMPLE><NAME>A</NAME><FILE>a.wav</FILE><FREQ>420</FREQ><NOTE>70</NOTE></SAMPLE>"
        "<SAMPLE><NAME>B</NAME><FILE>missing.wav</FILE><FREQ>440</FREQ><NOTE>72</NOTE></SAMPLE></KEL_INSTRUMENT>");
    root.getChildFile ("p.PST").replaceWithText (
        "<KEL_PRESET_LIST NAME=\"Test\">"
        "<PRESET NAME=\"one\"><VOICE ISCHANTER=\"1\"><NOTE INSTRUMENT=\"C\" SAMPLE=\"A\"/></VOICE></PRESET>"
        "<PRESET NAME=\"two\"><VOICE ISCHANTER=\"1\"><NOTE INSTRUMENT=\"C\" SAMPLE=\"A\"/>"
        "<NOTE INSTRUMENT=\"C\" SAMPLE=\"B\"/></VOICE></PRESET></KEL_PRESET_LIST>");

    // Uses the warning as a hook into the middle of a load: it notes the loading state, queues a
    // note and pulls one block.
    struct BlockOnWarning : WarningPresenter
    {
        BlockOnWarning() { WarningPresenter::setCurrent (this); }
        ~BlockOnWarning() override { WarningPresenter::setCurrent (nullptr); }
        void showWarning (const juce::String&, const juce::String&) override
        {
            // Warnings can come before the test has handed over its engine or prepared it; a block
            // cannot be pulled then.
            if (engine == nullptr || engine->getSampleRate() <= 0)
                return;
            seenLoading = engine->isPresetLoading();
            engine->addMessageToQueue (on (70).withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
            // Another thread plays the audio callback while the loading thread stands inside the
            // warning. The join finishes the block before the load goes on, so out can be read
            // later without a lock.
            std::thread ([this] {
                engine->getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, blockSize));
            }).join();
        }
        KelSource* engine = nullptr;
        bool seenLoading = false;
        juce::AudioBuffer<float> out { 2, blockSize };
    } presenter;

    // Declared after the presenter, as is the engine, so both are destroyed before it and a late
    // warning still finds it.
    kel::test::ScopedServices services;
    KelSource engine;
    engine.prepareToPlay (blockSize, rate);
    // Set after prepareToPlay, so that the hook acts on the load below and not on the start.
    presenter.engine = &engine;

    engine.setCurrentPreset (1002);
    // Also proves that the warning came at all. Without it the buffer checked next would never
    // have been filled.
    EXPECT_TRUE (presenter.seenLoading);
    EXPECT_EQ (presenter.out.getMagnitude (0, blockSize), 0.0f);

    juce::AudioBuffer<float> out (2, blockSize);
    engine.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, blockSize));
    EXPECT_EQ (engine.getCurrentNote(), -1); // the note came during the load: lost
}

TEST (KelSource, AnEngineWithoutALibrarySurvivesWhatAPlayerDoes)
{
    // The false leaves the library out: no chanter notes, no samples and no presets to work with.
    EngineFixture f (false);
    EXPECT_EQ (f.engine->getChanter()->getNumNotes(), 0);

    f.param<KelBoolParameter> ("DRONE_ON").setValue (true, false);
    f.param<KelBoolParameter> ("DRONE_ON_SHORT").setValue (true, false);
    f.param<KelNoteParameter> ("NEXT_NOTE").setValue (70, false);
    // Tuning is worked out from the chanter's fundamental, which has no sample here. The request
    // has to leave a usable pitch, as the last check confirms.
    f.param<KelDoubleParameter> ("LA3_FREQUENCY").setValue (450, false);
    f.param<KelBoolParameter> ("LA440").setValue (true, false);
    f.param<KelDoubleParameter> ("TONE").setValue (3, false);
    f.param<KelBoolParameter> ("TEMPERED").setValue (true, false);
    f.param<KelDoubleParameter> ("DRONE_TUNING_1").setValue (450, false);
    f.param<KelDoubleParameter> ("DRONE_DETUNE_2").setValue (2, false);

    // 200 % 128 is 72, a valid note number that this empty chanter lacks like any other.
    for (const auto& events : { Events { on (70) }, Events { off (70) }, Events { on (200 % 128) }, Events {} })
    {
        const auto& b = f.block (events);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (std::isfinite (b.getSample (ch, i)));
    }
    // No event above can have left a note behind, because there is none to play.
    EXPECT_EQ (f.engine->getCurrentNote(), -1);
    EXPECT_TRUE (std::isfinite (f.engine->getGlobalPitch()));
}

TEST (KelSource, PreferenceSavesAreAskedOnceFromAnyThreadAndNeverWhileBuilding)
{
    EngineFixture f;
    const auto* saver = f.engine->getPrefsSaver();
    ASSERT_NE (saver, nullptr);

    // Building the engine sets the preset name, whose change asks for a save.
    EXPECT_FALSE (saver->isSavePending());
    MessageThreadPoller::pollNow();
    EXPECT_EQ (saver->getNumWrites(), 0);

    // Two threads ask 500 times each, and the name change below adds one more: 1001 requests have
    // to end in a single write.
    const auto ask = [&] {
        for (int i = 0; i < 500; ++i)
            f.engine->savePrefs();
    };
    std::thread a (ask), b (ask);
    a.join();
    b.join();
    f.param<KelStringParameter> ("PRESET_NAME").setValue ("another", false); // and one from a reaction
    EXPECT_TRUE (saver->isSavePending());
    // Nothing is written by the asking threads themselves, so the file appears only with the poll.
    EXPECT_FALSE (KelSource::getPrefsFile().exists());

    MessageThreadPoller::pollNow();
    MessageThreadPoller::pollNow();
    EXPECT_EQ (saver->getNumWrites(), 1);
    const auto written = SafeXmlReader::parseFile (KelSource::getPrefsFile());
    ASSERT_NE (written, nullptr);
    // The settings are gathered when the file is written, not when a save is first asked for, so
    // the last change is in it.
    EXPECT_EQ (written->getStringAttribute ("LastPresetName"), "another");
}

TEST (KelSource, SwapsOnTheMessageThreadWhilePlayingStaySafe)
{
    // A second chanter instrument of two short tones beside the factory library.
    EngineFixture f (true, [] (const juce::File& root) {
        // Periods of 100 and 80 frames give 441 and 551.25 Hz at this rate, the frequencies named
        // in the instrument. START and END lie a whole number of periods apart: 7800 frames are 78
        // periods, 7840 are 98.
        for (const int period : { 100, 80 })
            kel::test::writeSoundFile (
                root.getChildFile ("t" + juce::String (period) + ".wav"), 8000, 1, rate, [period] (int, int i) {
                    return 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * i / period);
                });
        root.getChildFile ("t.CHT").replaceWithText (
            "<KEL_INSTRUMENT NAME=\"Test chanter\">"
            "<SAMPLE><NAME>T70</NAME><FILE>t100.wav</FILE><FREQ>441</FREQ><NOTE>70</NOTE><START>100</START><END>7900</END></SAMPLE>"
            "<SAMPLE><NAME>T74</NAME><FILE>t80.wav</FILE><FREQ>551.25</FREQ><NOTE>74</NOTE><START>80</START><END>7920</END></SAMPLE>"
            "</KEL_INSTRUMENT>");
    });
    auto& engine = *f.engine;
    auto& instruments = f.param<KelStringEnumParameter> ("CHANTER_LIST");
    auto& samples = f.param<KelStringEnumParameter> ("CHANTER_SAMPLE");
    auto& notes = f.param<KelNoteEnumParameter> ("CHANTER_NOTE");
    // The swaps below alternate between the item numbers 1 and 2, so both instruments must be
    // listed.
    ASSERT_EQ (instruments.getNumItems(), 2);

    // The factory chanter stays decoded, so swapping back to it is cheap; the
    // test instrument's audio is decoded and freed at every swap.
    SamplePins keepFactory;
    // Pins each sample of the instruments other than the test one for as long as keepFactory
    // lives.
    for (int k = 0; k < engine.getChanter()->getNumInstruments(); ++k)
        if (engine.getChanter()->getInstrument (k)->getName() != "Test chanter")
            for (int j = 0; j < engine.getChanter()->getInstrument (k)->getNumSamples(); ++j)
                keepFactory.add (engine.getChanter()->getInstrument (k)->getSample (j));

    // Shared by the two threads, hence atomic. The audio thread sets a flag and does not use
    // ASSERT, which would just leave its lambda and let the swaps go on without any audio.
    std::atomic<bool> done { false }, allFinite { true };
    std::atomic<int> blocksPulled { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> out (2, blockSize);
        const int tune[] = { 70, 72, 74, -1, 76, 77, 79, 81, -1, 74 };
        for (int i = 0; ! done; ++i)
        {
            const int note = tune[i % 10];
            // -1 releases the note before it in the list. Adding 9 modulo 10 steps back by one
            // without going negative: at index 3 it gives index 2, note 74.
            const auto message = note < 0 ? off (tune[(i + 9) % 10]) : on (note);
            engine.addMessageToQueue (message.withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
            engine.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, blockSize));
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < blockSize; ++k)
                    if (! std::isfinite (out.getSample (ch, k)))
                        allFinite = false;
            ++blocksPulled;
        }
    });

    // Selects an entry by position through its id, wrapping round the list. The lists change as
    // instruments and notes are swapped, so the count is read afresh and an empty list is left
    // alone.
    const auto pickAny = [] (KelEnumParameter& list, int i) {
        const int count = list.getNumItems();
        if (count > 0)
            list.setSelectedId (list.getItemId (i % count), false);
    };

    for (int i = 0; i < 600; ++i)
    {
        // Let a block or two run between swaps.
        const int seen = blocksPulled;
        for (int wait = 0; wait < 1000 && blocksPulled < seen + 1; ++wait)
            std::this_thread::yield();

        // Five kinds of swap take turns, 120 of each in 600 rounds.
        switch (i % 5)
        {
            // i / 5 counts the turns of this case, so the choice goes 1, 2, 1, 2 and the
            // instrument really changes every time.
            case 0: instruments.setSelectedId (1 + (i / 5) % 2, false); break;
            case 1:
                // The note is chosen first because the samples on offer depend on it. jmax avoids
                // a division by zero when the list of notes is empty.
                notes.setSelectedId (1 + i % juce::jmax (1, notes.getNumItems()), true);
                pickAny (samples, i);
                break;
            case 2:
                // The name is a temporary string, and its raw pointer lasts until the end of the
                // whole statement, so it must not be kept in a variable.
                pickAny (f.param<KelStringEnumParameter> (("DRONE_SAMPLE_" + juce::String (1 + i % 3)).toRawUTF8()), i);
                break;
            case 3:
                f.param<KelBoolParameter> (("DRONE_ON_" + juce::String (1 + i % 3)).toRawUTF8())
                    .setValue (i % 2 == 0, false);
                break;
            default:
                // Rounds 4, 54, 104 and so on load a preset, 1002 and 1001 in turn, twelve times
                // in all. The other rounds of this case switch the drones.
                if (i % 50 == 4)
                    engine.setCurrentPreset (i % 100 == 4 ? 1002 : 1001);
                else
                    f.param<KelBoolParameter> ("DRONE_ON").setValue (i % 2 == 0, false);
                break;
        }
    }

    // Set before the join, since the audio loop ends on nothing else. The flags are read after the
    // join, when no block is running any more.
    done = true;
    audio.join();
    EXPECT_TRUE (allFinite.load());
    EXPECT_GT (blocksPulled.load(), 0);
    EXPECT_TRUE (f.warnings.warnings.empty());
}

TEST (KelSource, EveryKnobAtItsMaximumNeverLeavesFullScale)
{
    EngineFixture f;
    const juce::StringArray switches { "DRONE_ON",    "CHANTER_SECOND_ACTIVE",
                                       "EQ_DRO_ON",   "EQ_CHT_ON",
                                       "REV_DRO_ON",  "REV_CHT_ON",
                                       "HUMANIZE_ON", "VALVE_ON",
                                       "SPREAD_ON",   "DELAY_ON",
                                       "FLANGER_ON",  "VIBRATO_ON",
                                       "METRONOME_ON" };
    // Matched against the start of a knob's name, so a new knob with one of these prefixes is
    // included without a change here.
    const juce::StringArray knobPrefixes { "VOLUME",
                                           "GAIN",
                                           "EQ_",
                                           "REV_",
                                           "HUMANIZE_",
                                           "VALVE_",
                                           "SPREAD_",
                                           "DELAY_",
                                           "FLANGER_",
                                           "VIBRATO_",
                                           "METRONOME_VOLUME",
                                           "CHANTER_GAIN",
                                           "CHANTER_SECOND_PRESENCE",
                                           "DRONE_GAIN_" };
    for (const auto& name : switches)
        f.param<KelBoolParameter> (name.toRawUTF8()).setValue (true, false);
    auto& registry = *f.engine->getParameterManager();
    for (int i = 0; i < registry.getNumParameters(); ++i)
        if (auto* knob = dynamic_cast<KelDoubleParameter*> (registry.getParameterAt (i)))
            for (const auto& prefix : knobPrefixes)
                if (knob->getName().startsWith (prefix))
                    knob->setValue (knob->getMaximum(), false);

    f.block ({ on (77) });
    // 30 s are 2583 blocks, long enough for effects that feed back on themselves to build up.
    for (int i = 0; i < (int) (30 * rate / blockSize); ++i)
    {
        const auto& b = f.block();
        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < blockSize; ++s)
            {
                const float x = b.getSample (ch, s);
                // The finite check matters as much as the limit. ASSERT stops at the first bad
                // sample and names its block, where an EXPECT could report thousands.
                ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 1.0f) << "block " << i << ": " << x;
            }
    }
}

TEST (KelSource, TapsAreTimedByTheirStampsWhateverTheBlockSize)
{
    // Taps 0.4 s apart, with blocks of any size pulled between them: 150 bpm,
    // or an echo of 0.4 s unsynced.
    for (const int frames : { 32, 512, 2048 })
    {
        // With 1 the echo is set as a time in seconds, with 3 as a tempo.
        for (const int sync : { 1, 3 })
        {
            SCOPED_TRACE (juce::String (frames) + " frames a block, sync " + juce::String (sync));
            EngineFixture f (false);
            f.set ({ { "DELAY_SYNC_LIST", sync } });
            f.block ({}, frames);
            // Stamps are in milliseconds: 1000 and 1400 are 0.4 s apart, and 60 / 0.4 gives 150
            // bpm. The blocks pulled in between last from 1.5 to 93 ms in all, so a time counted
            // in blocks would be far off and differ with their size.
            f.engine->tap (1000.0);
            f.block ({}, frames);
            f.block ({}, frames);
            f.engine->tap (1400.0);
            f.block ({}, frames);
            if (sync == 1)
                EXPECT_NEAR (f.param<KelDoubleParameter> ("DELAY_TIME").getValue(), 0.4, 1e-9);
            else
                EXPECT_NEAR (f.param<KelDoubleParameter> ("DELAY_TEMPO").getValue(), 150.0, 1e-9);
        }
    }
}
