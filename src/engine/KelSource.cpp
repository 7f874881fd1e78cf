/*
 * Builds, wires and tears down the sound engine, reacts to its parameters and feeds the audio
 * device block by block. Construction goes from the parameters to the effects, the voices and the
 * parts that take references to them, then loads instruments, presets and preferences before
 * saving, the timer, the poller and the recorder thread start. Until prepareToPlay has set the
 * sample rate and sized the scratch buffers, getNextAudioBlock gives silence; after that it
 * collects the waiting MIDI and hands it to processBlock piece by piece. parameterChanged turns
 * parameter changes into calls on the voices, recorders and preferences, and engineLock keeps
 * starts and stops of the voices apart from a block being rendered.
 */
#include "KelSource.h"

#include "app/DataFolder.h"
#include "app/DiagnosticLog.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/KelStringParameter.h"
#include "app/MessageThreadPoller.h"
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

#include <KelResources.h>

#include <cmath>

namespace
{
// Only a starting size: prepareToPlay resizes the buffers to largestBlock, and scratchCapacity
// stays 0 until then.
constexpr int initialScratch = 1024;
constexpr int presetTimerMs = 100;
constexpr int recorderThreadStopMs = 2000;
constexpr int midiBytesPerBlock = 8192; // room for a busy block without allocating
} // namespace

static_assert (WavRecorder::stageFrames >= KelSource::largestBlock, "the block's output fits the recorder's stage");

double KelSource::aboveFundamental (int fundamentalNote)
{
    // Equal temperament, 12 semitones to a doubling: note 69 gives 1, note 57 gives 2^(12/12) = 2,
    // and a note above 69 gives less than 1.
    return std::pow (2.0, (69 - fundamentalNote) / 12.0);
}

template <typename Kind> Kind* KelSource::own (const char* name)
{
    // Takes the parameter through the ownership record, which gives it back when the engine goes;
    // parameters that are only read go through find alone.
    return owned.take (find<Kind> (name));
}

