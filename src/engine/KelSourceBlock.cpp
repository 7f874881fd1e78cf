// The engine's block routine, on the audio thread: MIDI intake, the note
// decision, pitch, rendering, mixing and metering.

#include "KelSource.h"
#include "OutputSafetyStage.h"

#include "app/DiagnosticLog.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelNoteParameter.h"
#include "app/Tracer.h"
#include "effects/EffectSource.h"
#include "effects/KelDelay.h"
#include "effects/KelEQ.h"
#include "effects/KelFlanger.h"
#include "effects/KelHumanize.h"
#include "effects/KelReverb.h"
#include "effects/KelSpreader.h"
#include "effects/KelVibrato.h"
#include "effects/Metronome.h"
#include "input/BWWReader.h"
#include "input/EngineMapper.h"
#include "input/MorvinControl.h"

#include <cmath>

namespace
{
constexpr double idleAfterSeconds = 10.0;
constexpr double meterPeriodSeconds = 0.1;
constexpr double silentRmsSum = 2e-6;
constexpr float ln10f = 2.3025851249694824f;
} // namespace

// Maps an RMS amplitude to a meter step of 3 dB, counted up from -21 dB: (20 log10 p + 21) / 3.
// For example 1.0 gives 7, 0.5 is about -6 dB and gives 4.99, rounded to 5, and 0.1 is -20 dB and
// gives 0.33, rounded to 0. Nothing caps the top, so an amplitude above 1 can exceed 7.
int KelSource::levelOf (double p)
{
    // The logarithm of zero is minus infinity, so very small values leave before it is taken.
    if (p < 1e-6)
        return 0;

    const double x = ((20.0 * (double) std::log ((float) p) / (double) ln10f + 21.0) * 7.0) / 21.0;
    const double level = std::nearbyint (x); // halves to even
    return level < 0 ? 0 : (int) level;
}

// Runs one block in a fixed order: collect MIDI, test for idleness, decide the note, set the
// pitch, render, then close a finished fade. Two early exits, a preset being applied and an idle
// engine, clear the output themselves, since nothing after them writes it.
void KelSource::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int start, int n)
{
    idleBlock = false;
    holdTime = midiHoldTime != nullptr ? (float) midiHoldTime->getValue() : 0.1f;

    // While a preset is applied the block is silent and its MIDI is dropped.
    if (presetLoading)
    {
        buffer.clear (start, n);
        return;
    }

    take->beginBlock();

    // A panic asked for by a page stops the chanter here, between two blocks.
    mapper.forEngine().notifyStartMidiBufferProcess();

    const float vol = (float) volume->getValue();
    const float gn = (float) gain->getValue();
    const float bal = (float) balance->getValue();

    // With the last argument true, notes played on the on-screen keyboard are injected into midi.
    // This has to come before the isEmpty test below, or a block holding just such a note would
    // count as empty.
    keyboardState.processNextMidiBuffer (midi, start, n, true);

    const double blockSeconds = n / sampleRate;
    delay->time();

    const bool emptyPass = midi.isEmpty();
    const juce::MidiBuffer* events = &midi;
    // The sensor gets its turn even without incoming MIDI, and its result replaces the events.
    // That happens before the idle test, so a note it produces keeps the engine from going idle.
    if (emptyPass)
    {
        events = &sensorControl->processMIDIMessage (midi, (float) (n / sampleRate));
        mapper.forEngine().notifyEndMidiBufferProcess (true);
    }

    // Idle: nothing plays, nothing is pending, and the output has long been
    // silent. Not while recording: the file and the take's clock keep time.
    if (events->isEmpty() && ! playerIsPlaying->getValue() && ! chanter->isPlaying() && ! drones->isPlaying()
        && nextPresetCode == -1 && nextNote->getValue() == -1 && ! metronomeOn->getValue() && ! recorder->isRecording()
        && ! take->isRecording() && silenceSeconds > idleAfterSeconds)
    {
        // silenceSeconds is left as it is, so the following blocks stay idle until one of the
        // conditions above changes. The meter state is zeroed so that no old peak is shown when
        // sound returns.
        buffer.clear (start, n);
        levelLeft->setValue (0, false);
        levelRight->setValue (0, false);
        meterTime = peakLeft = peakRight = 0;
        idleBlock = true;
        tunePlayer->silenceDone();
        return;
    }

    // Here the incoming messages are the sensor's raw data, so they are turned into events before
    // decideNote reads them.
    if (! emptyPass && mapper.forEngine().isCurrentControlerRaw())
        events = &sensorControl->processMIDIMessage (midi, (float) (n / sampleRate));

    // A playing tune is decided in slices; live MIDI and a block that
    // carries the player's silence are decided once for the whole block.
    const bool sliced = tunePlayer->isTuneLoaded() && playerIsPlaying->getValue() && ! tunePlayer->isSilencePending();
    // The first slice is decided here and the later ones inside renderChanter. When the block is
    // not sliced, firstSlice equals n and the render loop ends after one pass.
    const int firstSlice = sliced ? juce::jmin (n, playerSliceFrames) : n;

    bool restrike = false;
    decisionFrame = 0;
    decideNote (*events, firstSlice, restrike);
    midi.clear(); // nothing goes on to the device

    const float pitchFactor = computePitchFactor();
    // The pitch depends on currentNote through the glissando, so it is computed after the note
    // decision and before rendering.
    chanter->setGlobalPitch ((double) pitchFactor * globalPitch * humanizePitch);

    renderAndMix (buffer, start, n, firstSlice, restrike, vol, gn, bal, blockSeconds);

    // Tested after rendering, so the last frames of the fade have been produced before the chanter
    // is stopped.
    if (releasing && chanter->hasFadedOut())
        finishRelease();
}

