#include "KelSource.h"
#include "OutputSafetyStage.h"

#include "app/DataFolder.h"
#include "app/DiagnosticLog.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/KelStringParameter.h"
#include "app/MessageThreadPoller.h"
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

#include <KelResources.h>

#include <cmath>

namespace
{
constexpr int initialScratch = 1024;
constexpr int presetTimerMs = 100;
constexpr int recorderThreadStopMs = 2000;
constexpr double idleAfterSeconds = 10.0;
constexpr double meterPeriodSeconds = 0.1;
constexpr double silentRmsSum = 2e-6;
constexpr int midiBytesPerBlock = 8192; // room for a busy block without allocating
constexpr float ln10f = 2.3025851249694824f;
} // namespace

double KelSource::aboveFundamental (int fundamentalNote)
{
    return std::pow (2.0, (69 - fundamentalNote) / 12.0);
}

template <typename Kind>
Kind* KelSource::find (const char* name) const
{
    return parameterManager->findParameterAs<Kind> (name);
}

template <typename Kind>
Kind* KelSource::own (const char* name)
{
    return owned.take (find<Kind> (name));
}

KelSource::KelSource()
    : parameterManager (std::make_unique<KelParameterManager> (false)),
      dataFolder (DataFolder::get().getFullPathName())
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto* b : { &chanterBuffer, &harmonyBuffer, &droneBuffer, &auxBuffer })
        b->setSize (2, initialScratch);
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
    audioOutputType = dynamic_cast<KelEnumParameter*> (KelParameterManager::getCommonParameter ("AUDIO_OUTPUT_TYPE"));
    droneAutoOnOff = dynamic_cast<KelBoolParameter*> (KelParameterManager::getCommonParameter ("DRONE_AUTO_ON_OFF"));
    midiHoldTime = dynamic_cast<KelDoubleParameter*> (KelParameterManager::getCommonParameter ("MIDI_HOLDTIME"));

    metronomeTempo = find<KelDoubleParameter> ("METRONOME_TEMPO");
    playerLastFile = find<KelStringParameter> ("PLAYER_LAST_FILE");

    recorderIsRecording->setEditable (false);
    recorderIsRecording->setLabel (recorderLabels[0]);
    recorderLastFile->setUseless (true);

    presetName->setValue (defaultPresetName, false);

    auto& registry = *parameterManager;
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
    chanter->setRenderLock (engineLock);
    drones->setRenderLock (engineLock);
    valve = std::make_unique<EffectSource> (*chanter, *drones, registry, valveArchive);
    metronome = std::make_unique<Metronome> (registry, metronomeArchive, *this);
    tunePlayer = std::make_unique<BWWReader> (registry, *this);
    mapper.create (mapperHost);

    loadInstruments();
    loadPresetLists();
    buildPresetList();

    sensorControl = std::make_unique<MorvinControl> (registry, mapper.forEngine());

    setCurrentPreset (1001);
    loadPrefs();

    if (audioOutputType != nullptr)
        audioOutputType->addChangeListener (this);
    midiVelocity->addChangeListener (this);
    applyOutputMode();

    prefsSaver = std::make_unique<SettingsSaver> ([this] { return writePrefs(); });

    // The preset that a block queues is applied here, on the message thread.
    startTimer (presetTimerMs);

    writtenCounter = std::make_unique<WrittenCounter>();
    recorderPollerTask = MessageThreadPoller::addTask ([this] { pollRecorders(); });
    MessageThreadPoller::ensureRunning();
    recorderThread.startThread();
}

KelSource::~KelSource()
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopTimer();

    // A recording still running ends as a whole file; an unfinished take is dropped.
    stopRecording (true);
    midiTakeRecording = false;
    MessageThreadPoller::removeTask (recorderPollerTask);
    closeStoppedRecording();
    recorderThread.stopThread (recorderThreadStopMs);

    if (audioOutputType != nullptr)
        audioOutputType->removeChangeListener (this);
    midiVelocity->removeChangeListener (this);

    sensorControl.reset();

    // The last save is written now, while everything it reads still exists.
    prefsSaver->saveNow();
    prefsSaver.reset();

    drones.reset();
    chanter.reset();
    valve.reset();
    metronome.reset();
    mapper.reset();
    while (! effects.isEmpty())
        effects.removeLast();
    catalogue.reset();
    presetFolders.clear();
    tunePlayer.reset();
}