KelSource::KelSource()
    : parameterManager (std::make_unique<KelParameterManager> (false)), dataFolder (DataFolder::get().getFullPathName())
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto* b : { &chanterBuffer, &harmonyBuffer, &droneBuffer, &auxBuffer })
        b->setSize (2, initialScratch);
    // Storage for both MIDI buffers is reserved here: blockMidi for the block, and the collector's
    // own buffer through the inherited ensureStorageAllocated.
    blockMidi.ensureSize (midiBytesPerBlock);
    ensureStorageAllocated (midiBytesPerBlock);

    catalogue = std::make_unique<DirectoryManagerGroup> (dataFolder);
    valveArchive = catalogue->addMemoryBlock (KelResources::valve_FXL_zip, KelResources::valve_FXL_zipSize);
    metronomeArchive = catalogue->addMemoryBlock (KelResources::metronome_FXL_zip, KelResources::metronome_FXL_zipSize);

    volume = own<KelDoubleParameter> ("VOLUME");
    balance = own<KelDoubleParameter> ("BALANCE");
    gain = own<KelDoubleParameter> ("GAIN");
    presetModified = own<KelBoolParameter> ("PRESET_MODIFIED");
    presetUser = own<KelBoolParameter> ("PRESET_USER");
    presetFactory = own<KelBoolParameter> ("PRESET_FACTORY");
    presetName = own<KelStringParameter> ("PRESET_NAME");
    presetImage = own<KelStringParameter> ("PRESET_IMAGE");
    presetFolder = own<KelStringParameter> ("PRESET_FOLDER");
    presetList = own<KelStringEnumParameter> ("PRESET_LIST");
    presetFolderChooserList = own<KelStringEnumParameter> ("PRESET_FOLDER_CHOOSER_LIST");
    presetChooserList = own<KelStringEnumParameter> ("PRESET_CHOOSER_LIST");
    presetListPlug = own<KelStringEnumParameter> ("PRESET_LIST_PLUG");
    overrideA = own<KelBoolParameter> ("OVERRIDE");
    la440 = own<KelBoolParameter> ("LA440");
    la3Frequency = own<KelDoubleParameter> ("LA3_FREQUENCY");
    tone = own<KelDoubleParameter> ("TONE");
    tempered = own<KelBoolParameter> ("TEMPERED");
    chanterMute = own<KelBoolParameter> ("CHT_MUTE");
    pitchBend = own<KelDoubleParameter> ("PITCHBEND");
    pitchBendUp = own<KelDoubleParameter> ("PITCHBENDUP");
    pitchBendDown = own<KelDoubleParameter> ("PITCHBENDDOWN");
    glissandoNote = own<KelNoteParameter> ("GLISSANDO_NOTE");
    glissando = own<KelDoubleParameter> ("GLISSANDO");
    // Looked up with find although its neighbours are owned: the engine only reads this one.
    midiGlissando = find<KelBoolParameter> ("MIDI_GLISSANDO");
    glissandoRate = own<KelDoubleParameter> ("GLISSANDO_RATE");
    droneOn = own<KelBoolParameter> ("DRONE_ON");
    droneOnShort = own<KelBoolParameter> ("DRONE_ON_SHORT");
    fondTuning = own<KelDoubleParameter> ("FOND_TUNING");
    levelLeft = own<KelDoubleParameter> ("LEVEL_LEFT");
    levelRight = own<KelDoubleParameter> ("LEVEL_RIGHT");
    recorderAutoStop = own<KelBoolParameter> ("RECORDER_AUTO_STOP");
    playerIsRecording = own<KelBoolParameter> ("PLAYER_ISRECORDING");
    recorderIsRecording = own<KelBoolParameter> ("RECORDER_ISRECORDING");
    recorderLastFile = own<KelStringParameter> ("RECORDER_LAST_FILE");
    currentNoteParameter = own<KelNoteParameter> ("CURRENT_NOTE");
    presetLastImportExport = own<KelStringParameter> ("PRESET_LAST_IMPORT_EXPORT");
    midiLastImportExport = own<KelStringParameter> ("MIDI_LAST_IMPORT_EXPORT");
    midiStaccato = own<KelBoolParameter> ("MIDI_STACCATO");
    midiVelocity = own<KelBoolParameter> ("MIDI_VELOCITY");
    nextNote = own<KelNoteParameter> ("NEXT_NOTE");
    backgroundAllowed = own<KelBoolParameter> ("BACKGROUND_ALLOWED");

    pitchBendEmphasizer = find<KelDoubleParameter> ("PITCHBEND_EMPHASIZER");
    fundamental = find<KelNoteParameter> ("FONDAMENTAL");
    valveOn = find<KelBoolParameter> ("VALVE_ON");
    valveVolume = find<KelDoubleParameter> ("VALVE_VOLUME");
    metronomeOn = find<KelBoolParameter> ("METRONOME_ON");
    secondActive = find<KelBoolParameter> ("CHANTER_SECOND_ACTIVE");
    secondPresence = find<KelDoubleParameter> ("CHANTER_SECOND_PRESENCE");
    playerIsPlaying = find<KelBoolParameter> ("PLAYER_ISPLAYING");
    spreadOn = find<KelBoolParameter> ("SPREAD_ON");
    // The cast gives null when the shared parameter is missing or of another kind, which is why
    // audioOutputType is tested before each use.
    audioOutputType = dynamic_cast<KelEnumParameter*> (KelParameterManager::getCommonParameter ("AUDIO_OUTPUT_TYPE"));
    droneAutoOnOff = dynamic_cast<KelBoolParameter*> (KelParameterManager::getCommonParameter ("DRONE_AUTO_ON_OFF"));
    midiHoldTime = dynamic_cast<KelDoubleParameter*> (KelParameterManager::getCommonParameter ("MIDI_HOLDTIME"));

    metronomeTempo = find<KelDoubleParameter> ("METRONOME_TEMPO");
    playerLastFile = find<KelStringParameter> ("PLAYER_LAST_FILE");

    // Recording cannot be switched on by the user until a file name is known; the
    // RECORDER_LAST_FILE branch of parameterChanged makes the parameter editable again.
    recorderIsRecording->setEditable (false);
    recorder = std::make_unique<WavRecorder> (*recorderIsRecording);
    take = std::make_unique<MidiTakeRecorder>();
    recorderLastFile->setUseless (true);
    prefs = std::make_unique<KelPreferences> (*parameterManager);

    presetName->setValue (defaultPresetName, false);

    auto& registry = *parameterManager;
    // The array owns the effects and the members only borrow them. add returns the pointer it was
    // given as the base type, so each cast must name the class built on its own line.
    chanterReverb = static_cast<KelReverb*> (effects.add (new KelReverb (registry, true)));
    droneReverb = static_cast<KelReverb*> (effects.add (new KelReverb (registry, false)));
    chanterEq = static_cast<KelEQ*> (effects.add (new KelEQ (registry, true)));
    droneEq = static_cast<KelEQ*> (effects.add (new KelEQ (registry, false)));
    spreader = static_cast<KelSpreader*> (effects.add (new KelSpreader (registry)));
    delay = static_cast<KelDelay*> (effects.add (new KelDelay (registry)));
    flanger = static_cast<KelFlanger*> (effects.add (new KelFlanger (registry)));
    vibrato = static_cast<KelVibrato*> (effects.add (new KelVibrato (registry)));
    humanize = static_cast<KelHumanize*> (effects.add (new KelHumanize (registry, *this)));

    chanter = std::make_unique<KelChanterSource> (registry, dataFolder);
    chanter->setTotalSwitchTime (0.0046f);
    chanter->setCrossfadeShare (41.0f);
    chanter->setDipLevel (0.456f);

    drones = std::make_unique<KelDroneSource> (registry);
    // Both voices get the very lock that getNextAudioBlock tries to take, so a swap they make
    // under it cannot overlap a block.
    chanter->setRenderLock (engineLock);
    drones->setRenderLock (engineLock);
    // Must follow the chanter and the drones, because it is built on references to both.
    valve = std::make_unique<EffectSource> (*chanter, *drones, registry, valveArchive);
    metronome = std::make_unique<Metronome> (registry, metronomeArchive, *this);
    tunePlayer = std::make_unique<BWWReader> (registry, *this);
    mapper.create (mapperHost);

    loadInstruments();
    loadPresetLists();
    buildPresetList();

    // Needs the mapper created above, since it is given the engine's view of it.
    sensorControl = std::make_unique<MorvinControl> (registry, mapper.forEngine());

    // Gives the engine a preset before the preferences are read, as these may select another one
    // or none. The code equals the initial value of currentPresetCode.
    setCurrentPreset (1001);
    loadPrefs();

    if (audioOutputType != nullptr)
        audioOutputType->addChangeListener (this);
    midiVelocity->addChangeListener (this);
    // Registering a listener does not report the present value, so the current mode is applied by
    // hand once.
    applyOutputMode();

    // Comes after loadPrefs, so the savePrefs requests that loading sets off do not write back
    // half-restored settings.
    prefs->startSaving ([this] { return buildPrefs(); });

    // The preset that a block queues is applied here, on the message thread.
    startTimer (presetTimerMs);

    recorderPollerTask = MessageThreadPoller::addTask ([this] { pollRecorders(); });
    MessageThreadPoller::ensureRunning();
    recorder->startThread();
}