// Reduces all sources to one note for the first n frames. The candidate starts at -2 for "no
// decision", becomes -1 for a release or a note number for a strike, then a loaded tune may
// replace it, and a request in nextNote overrides both. applyNote carries out the result.
void KelSource::decideNote (const juce::MidiBuffer& events, int n, bool& restrike)
{
    int candidate = -2;
    const bool hadEvents = ! events.isEmpty();

    for (const auto metadata : events)
    {
        auto message = metadata.getMessage();
        Tracer::traceMIDI (message);
        if (! mapper.forEngine().processMidiMessage (message))
            continue;

        if (message.isNoteOn())
        {
            // A later note-on replaces an earlier one, and a release counts only while no note-on
            // has been seen. With 60 sounding, "off 60, on 62" and "on 62, off 60" both give 62,
            // so an overlap between two keys leaves no gap. A note-on with velocity 0 is handled
            // as a release.
            candidate = mapper.forEngine().getRewrittenNote();
            velocityFactor = midiVelocity->getValue() ? message.getVelocity() / 127.0 : 1.0;
        }
        else if (message.isNoteOff (true) && candidate == -2 && message.getNoteNumber() == currentNote)
        {
            candidate = -1;
        }
    }

    if (hadEvents)
        mapper.forEngine().notifyEndMidiBufferProcess (false);

    // A queued preset waits for the message thread's timer.
    if (nextPresetCode != -1)
        presetMarked = true;

    if (tunePlayer->isTuneLoaded())
    {
        // The tune receives the live candidate and returns the one to use, with time advanced by n
        // frames. Its notes play at full velocity, whatever the last live key left in
        // velocityFactor.
        candidate = tunePlayer->getCurrentNote (n / sampleRate, candidate);
        velocityFactor = 1.0;
    }

    int note;
    if (candidate == -2)
    {
        // No decision means the present state goes on, be it a sounding note or silence at -1.
        note = currentNote;
        restrike = false;
    }
    else
    {
        note = candidate;
        restrike = ! tunePlayer->isTuneLoaded();
    }

    // Taken in one step: a key pressed while this block reads stays for the next.
    const int request = nextNote->getValue() == -1 ? -1 : nextNote->takeValue (-1, true);
    // In nextNote, -1 means no request, -2 asks for silence and a value from 0 up is a note. The
    // -2 is turned into the -1 that applyNote reads as silence.
    if (request >= 0)
        note = request;
    else if (request == -2)
        note = -1;

    applyNote (note, n, restrike);
}

// Decides the later slices of a block from the tune alone: live MIDI and nextNote were read once,
// in decideNote. A return of -2 keeps the current note.
void KelSource::decidePlayerNote (int n, bool& restrike)
{
    const int candidate = tunePlayer->getCurrentNote (n / sampleRate, -2);
    restrike = false;
    applyNote (candidate == -2 ? currentNote.load() : candidate, n, restrike);
}