//==============================================================================
void KelSource::loadInstruments()
{
    for (auto* entry : *catalogue)
    {
        for (const auto& file : entry->droneFiles)
            drones->addInstrumentData (file, entry);
        for (const auto& file : entry->chanterFiles)
            chanter->addInstrumentData (file, entry);
    }
}

void KelSource::loadPresetLists()
{
    for (auto* entry : *catalogue)
    {
        for (const auto& file : entry->presetFiles)
        {
            auto stream = entry->getInputStream (file);
            if (stream == nullptr)
                continue;

            auto folders = PresetList::load (*stream, ! entry->isFolder(), file);
            while (! folders.isEmpty())
            {
                std::unique_ptr<PresetList> folder (folders.removeAndReturn (0));
                PresetList* existing = nullptr;
                for (auto* f : presetFolders)
                    if (f->getName() == folder->getName())
                        existing = f;

                if (existing == nullptr)
                {
                    presetFolders.add (folder.release());
                    continue;
                }

                existing->transferPreset (*folder, hiddenPresets);
                existing->dropBeyondLimit (file);
                if (folder->isFactory())
                    existing->setFactory (true, folder->getLoadOrder());
            }
        }
    }

    sortPresetFolders();
}

void KelSource::sortPresetFolders()
{
    // A stable insertion sort: folders that compare equal keep their order.
    for (int i = 1; i < presetFolders.size(); ++i)
        for (int j = i; j > 0 && ! presetFolders[j - 1]->isPrevious (*presetFolders[j]); --j)
            presetFolders.swap (j - 1, j);
}

void KelSource::buildPresetList()
{
    juce::Array<int> userFolders, factoryFolders;
    for (int i = 0; i < presetFolders.size(); ++i)
        if (presetFolders[i]->size() > 0)
            (presetFolders[i]->isFactory() ? factoryFolders : userFolders).add (i);

    const auto byName = [this] (juce::Array<int>& folders) {
        std::stable_sort (folders.begin(), folders.end(), [this] (int a, int b) {
            return presetFolders[a]->getName().compareIgnoreCase (presetFolders[b]->getName()) < 0;
        });
    };
    byName (userFolders);
    byName (factoryFolders);

    presetList->clear();
    presetFolderChooserList->clear();
    presetChooserList->clear();

    for (const auto* group : { &userFolders, &factoryFolders })
    {
        for (const int f : *group)
        {
            auto* folder = presetFolders[f];
            presetList->addItem ((f + 1) * 1000, folder->getName());

            juce::Array<int> order;
            for (int p = 0; p < folder->size(); ++p)
                order.add (p);
            std::stable_sort (order.begin(), order.end(), [folder] (int a, int b) {
                return PresetList::nameOf (*folder->getPreset (a)).compareIgnoreCase (PresetList::nameOf (*folder->getPreset (b))) < 0;
            });
            for (const int p : order)
                presetList->addItem (codeOf (f, p), PresetList::nameOf (*folder->getPreset (p)));
        }
    }
    presetList->finalizeList();
    presetList->setSelectedId (currentPresetCode, true);

    presetListPlug->clear();
    for (int i = 0; i < presetList->getNumItems(); ++i)
    {
        const int id = presetList->getItemId (i);
        const auto text = presetList->getItemKey (i);
        if (id % 1000 > 0)
        {
            presetListPlug->addItem (id, text);
            presetChooserList->addItem (id, text);
        }
        else
        {
            presetFolderChooserList->addItem (id, text);
        }
    }
    presetFolderChooserList->finalizeList();
    presetListPlug->finalizeList();
    presetChooserList->finalizeList();
}

juce::XmlElement* KelSource::presetAt (int code) const
{
    auto* folder = presetFolders[code / 1000 - 1];
    return folder != nullptr ? folder->getPreset (code % 1000 - 1) : nullptr;
}

juce::String KelSource::getPresetName (int code) const
{
    auto* preset = presetAt (code);
    return preset != nullptr ? PresetList::nameOf (*preset) : juce::String ("DEFAULT");
}

int KelSource::getPresetCode (const juce::String& name) const
{
    int presetIndex = -1;
    const int folderIndex = findPreset (name, presetIndex);
    return folderIndex < 0 ? -1 : codeOf (folderIndex, presetIndex);
}