KelSource::~KelSource()
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopTimer();

    // A recording still running ends as a whole file; an unfinished take is dropped.
    stopRecording (true);
    take->stop();
    // The task captures this, so it must be gone before the engine is. No later poll will then
    // close a stopped recording, which is why closeStopped is called directly next, before the
    // writing thread ends.
    MessageThreadPoller::removeTask (recorderPollerTask);
    recorder->closeStopped();
    recorder->stopThread (recorderThreadStopMs);

    // The output type is application-wide and outlives the engine: left registered, it would call
    // a destroyed listener.
    if (audioOutputType != nullptr)
        audioOutputType->removeChangeListener (this);
    midiVelocity->removeChangeListener (this);

    sensorControl.reset();

    // The last save is written now, while everything it reads still exists.
    prefs->stopSaving();

    drones.reset();
    chanter.reset();
    valve.reset();
    metronome.reset();
    mapper.reset();
    while (! effects.isEmpty())
        effects.removeLast();
    // The voices were given pointers to catalogue entries, and the valve and metronome pointers to
    // its archives, so the catalogue goes after all of them.
    catalogue.reset();
    presets.clear();
    tunePlayer.reset();
}

//==============================================================================
void KelSource::loadInstruments()
{
    // Each file is passed with the catalogue entry it came from, so the entries must stay alive as
    // long as the voices use them.
    for (auto* entry : *catalogue)
    {
        for (const auto& file : entry->droneFiles)
            drones->addInstrumentData (file, entry);
        for (const auto& file : entry->chanterFiles)
            chanter->addInstrumentData (file, entry);
    }
}