// Moves the chanter, the drones and the take from currentNote to note, and counts silence towards
// the fade. n is the length of the stretch being decided, so the sliced calls of one block add up
// to its full length. On return, restrike tells whether the same note was struck again.
void KelSource::applyNote (int note, int n, bool& restrike)
{
    // A note the chanter does not have is treated as silence.
    const int newNote = (note >= 0 && chanter->checkNoteExist (note)) ? note : -1;

    if (newNote == -1)
    {
        if (currentNote != -1)
        {
            previousNote = currentNote;
            chanter->midiNoteOff (currentNote, 0);
            addTakeNote (currentNote, false);
        }
        currentNote = -1;
        restrike = false;
    }
    else
    {
        if (releasing)
        {
            // A note during the fade takes over as an ordinary switch.
            chanter->cancelRelease();
            drones->cancelRelease();
            releasing = false;
        }

        // The chanter is started before midiNoteOn below. The drones join it when their automatic
        // mode is on, and droneOn is updated to match.
        if (chanterStopped)
        {
            chanter->startPlaying (true);
            if (droneAutoOnOff != nullptr && droneAutoOnOff->getValue())
            {
                drones->startPlaying (false);
                droneOn->setValue (true, true);
            }
            chanterStopped = false;
            startRecorderIfArmed();
        }

        if (newNote != currentNote)
        {
            if (currentNote != -1)
            {
                previousNote = currentNote;
                chanter->midiNoteOff (currentNote, 0);
                addTakeNote (currentNote, false);
            }
            chanter->midiNoteOn (newNote, 0);
            // previousNote equals newNote only when silence lay between them: 62, off, 62 gives
            // true, while 62 to 65 has just set previousNote to 62 and gives false. If the note is
            // unchanged this branch is skipped and the caller's value stands, so a repeated live
            // note-on remains a restrike.
            restrike = newNote == previousNote;
            addTakeNote (newNote, true);
        }

        currentNote = newNote;
        silenceSamples = 0;
    }

    currentNoteParameter->setValue (newNote, false);

    if (! chanterStopped && currentNote == -1)
    {
        if (releasing)
        {
            // Something restarted the chanter (a preset load): fade it again.
            if (! chanter->isReleasing())
                chanter->beginRelease();
        }
        else
        {
            // The hold time bridges short gaps between notes. At 48000 Hz with 480-frame blocks
            // and a hold of 0.1 s, ten silent blocks reach exactly 4800 samples, which is not more
            // than the hold, so the fade begins in the eleventh.
            silenceSamples += (float) n;
            if (silenceSamples / sampleRate > holdTime)
            {
                // A fade over the blocks that follow rather than a cut at this
                // block's start; finishRelease stops what has faded.
                chanter->beginRelease();
                if (droneAutoOnOff != nullptr && droneAutoOnOff->getValue())
                    drones->beginRelease();
                releasing = true;
            }
        }
    }
}

// Ends the fade begun in applyNote. The drones are stopped only if they were fading too, so drones
// started by hand play on. Setting chanterStopped makes the next note go through the full start
// again.
void KelSource::finishRelease()
{
    releasing = false;
    chanter->stopPlaying();
    if (drones->isReleasing())
    {
        drones->stopPlaying();
        droneOn->setValue (false, true);
    }
    chanterStopped = true;
    silenceSamples = 0;
    stopRecording (false);
}

// Returns the factor for the bend in use, multiplied by the glissando. The upward bend comes
// first, then the downward one, both in semitones, then the plain wheel factor. With an emphasis
// of 50, e is 1.5: an upward bend of 2 becomes 3 semitones, a factor of 1.189, and a wheel factor
// of 1.02 becomes 1.03.
float KelSource::computePitchFactor()
{
    const float e = (float) (pitchBendEmphasizer->getValue() / 100.0 + 1.0);
    double f;
    if (std::abs (pitchBendUp->getValue()) > 1e-6)
        f = std::pow (2.0, pitchBendUp->getValue() * e / 12.0);
    else if (std::abs (pitchBendDown->getValue()) > 1e-6)
        f = std::pow (2.0, e * pitchBendDown->getValue() / -12.0);
    else
        f = e * (pitchBend->getValue() - 1.0) + 1.0;

    float pitchFactor = (float) f;
    // Compared before the glissando is applied, so a glissando alone adds no pitch wheel entry to
    // the take.
    if (std::abs (pitchFactor - lastPitchFactor) > 1e-6)
    {
        addTakePitchWheel();
        lastPitchFactor = pitchFactor;
    }

    if (midiGlissando->getValue() && glissandoNote->getValue() > 0 && currentNote != -1)
    {
        const int target = mapper.forEngine().translateChanterToInstrumentNote (glissandoNote->getValue());
        if (chanter->checkNoteExist (target))
        {
            const float ft = chanter->getMidiNoteFrequency (target);
            const float fc = chanter->getMidiNoteFrequency (currentNote);
            const double r = glissandoRate->getValue();
            // The rate shapes the curve: 0 is linear, above 0 rises early and below 0 rises late.
            // A position of 0.25 becomes 0.5 at rate 1 and 0.0625 at rate -1.
            const float g = (float) std::pow (glissando->getValue(), r > 0 ? 1.0 / (r + 1.0) : 1.0 - r);
            if (fc > 0)
                pitchFactor = pitchFactor * (g * (ft / fc - 1.0f) + 1.0f);
        }
    }

    return pitchFactor;
}