bool KelSource::getIsPresetFactory (int code) const
{
    auto* preset = presetAt (code);
    return preset != nullptr && preset->getBoolAttribute ("FACTORY");
}

void KelSource::setNextPresetCode (int code, bool force)
{
    if (code != currentPresetCode || force)
        nextPresetCode = code;
}

void KelSource::timerCallback()
{
    // While a save or a delete asks its question, codes may be about to move.
    const int code = nextPresetCode;
    if (code < 0 || presetLoading || ! presetMarked || presetEdits > 0)
        return;

    presetMarked = false;
    nextPresetCode = -1;
    setCurrentPreset (code);
}

void KelSource::pinSamples (const juce::XmlElement& preset, SamplePins& pins)
{
    // Decoding happens here, before the engine lock, and the audio the preset
    // replaces is freed after it, so the swap under it is short.
    chanter->pinSamplesInUse (pins);
    drones->pinSamplesInUse (pins);

    for (auto* voiceElement : preset.getChildWithTagNameIterator ("VOICE"))
    {
        KelVoiceSource* voice = voiceElement->getBoolAttribute ("ISCHANTER", true) ? (KelVoiceSource*) chanter.get()
                                                                                  : (KelVoiceSource*) drones.get();
        for (auto* note : voiceElement->getChildIterator())
        {
            for (int i = 0; i < voice->getNumInstruments(); ++i)
            {
                auto* instrument = voice->getInstrument (i);
                if (instrument->getName() != note->getStringAttribute ("INSTRUMENT", "DEFAULT"))
                    continue;
                pins.add (instrument->getSample (instrument->getSampleDataByName (note->getStringAttribute ("SAMPLE", "DEFAULT"))));
                break;
            }
        }
    }
}

void KelSource::setCurrentPreset (int code)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (presetAt (code) == nullptr || presetLoading.exchange (true))
        return;

    const int previousCode = currentPresetCode;
    const int soundingNote = chanter->isPlaying() ? currentNote.load() : -1;

    auto* element = presetAt (code);
    bool loaded = false;
    if (element != nullptr)
    {
        currentPresetCode = code;
        loaded = loadCurrentPresetContent (*element, false);
    }

    if (! loaded)
    {
        currentPresetCode = previousCode;
        if (auto* previous = presetAt (previousCode); previous != nullptr && previous != element)
            loadCurrentPresetContent (*previous, false);
    }

    const int current = currentPresetCode;
    if (auto* folder = presetFolders[current / 1000 - 1])
        presetFolder->setValue (folder->getName(), false);
    if (auto* preset = presetAt (current))
    {
        presetFactory->setValue (preset->getBoolAttribute ("FACTORY"), false);
        presetUser->setValue (! preset->getBoolAttribute ("READONLY"), false);
    }
    presetList->setSelectedId (current, false);
    presetChooserList->setSelectedId (current, false);

    if (soundingNote >= 0)
    {
        const juce::ScopedLock lock (engineLock);
        chanter->midiNoteOn (soundingNote, 0);
        currentNote = soundingNote;
    }

    presetLoading = false;
}