//==============================================================================
void KelSource::setGlobalPitch (double pitch, bool fromUser)
{
    const double f0 = (double) chanter->getFondamentaleInitialFreq();
    // The pitch is a factor on the chanter's initial fundamental frequency. With f0 = 220,
    // fundamental note 57 (toA = 2) and LA3_FREQUENCY = 442, the override gives 442 / 220 / 2 =
    // 1.00454; FOND_TUNING then becomes 221 and LA3_FREQUENCY 442 again.
    const double toA = aboveFundamental (fundamental->getValue());

    // With OVERRIDE on, a pitch asked for by the engine gives way to the one that keeps the user's
    // A. A call with fromUser set gets through unchanged.
    if (overrideA->getValue() && ! fromUser && f0 > 0)
        pitch = la3Frequency->getValue() / f0 / toA;

    // A pitch that cannot be played keeps the one that can.
    if (! std::isfinite (pitch) || pitch <= 0)
        pitch = globalPitch;

    // Differences up to a millionth are not sent to the voices. The two frequency parameters below
    // are still rewritten, also after an unplayable pitch was replaced.
    if (std::abs (pitch - globalPitch) > 1e-6)
    {
        globalPitch = pitch;
        chanter->setGlobalPitch (pitch);
        drones->setGlobalPitch (pitch);
    }

    if (f0 > 0)
    {
        fondTuning->setValue (f0 * pitch, true);
        la3Frequency->setValue (toA * (float) f0 * globalPitch, true);
    }

    if (fromUser && ! overrideA->getValue())
        presetModified->setValue (true, false);
}

void KelSource::setBourdonIsPlaying (bool on, bool shortStart)
{
    // The block can reach this through a parameter reaction while it already holds the lock; that
    // works because a CriticalSection may be entered again by the same thread.
    const juce::ScopedLock lock (engineLock);
    if (! on)
    {
        drones->stopPlaying();
        // Comes after the drones are told to stop, because the automatic stop acts only when
        // drones and chanter are both silent.
        stopRecording (false);
        return;
    }

    drones->startPlaying (! shortStart);
    startRecorderIfArmed();
}

void KelSource::setChanterIsPlaying (bool on)
{
    const juce::ScopedLock lock (engineLock);
    // Starting or stopping by hand cancels a phrase-end fade under way.
    releasing = false;
    if (on)
    {
        chanter->startPlaying (true);
        // Read after the start, so the engine's note is the one the chanter has taken up.
        currentNote = chanter->getCurrentNote (0);
        chanterStopped = false;
        startRecorderIfArmed();
        return;
    }

    chanter->stopPlaying();
    chanterStopped = true;
    // -1 means no note. This and chanterStopped are set before stopRecording, which looks at
    // whether the chanter is silent.
    currentNote = -1;
    stopRecording (false);
}

void KelSource::tap()
{
    delay->tap();
}

void KelSource::tap (double milliseconds)
{
    delay->tap (milliseconds);
}

void KelSource::setTapClock (std::function<double()> millisecondClock)
{
    delay->setTapClock (std::move (millisecondClock));
}