// Renders what has been decided, then decides the next slice, until n frames are filled. If
// playerSliceFrames were 128, a block of 300 would be rendered as 128, 128 and 44. The last
// stretch is clipped to the block's end.
void KelSource::renderChanter (int n, int firstSlice, bool restrike)
{
    // Both rows up to each of the player's decisions; its next note starts
    // at the slice's first frame.
    restruckSlices = 0;
    int done = 0, length = firstSlice;
    for (int slice = 0;; ++slice)
    {
        // One bit per slice, read later by the staccato step. The 64-bit mask limits a block to 64
        // slices.
        if (restrike)
            restruckSlices |= (juce::uint64) 1 << slice;
        chanter->prepareAudioBuffer (chanterBuffer, done, length, 0);
        chanter->prepareAudioBuffer (harmonyBuffer, done, length, 1);
        done += length;
        if (done >= n)
            break;

        length = juce::jmin (playerSliceFrames, n - done);
        decisionFrame = done;
        decidePlayerNote (length, restrike);
        // A new note changes the glissando's starting frequency, so the pitch is worked out again
        // for each slice.
        chanter->setGlobalPitch ((double) computePitchFactor() * globalPitch * humanizePitch);
    }
    decisionFrame = 0;
}

void KelSource::renderAndMix (juce::AudioBuffer<float>& buffer, int start, int n, int firstSlice, bool restrike,
                              float vol, float gn, float bal, double blockSeconds)
{
    // Only the frames this block uses.
    for (auto* b : { &chanterBuffer, &harmonyBuffer, &droneBuffer, &auxBuffer })
        b->clear (0, n);

    // The order of the chain shapes the sound: humanize and vibrato touch just the main voice, the
    // harmony and valve join after them, and the delay, reverb and EQ then treat the sum.
    renderChanter (n, firstSlice, restrike);
    humanize->processEffect (chanterBuffer.getWritePointer (0), chanterBuffer.getWritePointer (1), n);
    const double humanVolume = humanizeVolume;
    vibrato->processEffect (chanterBuffer.getWritePointer (0), chanterBuffer.getWritePointer (1), n);

    const float presence = (float) secondPresence->getValue();
    if (secondActive->getValue() && n > 0 && presence != 0)
        for (int ch = 0; ch < 2; ++ch)
            chanterBuffer.addFrom (ch, 0, harmonyBuffer, ch, 0, n, presence);

    if (valveOn->getValue())
    {
        valve->prepareAudioBuffer (auxBuffer, 0, n);
        // Bounded, or a deep volume drift would boost the valve stored in the
        // delay and reverb tails into a burst when the drift comes back up.
        const float valveGain = (float) (1.0 / juce::jmax (humanVolume, 0.5));
        if (n > 0 && valveGain != 0 && std::isfinite (valveGain))
            for (int ch = 0; ch < 2; ++ch)
                chanterBuffer.addFrom (ch, 0, auxBuffer, ch, 0, n, valveGain);
    }

    for (auto* effect : { (KelGenericEffect*) delay, (KelGenericEffect*) chanterReverb, (KelGenericEffect*) chanterEq })
        effect->processEffect (chanterBuffer.getWritePointer (0), chanterBuffer.getWritePointer (1), n);

    drones->prepareAudioBuffer (droneBuffer, 0, n, 0);
    for (auto* effect : { (KelGenericEffect*) droneReverb, (KelGenericEffect*) droneEq })
        effect->processEffect (droneBuffer.getWritePointer (0), droneBuffer.getWritePointer (1), n);

    buffer.clear (start, n);
    const bool twoChannels = buffer.getNumChannels() > 1;
    const int mode = outputMode;
    const bool mute = chanterMute->getValue();
    const bool dronesFollow = droneAutoOnOff != nullptr && droneAutoOnOff->getValue();

    // Adds a path's left (and right) channel to the output channels the mode chooses.
    const auto mix = [&] (const juce::AudioBuffer<float>& path, float g, bool isChanter) {
        if (g == 0)
            return;
        // Mode 1 keeps each path in stereo. Mode 2 puts the chanter on the left and the drones on
        // the right, so a one-channel output gets no drones. Mode 3 sends the path's left channel
        // to both sides. Any other value adds nothing.
        switch (mode)
        {
            case 1:
                buffer.addFrom (0, start, path, 0, 0, n, g);
                if (twoChannels)
                    buffer.addFrom (1, start, path, 1, 0, n, g);
                break;
            case 2:
                if (isChanter)
                    buffer.addFrom (0, start, path, 0, 0, n, g);
                else if (twoChannels)
                    buffer.addFrom (1, start, path, 0, 0, n, g);
                break;
            case 3:
                buffer.addFrom (0, start, path, 0, 0, n, g);
                if (twoChannels)
                    buffer.addFrom (1, start, path, 0, 0, n, g);
                break;
            default: break;
        }
    };

    // Staccato silences what restruck: the block, or the player's slice.
    if (restruckSlices != 0 && midiStaccato->getValue())
        for (int slice = 0; slice < 64; ++slice) // a bit each
            if ((restruckSlices >> slice) & 1)
            {
                // Slice 0 has its own length because an unsliced block is one slice of n frames.
                // The path is cleared after its effects, so the delay and reverb tails within the
                // slice go silent too.
                const int from = slice * playerSliceFrames;
                chanterBuffer.clear (from, slice == 0 ? firstSlice : juce::jmin (playerSliceFrames, n - from));
            }

    // The gain glides to its target instead of jumping at the block's edge. The multiplication is
    // skipped once it rests at exactly 1.
    humanGain.setTargetValue ((float) humanVolume);
    if (humanGain.isSmoothing() || humanGain.getCurrentValue() != 1.0f)
        humanGain.applyGain (chanterBuffer, n);

    if (! mute)
        mix (chanterBuffer, (float) (velocityFactor.load() * vol * gn), true);

    // Balance scales the drones alone. Muting the chanter silences them only when they follow it
    // automatically.
    if (! (mute && dronesFollow))
        mix (droneBuffer, gn * bal * vol, false);

    if (twoChannels)
    {
        for (auto* effect : { (KelGenericEffect*) flanger, (KelGenericEffect*) spreader })
            effect->processEffect (buffer.getWritePointer (0, start), buffer.getWritePointer (1, start), n);
    }

    OutputSafetyStage::apply (buffer, start, n);

    // The WAV file takes the output here; the click below never reaches it.
    recorder->write (buffer, start, n);

    if (metronomeOn->getValue())
    {
        metronome->prepareAudioBuffer (auxBuffer, 0, n);
        // The mono modes render the click on the left only; "same sound
        // left and right" must not leave it in one ear.
        if (n > 0 && vol != 0)
            for (int ch = 0; ch < buffer.getNumChannels() && ch < 2; ++ch)
                buffer.addFrom (ch, start, auxBuffer, mode == 3 ? 0 : ch, 0, n, vol);
        // The click was added after the first pass, so the sum goes through the stage again.
        OutputSafetyStage::apply (buffer, start, n);
    }

    meter (buffer, start, n, blockSeconds);
    take->advance (blockSeconds);
}