bool KelSource::loadCurrentPresetContent (const juce::XmlElement& preset, bool modified)
{
    JUCE_ASSERT_MESSAGE_THREAD

    SamplePins pins;
    pinSamples (preset, pins);

    bool result = true;
    {
        const juce::ScopedLock lock (engineLock);

        const int version = preset.getIntAttribute ("VERSION", 2);
        for (auto* effect : effects)
            effect->resetToDefault();

        // Older presets kept the humanize settings on the root.
        for (const auto& [attribute, name] : { std::pair { "HUMANIZEPITCH", "HUMANIZE_TONE" },
                                               { "HUMANIZEVOLUME", "HUMANIZE_VOLUME" },
                                               { "HUMANIZERATE", "HUMANIZE_RATE" } })
        {
            auto* p = find<KelDoubleParameter> (name);
            p->setValue ((float) preset.getDoubleAttribute (attribute, p->getDefaultValue()), true);
        }
        find<KelBoolParameter> ("HUMANIZE_ON")->setValue (preset.getBoolAttribute ("HUMANIZEON", false), true);

        chanter->loadSecondVoiceConfig (nullptr);
        mapper.forEngine().reinitMidiMapper();
        sensorControl->loadConfig (preset.getChildByName ("MORVIN"));

        for (auto* child : preset.getChildIterator())
        {
            if (child->hasTagName ("VOICE"))
            {
                if (child->getBoolAttribute ("ISCHANTER", true))
                {
                    result = chanter->loadConfig (child);
                    if (result)
                        chanter->setIsTempered (tempered->getValue(), false);
                }
                else
                {
                    result = drones->loadConfig (child);
                }
            }
            else if (child->hasTagName ("SECOND_VOICE"))
            {
                result = chanter->loadSecondVoiceConfig (child);
            }
            else
            {
                for (auto* effect : effects)
                    effect->loadConfig (child, version);
                if (child->hasTagName ("MIDI"))
                    mapper.forEngine().loadPresetConfig (child);
            }

            if (! result)
                break;
        }

        if (result)
        {
            mapper.forEngine().setCurrentModeById (preset.getIntAttribute ("MODE", 0));
            presetName->setValue (preset.getStringAttribute ("NAME", "DEFAULT"), true);

            tone->setValue ((double) (float) preset.getIntAttribute ("GLOBALTRANSPOSITION", 0), true);
            const int steps = (int) tone->getValue();
            chanter->setGlobalTransposition (steps);
            mapper.forEngine().setGlobalTransposition (steps);
            drones->setGlobalTransposition (steps);

            setGlobalPitch ((float) preset.getDoubleAttribute ("GLOBALPITCH", 1.0), false);

            gain->setValue ((float) preset.getDoubleAttribute ("GAIN", 1.0), true);
            if (preset.hasAttribute ("BOURDONPRESENCE"))
                balance->setValue ((float) preset.getDoubleAttribute ("BOURDONPRESENCE", 1.0), true);
            else
                balance->setValue (1.0 - 0.5 * (float) preset.getDoubleAttribute ("CHANTERGAIN", 1.0), true);
            valveOn->setValue (preset.getBoolAttribute ("VALVEON", false), true);
            valveVolume->setValue ((float) preset.getDoubleAttribute ("VALVEVOLUME", 1.0), true);
        }
    }

    if (! result)
        return false;

    la440->setValue (std::abs (la3Frequency->getValue() - 440.0) <= 0.001, true);

    // Only a file name: no preset may point the picture outside its folder.
    auto image = preset.getStringAttribute ("IMAGE").fromLastOccurrenceOf ("/", false, false);
    if (image.isEmpty())
    {
        image = "ghb.png";
        const auto instrument = find<KelStringEnumParameter> ("CHANTER_LIST")->getValueAsString();
        const std::pair<const char*, const char*> pictures[] = {
            { "uil", "uilleanpipe.png" }, { "gaita", "gaita.png" }, { "biniou", "biniou_koz.png" }, { "musette", "cornemuse_centre.png" }
        };
        for (const auto& [word, picture] : pictures)
            if (instrument.containsIgnoreCase (word))
                image = picture;
    }
    presetImage->setValue (image, false);
    // A preset's spreader must not escape a mono output's lock.
    applyOutputMode();
    presetModified->setValue (modified, false);
    return true;
}

//==============================================================================
void KelSource::setGlobalPitch (double pitch, bool fromUser)
{
    const double f0 = (double) chanter->getFondamentaleInitialFreq();
    const double toA = aboveFundamental (fundamental->getValue());

    if (overrideA->getValue() && ! fromUser && f0 > 0)
        pitch = la3Frequency->getValue() / f0 / toA;

    // A pitch that cannot be played keeps the one that can.
    if (! std::isfinite (pitch) || pitch <= 0)
        pitch = globalPitch;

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
    const juce::ScopedLock lock (engineLock);
    if (! on)
    {
        drones->stopPlaying();
        stopRecording (false);
        return;
    }

    drones->startPlaying (! shortStart);
    startRecorderIfArmed();
}