// Branches compare pointers, so at most one runs for a change and an unlisted parameter does
// nothing. It can run on the audio thread, where savePrefs is usable because it only asks for a
// save.
void KelSource::parameterChanged (KelParameter* p)
{
    if (p == glissandoNote)
        DiagnosticLog::printf ("glissando note received : %d\n", glissandoNote->getValue());
    else if (p == glissando)
        DiagnosticLog::printf ("glissando value : %f\n", glissando->getValue());
    else if (p == backgroundAllowed || p == presetName || p == presetLastImportExport || p == midiLastImportExport)
        savePrefs();
    else if (p == presetFolderChooserList)
        updatePresetChooser (true);
    else if (p == nextNote)
        pitchBend->setValue (1.0, true);
    else if (p == gain || p == balance)
        presetModified->setValue (true, false);
    else if (p == la440)
    {
        if (la440->getValue())
        {
            // OVERRIDE goes on before the frequency is written: the LA3_FREQUENCY branch tests it,
            // and with it off would count the change as an edit of the preset.
            overrideA->setValue (true, true);
            la3Frequency->setValue (440.0, false);
        }
        else
        {
            // OVERRIDE must be off before setGlobalPitch, which would otherwise replace the 1.0
            // with the pitch for the old LA3_FREQUENCY. At 1.0 the chanter returns to its initial
            // tuning.
            overrideA->setValue (false, true);
            setGlobalPitch (1.0, false);
        }
        savePrefs();
    }
    else if (p == overrideA)
    {
        if (! overrideA->getValue())
            presetModified->setValue (true, false);
    }
    else if (p == la3Frequency)
    {
        if (! overrideA->getValue())
        {
            presetModified->setValue (true, false);
            savePrefs();
        }
        // LA440 follows the frequency within 0.001 Hz: 440.0005 switches it on, 440.01 switches it
        // off.
        la440->setValue (std::abs (la3Frequency->getValue() - 440.0) <= 0.001, true);
        const float f0 = chanter->getFondamentaleInitialFreq();
        if (f0 > 0)
            setGlobalPitch ((float) (la3Frequency->getValue() / (aboveFundamental (fundamental->getValue()) * f0)),
                            true);
        savePrefs();
    }
    else if (p == tone)
    {
        // The cast drops the fraction towards zero, so 2.9 transposes by 2 and -1.5 by -1. The
        // chanter, mapper and drones must all get the same value to stay in step.
        const int t = (int) tone->getValue();
        chanter->setGlobalTransposition (t);
        mapper.forEngine().setGlobalTransposition (t);
        drones->setGlobalTransposition (t);
        // Passing the present pitch back sends nothing new to the voices; it recomputes
        // FOND_TUNING and LA3_FREQUENCY.
        setGlobalPitch (globalPitch, true);
        presetModified->setValue (true, false);
    }
    else if (p == tempered)
    {
        chanter->setIsTempered (tempered->getValue(), false);
        savePrefs();
    }
    else if (p == droneOn)
        setBourdonIsPlaying (droneOn->getValue(), false);
    else if (p == droneOnShort)
    {
        setBourdonIsPlaying (droneOnShort->getValue(), true);
        droneOn->setValue (droneOnShort->getValue(), true);
    }
    else if (p == recorderIsRecording)
        toggleRecordAudioFile();
    else if (p == playerIsRecording)
    {
        // The take itself decides, not the parameter's value: while one runs, either value stops
        // it. A refused start sets the parameter back to false, so it does not show a take that
        // never began.
        if (take->isRecording())
            stopRecordingMidi (false);
        else if (! playerIsRecording->getValue())
            return; // switched off with no take: nothing to start
        else if (startRecordingMidi (false))
            metronomeOn->setValue (true, false);
        else
            playerIsRecording->setValue (false, true);
    }
    else if (p == recorderLastFile)
    {
        // An empty name changes nothing here, so recording stays available once a file has been
        // named.
        if (recorderLastFile->getValue().isNotEmpty())
        {
            recorderIsRecording->setEditable (true);
            recorderLastFile->setUseless (false);
        }
    }
}