// Measures the finished output, including the click. It feeds silenceSeconds, which processBlock
// reads for its idle test, and gathers the loudest block RMS between two meter updates.
void KelSource::meter (const juce::AudioBuffer<float>& buffer, int start, int n, double blockSeconds)
{
    const auto rmsOf = [&] (int ch) -> double {
        if (n <= 0 || ch >= buffer.getNumChannels())
            return 0.0;
        const float* x = buffer.getReadPointer (ch, start);
        double sum = 0;
        for (int i = 0; i < n; ++i)
            sum += (double) (x[i] * x[i]);
        return (double) (float) std::sqrt (sum / n);
    };

    double rmsLeft = rmsOf (0), rmsRight = rmsOf (1);
    if (rmsLeft + rmsRight < silentRmsSum)
    {
        rmsLeft = rmsRight = 0;
        silenceSeconds = silenceSeconds + blockSeconds;
    }
    else
    {
        silenceSeconds = 0;
    }

    meterTime += blockSeconds;
    if (meterTime > meterPeriodSeconds)
    {
        // The block that crosses the period publishes the maxima of the blocks before it. With
        // 0.01 s blocks, that is about every eleventh block.
        levelLeft->setRawValue (levelOf (peakLeft), true);
        levelRight->setRawValue (levelOf (peakRight), true);
        meterTime = peakLeft = peakRight = 0;
    }
    else
    {
        peakLeft = juce::jmax (peakLeft, rmsLeft);
        peakRight = juce::jmax (peakRight, rmsRight);
    }
}