void KelSource::setChanterIsPlaying (bool on)
{
    const juce::ScopedLock lock (engineLock);
    releasing = false;
    if (on)
    {
        chanter->startPlaying (true);
        currentNote = chanter->getCurrentNote (0);
        chanterStopped = false;
        startRecorderIfArmed();
        return;
    }

    chanter->stopPlaying();
    chanterStopped = true;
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
            overrideA->setValue (true, true);
            la3Frequency->setValue (440.0, false);
        }
        else
        {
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
        la440->setValue (std::abs (la3Frequency->getValue() - 440.0) <= 0.001, true);
        const float f0 = chanter->getFondamentaleInitialFreq();
        if (f0 > 0)
            setGlobalPitch ((float) (la3Frequency->getValue() / (aboveFundamental (fundamental->getValue()) * f0)), true);
        savePrefs();
    }
    else if (p == tone)
    {
        const int t = (int) tone->getValue();
        chanter->setGlobalTransposition (t);
        mapper.forEngine().setGlobalTransposition (t);
        drones->setGlobalTransposition (t);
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
        if (midiTakeRecording)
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
        if (recorderLastFile->getValue().isNotEmpty())
        {
            recorderIsRecording->setEditable (true);
            recorderLastFile->setUseless (false);
        }
    }
}

void KelSource::applyOutputMode()
{
    const int mode = audioOutputType != nullptr ? audioOutputType->getSelectedId() : 1;
    outputMode = mode;
    const bool monoRendering = mode >= 2;

    if (monoRendering)
    {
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
    for (auto* b : { &chanterBuffer, &harmonyBuffer, &droneBuffer, &auxBuffer })
        b->setSize (2, n, false, false, true);
    scratchCapacity = n;
}

void KelSource::prepareToPlay (int samplesPerBlockExpected, double rate)
{
    const int n = juce::jlimit (1, largestBlock, samplesPerBlockExpected);

    // A WAV file holds one rate: another ends the recording, the file whole.
    if ((recording || recorderArmed) && rate != recorderRate)
        stopRecording (true);

    // Samples convert to the new rate before the lock, so it is held only to swap them.
    chanter->holdSamplesAt (rate);
    drones->holdSamplesAt (rate);
    valve->holdSamplesAt (rate);
    metronome->holdSamplesAt (rate);

    const juce::ScopedLock lock (engineLock);
    sampleRate = rate;
    reset (rate);
    humanGain.reset (rate, humanGainGlideSeconds);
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
    juce::ScopedNoDenormals noDenormals;

    // The message thread is swapping what the block renders: keep the MIDI
    // collected so far for the next block.
    const juce::ScopedTryLock lock (engineLock);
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
        const int n = juce::jmin (scratchCapacity, info.numSamples - done);
        processBlock (*info.buffer, blockMidi, info.startSample + done, n);
        blockMidi.clear();
        done += n;
    }
}

//==============================================================================
int KelSource::levelOf (double p)
{
    if (p < 1e-6)
        return 0;

    const double x = ((20.0 * (double) std::log ((float) p) / (double) ln10f + 21.0) * 7.0) / 21.0;
    const double level = std::nearbyint (x); // halves to even
    return level < 0 ? 0 : (int) level;
}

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

    // The take as this block sees it: read before the clock's reset, which
    // a take's start asks for first.
    takeInBlock = midiTakeRecording;
    if (takeClockReset.exchange (false))
        takeClock = 0;

    // A panic asked for by a page stops the chanter here, between two blocks.
    mapper.forEngine().notifyStartMidiBufferProcess();

    const float vol = (float) volume->getValue();
    const float gn = (float) gain->getValue();
    const float bal = (float) balance->getValue();

    keyboardState.processNextMidiBuffer (midi, start, n, true);

    const double blockSeconds = n / sampleRate;
    delay->time();

    const bool emptyPass = midi.isEmpty();
    const juce::MidiBuffer* events = &midi;
    if (emptyPass)
    {
        events = &sensorControl->processMIDIMessage (midi, (float) (n / sampleRate));
        mapper.forEngine().notifyEndMidiBufferProcess (true);
    }

    // Idle: nothing plays, nothing is pending, and the output has long been
    // silent. Not while recording: the file and the take's clock keep time.
    if (events->isEmpty() && ! playerIsPlaying->getValue() && ! chanter->isPlaying() && ! drones->isPlaying()
        && nextPresetCode == -1 && nextNote->getValue() == -1 && ! metronomeOn->getValue()
        && ! recording && ! midiTakeRecording && silenceSeconds > idleAfterSeconds)
    {
        buffer.clear (start, n);
        levelLeft->setValue (0, false);
        levelRight->setValue (0, false);
        meterTime = peakLeft = peakRight = 0;
        idleBlock = true;
        tunePlayer->silenceDone();
        return;
    }

    if (! emptyPass && mapper.forEngine().isCurrentControlerRaw())
        events = &sensorControl->processMIDIMessage (midi, (float) (n / sampleRate));

    // A playing tune is decided in slices; live MIDI and a block that
    // carries the player's silence are decided once for the whole block.
    const bool sliced = tunePlayer->isTuneLoaded() && playerIsPlaying->getValue() && ! tunePlayer->isSilencePending();
    const int firstSlice = sliced ? juce::jmin (n, playerSliceFrames) : n;

    bool restrike = false;
    decisionFrame = 0;
    decideNote (*events, firstSlice, restrike);
    midi.clear(); // nothing goes on to the device

    const float pitchFactor = computePitchFactor();
    chanter->setGlobalPitch ((double) pitchFactor * globalPitch * humanizePitch);

    renderAndMix (buffer, start, n, firstSlice, restrike, vol, gn, bal, blockSeconds);

    if (releasing && chanter->hasFadedOut())
        finishRelease();
}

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
        candidate = tunePlayer->getCurrentNote (n / sampleRate, candidate);
        velocityFactor = 1.0;
    }

    int note;
    if (candidate == -2)
    {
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
    if (request >= 0)
        note = request;
    else if (request == -2)
        note = -1;

    applyNote (note, n, restrike);
}