void KelSource::applyOutputMode()
{
    // Mode 1 stands in when the shared parameter is absent; 2 and above render in mono.
    const int mode = audioOutputType != nullptr ? audioOutputType->getSelectedId() : 1;
    outputMode = mode;
    const bool monoRendering = mode >= 2;

    if (monoRendering)
    {
        // Mono turns the spread off and locks it. Leaving mono only unlocks it: the spread stays
        // off until something switches it on.
        spreadOn->setValue (false, true);
        spreadOn->setEditable (false);
    }
    else
    {
        spreadOn->setEditable (true);
    }

    KelVoiceSource::monoModeActive = monoRendering;
    SampleNote::monoOutputActive = monoRendering;
}

void KelSource::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == audioOutputType)
        applyOutputMode();
    else if (source == midiVelocity && ! midiVelocity->getValue())
        velocityFactor = 1.0;
}

//==============================================================================
void KelSource::sizeScratch (int n)
{
    // Old contents are not kept or cleared, and storage that is already large enough is reused, so
    // a buffer holds undefined samples until it is written.
    for (auto* b : { &chanterBuffer, &harmonyBuffer, &droneBuffer, &auxBuffer })
        b->setSize (2, n, false, false, true);
    scratchCapacity = n;
}

void KelSource::prepareToPlay (int samplesPerBlockExpected, double rate)
{
    // A device announcing 0 frames counts as 1, and one above largestBlock is cut to it, since
    // longer blocks reach the renderers in pieces.
    const int n = juce::jlimit (1, largestBlock, samplesPerBlockExpected);

    // A WAV file holds one rate: another ends the recording, the file whole.
    if ((recorder->isRecording() || recorder->isArmed()) && rate != recorder->getRate())
        stopRecording (true);

    // Samples convert to the new rate before the lock, so it is held only to swap them.
    chanter->holdSamplesAt (rate);
    drones->holdSamplesAt (rate);
    valve->holdSamplesAt (rate);
    metronome->holdSamplesAt (rate);

    const juce::ScopedLock lock (engineLock);
    sampleRate = rate;
    // The inherited MIDI collector needs the rate before it can place messages in a block;
    // resetting it also drops those still waiting.
    reset (rate);
    humanGain.reset (rate, humanGainGlideSeconds);
    // Sets both ends of the glide, so playback starts at the present level instead of ramping to
    // it. Later changes take 5 ms, or 240 samples at 48000 Hz.
    humanGain.setCurrentAndTargetValue ((float) humanizeVolume.load());
    blockMidi.ensureSize (midiBytesPerBlock);

    chanter->prepareToPlay (n, rate);
    drones->prepareToPlay (n, rate);
    valve->prepareToPlay (n, rate);
    metronome->prepareToPlay (n, rate);
    sensorControl->prepareToPlay (rate);
    for (auto* effect : effects)
    {
        effect->setSampleRate (rate);
        effect->setNumSamplePerBloc (n);
    }

    // Sized once for the largest block rendered whole, so blocks never allocate.
    sizeScratch (largestBlock);
}

void KelSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // Decaying tails reach denormal values, which many processors handle very slowly; they count
    // as zero for the length of this call.
    juce::ScopedNoDenormals noDenormals;

    // The message thread is swapping what the block renders: keep the MIDI
    // collected so far for the next block.
    const juce::ScopedTryLock lock (engineLock);
    // The rate test also protects the loop below: before prepareToPlay scratchCapacity is 0, so
    // each piece would be empty and the loop would never end.
    if (! lock.isLocked() || sampleRate <= 0)
    {
        info.clearActiveBufferRegion();
        return;
    }

    blockMidi.clear();
    removeNextBlockOfMessages (blockMidi, info.numSamples);

    // Longer blocks are rendered in pieces the scratch buffers hold; the MIDI
    // goes with the first piece.
    for (int done = 0; done < info.numSamples;)
    {
        // If the scratch holds 2048 frames and the device asks for 5000, the pieces are 2048, 2048
        // and 904.
        const int n = juce::jmin (scratchCapacity, info.numSamples - done);
        processBlock (*info.buffer, blockMidi, info.startSample + done, n);
        // Without this, every further piece would play the same MIDI events again.
        blockMidi.clear();
        done += n;
    }
}