void KelSource::decidePlayerNote (int n, bool& restrike)
{
    const int candidate = tunePlayer->getCurrentNote (n / sampleRate, -2);
    restrike = false;
    applyNote (candidate == -2 ? currentNote.load() : candidate, n, restrike);
}

void KelSource::applyNote (int note, int n, bool& restrike)
{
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
            const float g = (float) std::pow (glissando->getValue(), r > 0 ? 1.0 / (r + 1.0) : 1.0 - r);
            if (fc > 0)
                pitchFactor = pitchFactor * (g * (ft / fc - 1.0f) + 1.0f);
        }
    }

    return pitchFactor;
}

void KelSource::renderChanter (int n, int firstSlice, bool restrike)
{
    // Both rows up to each of the player's decisions; its next note starts
    // at the slice's first frame.
    restruckSlices = 0;
    int done = 0, length = firstSlice;
    for (int slice = 0;; ++slice)
    {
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
            default:
                break;
        }
    };

    // Staccato silences what restruck: the block, or the player's slice.
    if (restruckSlices != 0 && midiStaccato->getValue())
        for (int slice = 0; slice < 64; ++slice) // a bit each
            if ((restruckSlices >> slice) & 1)
            {
                const int from = slice * playerSliceFrames;
                chanterBuffer.clear (from, slice == 0 ? firstSlice : juce::jmin (playerSliceFrames, n - from));
            }

    humanGain.setTargetValue ((float) humanVolume);
    if (humanGain.isSmoothing() || humanGain.getCurrentValue() != 1.0f)
        humanGain.applyGain (chanterBuffer, n);

    if (! mute)
        mix (chanterBuffer, (float) (velocityFactor.load() * vol * gn), true);

    if (! (mute && dronesFollow))
        mix (droneBuffer, gn * bal * vol, false);

    if (twoChannels)
    {
        for (auto* effect : { (KelGenericEffect*) flanger, (KelGenericEffect*) spreader })
            effect->processEffect (buffer.getWritePointer (0, start), buffer.getWritePointer (1, start), n);
    }

    OutputSafetyStage::apply (buffer, start, n);

    // The WAV file takes the output here; the click below never reaches it.
    writeRecorder (buffer, start, n);

    if (metronomeOn->getValue())
    {
        metronome->prepareAudioBuffer (auxBuffer, 0, n);
        // The mono modes render the click on the left only; "same sound
        // left and right" must not leave it in one ear.
        if (n > 0 && vol != 0)
            for (int ch = 0; ch < buffer.getNumChannels() && ch < 2; ++ch)
                buffer.addFrom (ch, start, auxBuffer, mode == 3 ? 0 : ch, 0, n, vol);
        OutputSafetyStage::apply (buffer, start, n);
    }

    meter (buffer, start, n, blockSeconds);
    takeClock += blockSeconds;
}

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
