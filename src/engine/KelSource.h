#pragma once

#include "KelChanterSource.h"
#include "EngineLimits.h"
#include "KelDroneSource.h"
#include "KelPreferences.h"
#include "KelSourceMapperHost.h"
#include "MidiTakeRecorder.h"
#include "PresetStore.h"
#include "SamplePins.h"
#include "WavRecorder.h"
#include "app/DirectoryManagerGroup.h"
#include "app/KelParameterManager.h"
#include "app/ParameterOwnership.h"
#include "app/SettingsSaver.h"
#include "input/MidiMapperHolder.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

class KelGenericEffect;
class KelReverb;
class KelEQ;
class KelSpreader;
class KelDelay;
class KelFlanger;
class KelVibrato;
class KelHumanize;
class EffectSource;
class Metronome;
class BWWReader;
class MorvinControl;
class KelBoolParameter;
class KelDoubleParameter;
class KelNoteParameter;
class KelStringParameter;
class KelStringEnumParameter;
class KelEnumParameter;

/** The sound engine: the one audio source the device plays, and the owner of
    everything that makes or steers the sound (voices, effects, the MIDI
    mapper, the tune player, the sensor-chanter control, the preset library).

    Threads:
    - message thread: construction, teardown, presets, parameter changes made
      by pages, the output mode, the preset timer;
    - audio thread: getNextAudioBlock and everything below it, including the
      parameter reactions to the changes the block makes;
    - MIDI input threads: only the collector's handler.

    One engine lock guards the structures the block renders: the message thread
    holds it only while it swaps them (a preset's voices); a block that cannot
    take it outputs silence and leaves its MIDI for the next block. Nothing in
    the block allocates, waits, posts a message or touches a file: what the
    message thread must do is handed over through flags its timer reads.
*/
class KelSource : public juce::MidiMessageCollector,
                  public juce::AudioSource,
                  public juce::Timer,
                  public KelParameterOwner,
                  public juce::ChangeListener
{
public:
    /** The preset the engine starts with. */
    static constexpr const char* defaultPresetName = "presetpardefaut2016";

    /** Block sizes up to this are rendered whole; longer blocks in pieces. */
    static constexpr int largestBlock = EngineLimits::largestBlock;

    /** While a tune plays, the player decides its note at least this often
        (frames), so its notes start on time whatever the device's block. */
    static constexpr int playerSliceFrames = EngineLimits::playerSliceFrames;

    KelSource();
    ~KelSource() override;

    //==========================================================================
    // The engine's parts, for the pages and the other engine parts.
    KelParameterManager* getParameterManager() const noexcept { return parameterManager.get(); }
    const juce::String& getDataFolder() const noexcept { return dataFolder; }
    KelChanterSource* getChanter() const noexcept { return chanter.get(); }
    KelDroneSource* getDrones() const noexcept { return drones.get(); }
    MidiMapper* getMapper() const noexcept { return mapper.get(); }
    BWWReader* getTunePlayer() const noexcept { return tunePlayer.get(); }
    MorvinControl* getSensorControl() const noexcept { return sensorControl.get(); }
    /** The on-screen keyboard's notes; the block feeds it what it plays. */
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }

    //==========================================================================
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** The block routine: MIDI intake, note decision, pitch, rendering,
        mixing and metering. Audio thread. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int startSample, int numSamples);

    void parameterChanged (KelParameter* p) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

    //==========================================================================
    void setGlobalPitch (double pitch, bool fromUser);
    double getGlobalPitch() const noexcept { return globalPitch; }
    void setBourdonIsPlaying (bool on, bool shortStart);
    void setChanterIsPlaying (bool on);
    /** A tap of the tempo button now. Message thread. */
    void tap();
    /** A tap made at this time (juce::Time::getMillisecondCounterHiRes's clock). */
    void tap (double milliseconds);
    /** The clock tap() reads, in milliseconds; tests drive their own. */
    void setTapClock (std::function<double()> millisecondClock);

    /** The chanter's drift: the pitch factor applies from the next block, the
        volume factor to the block that wrote it. Humanize writes them on the
        audio thread, its switch-off and reset on the message thread. */
    void setHumanizeFactors (double pitch, double volumeFactor) noexcept
    {
        humanizePitch = pitch;
        humanizeVolume = volumeFactor;
    }

    //==========================================================================
    // Presets (message thread)
    void loadInstruments();
    void loadPresetLists();
    void buildPresetList();
    void setCurrentPreset (int code);
    void setNextPresetCode (int code, bool force);
    int getNextPresetCode() const noexcept { return nextPresetCode; }
    /** The preset the sound comes from. */
    int getCurrentPresetCode() const noexcept { return currentPresetCode; }
    /** The preset folders' names, in folder order (a folder's index + 1 is its number). */
    juce::StringArray getPresetFolderNames() const;
    juce::String getPresetName (int code) const;
    int getPresetCode (const juce::String& name) const;
    bool getIsPresetFactory (int code) const;
    const PresetList& getHiddenPresets() const noexcept { return presets.getHidden(); }
    bool loadCurrentPresetContent (const juce::XmlElement& preset, bool modified);
    bool isPresetLoading() const noexcept { return presetLoading; }

    /** The program-change list: every preset with its folder and bound
        number. False, having shown "File not written", when it could not be
        written; an earlier file then stays as it was. */
    bool exportPCList (const juce::File& file) const;
    /** Binds the numbers of a program-change list by preset name, then saves
        the configuration, also when the file cannot be read (which shows
        "File not read", binds nothing and answers false). */
    bool importPCList (const juce::File& file);

    /** Queues the current preset again, so that its stored state comes back. */
    void resetPreset();
    /** Queue the next or previous preset of PRESET_LIST, across folders and
        round the ends. */
    void incPreset();
    void decPreset();
    /** Refills PRESET_CHOOSER_LIST: every preset, or only those of the folder
        chosen in PRESET_FOLDER_CHOOSER_LIST. */
    void updatePresetChooser (bool onlyFolder);

    /** Writes the user's presets to data folder + "/kel_preset.PST"; false,
        with a warning, when it cannot (the library in memory keeps them). */
    bool saveUserPresetList();
    /** Writes the current preset as stored (not unsaved edits) to a file of
        its own; false, with a warning, when it cannot. */
    bool exportCurrentPreset (const juce::String& path);

    /** A PRESET element of the current sound. */
    std::unique_ptr<juce::XmlElement> buildCurrentPresetContent() const;

    /** Saves the current sound over the current preset; true when saved. */
    bool saveCurrentPreset();
    /** Saves the current sound (or, fromTemporary, the imported preset) under
        a name in a folder (folderIndex < 0: a folder named folderName),
        asking before an overwrite unless noConfirm; move also deletes the
        current preset. True when saved. */
    bool saveCurrentPresetInFolderAs (const juce::String& name, int folderIndex, const juce::String& folderName,
                                      bool move, bool noConfirm, bool fromTemporary);
    /** Deletes the current preset after asking; the user's version of a
        factory preset gives the factory one back. select makes a preset
        current afterwards. */
    void deleteCurrentPreset (bool select);

    /** Reads a file holding one preset and keeps it for a save: -2 when it
        holds none or several, else the code of a preset of the same name, or -1. */
    int loadTemporaryPreset (const juce::String& path);
    juce::String getTemporaryPresetName() const;

    /** Copies another preset's tuning (voices' notes and chanter mode) into
        the current sound. */
    void duplicateTuning (int code);
    /** Copies another preset's effect elements into the current effects. */
    void duplicateEffects (int code);

    /** The user's preset file. */
    static juce::File getUserPresetFile();

    //==========================================================================
    // Preferences: what the user last had on this machine, in getPrefsFile().

    /** Reads the preferences file, or the configuration file while there is
        none, and applies it. Once, at the end of construction. */
    void loadPrefs();

    /** Applies a preferences root; null changes nothing and answers false.
        True when the preset it selects was named by the root. Message thread. */
    bool loadPrefsFromXML (const juce::XmlElement* root);

    /** The KEL_CONFIG element a save writes now. Message thread. */
    std::unique_ptr<juce::XmlElement> buildPrefs() const;

    /** Asks for a preferences save, written by the message thread's poller.
        Any thread; nothing while the engine is being built. */
    void savePrefs() noexcept;

    /** Where the preferences live: data folder + "/local/kel_prefs.xml". */
    static juce::File getPrefsFile();

    /** The preferences file's saver; null while the engine is being built. */
    const SettingsSaver* getPrefsSaver() const noexcept { return prefs != nullptr ? prefs->getSaver() : nullptr; }

    //==========================================================================
    // Recorders. The WAV recorder writes what the block outputs before the
    // metronome's click; the MIDI take records the chanter's notes and pitch
    // against the metronome into the temporary "tempo.MID".

    /** The WAV file holds this many samples a channel in memory at most. */
    static constexpr int recorderQueueSamples = WavRecorder::queueSamples;
    /** The block hands its output to the WAV file's queue in runs of this
        many frames: fewer than this may wait in the engine. */
    static constexpr int recorderFlushFrames = WavRecorder::flushFrames;

    /** The record button (every change of RECORDER_ISRECORDING): stops, or
        opens RECORDER_LAST_FILE and records or arms. Message thread. */
    void toggleRecordAudioFile();

    /** force: stops whatever the mode (message thread). Otherwise the
        automatic stop: only in auto-stop mode with drones and chanter silent;
        any thread (the block's only takes the file away, the message thread
        closes it at its next tick). */
    void stopRecording (bool force);

    /** The take, started and stopped by PLAYER_ISRECORDING. Start answers
        false when the user keeps the take the player holds. Message thread. */
    bool startRecordingMidi (bool);
    void stopRecordingMidi (bool);

    /** True when the tune player holds the temporary take. */
    bool isTemporaryMidiRecording() const;

    /** Copies the temporary take to target and loads the copy. Message thread. */
    void storeTmpMidiFileTo (const juce::File& target);

    /** The take's file: data folder + "/local/tmp/tempo.MID", in a folder only
        its owner may enter. */
    static juce::File getTemporaryMidiFile();

    bool isRecording() const noexcept;
    bool isRecorderArmed() const noexcept;
    bool isTakeRecording() const noexcept;
    /** A WAV file is open (recording, armed, or stopped and not yet closed). */
    bool hasRecorderFile() const noexcept;
    /** Samples a channel the block could not queue (the queue was full). */
    juce::int64 getLostRecorderSamples() const noexcept;
    /** Take events the block could not queue. */
    juce::int64 getLostTakeEvents() const noexcept;
    /** Samples a channel queued and not yet written to the file. */
    juce::int64 getRecorderSamplesWaiting() const noexcept;
    /** Why the last recording's file could not be written (the system's
        reason), or empty. Such a recording stops at the message thread's next
        poll, which warns once. Message thread. */
    juce::String getRecorderFailure() const;
    /** Held by the message thread while it installs or removes the writer. */
    const juce::CriticalSection& getRecorderLock() const noexcept;

    //==========================================================================
    // Observed by tests and the pages.
    int getCurrentNote() const noexcept { return currentNote; }
    double getSampleRate() const noexcept { return sampleRate; }
    bool isChanterStopped() const noexcept { return chanterStopped; }
    double getSilenceSeconds() const noexcept { return silenceSeconds; }
    bool isReleasing() const noexcept { return releasing; }
    bool lastBlockWasIdle() const noexcept { return idleBlock; }
    double getHumanizePitch() const noexcept { return humanizePitch; }
    double getHumanizeVolume() const noexcept { return humanizeVolume; }
    const juce::CriticalSection& getEngineLock() const noexcept { return engineLock; }

    /** Meter steps of 3 dB from -21 dBFS: 0 to 7. */
    static int levelOf (double rms);

private:
    template <typename Kind> Kind* own (const char* name);
    template <typename Kind> Kind* find (const char* name) const
    {
        return parameterManager->findParameterAs<Kind> (name);
    }
    void applyOutputMode();
    void sizeScratch (int n);
    void decideNote (const juce::MidiBuffer& events, int n, bool& restrike);
    void decidePlayerNote (int n, bool& restrike);
    void applyNote (int note, int n, bool& restrike);
    void renderChanter (int n, int firstSlice, bool restrike);
    void addTakeNote (int note, bool on);
    void addTakePitchWheel();
    float computePitchFactor();
    void renderAndMix (juce::AudioBuffer<float>& buffer, int start, int n, int firstSlice, bool restrike, float volume,
                       float gain, float balance, double blockSeconds);
    void meter (const juce::AudioBuffer<float>& buffer, int start, int n, double blockSeconds);
    void startRecorderIfArmed();
    void pollRecorders();
    /** 2^((69 - fundamental) / 12): from the fundamental's frequency to A3's. */
    static double aboveFundamental (int fundamentalNote);
    void endPresetEdit();
    void pinSamples (const juce::XmlElement& preset, SamplePins& pins);
    void finishRelease();

    std::unique_ptr<KelParameterManager> parameterManager;
    const juce::String dataFolder;
    std::unique_ptr<KelChanterSource> chanter;
    std::unique_ptr<KelDroneSource> drones;
    MidiMapperHolder mapper; // called as an EngineMapper here
    std::unique_ptr<BWWReader> tunePlayer;
    std::unique_ptr<MorvinControl> sensorControl;
    juce::MidiKeyboardState keyboardState;
    PresetStore presets;
    std::atomic<int> currentPresetCode { 1001 };

    // Effects, in the order presets store them.
    juce::OwnedArray<KelGenericEffect> effects;
    KelReverb* chanterReverb = nullptr;
    KelReverb* droneReverb = nullptr;
    KelEQ* chanterEq = nullptr;
    KelEQ* droneEq = nullptr;
    KelSpreader* spreader = nullptr;
    KelDelay* delay = nullptr;
    KelFlanger* flanger = nullptr;
    KelVibrato* vibrato = nullptr;
    KelHumanize* humanize = nullptr;

    // What the mapper sees of the engine; the destructor resets the mapper first.
    KelSourceMapperHost mapperHost { *this };

    std::unique_ptr<KelPreferences> prefs;
    std::unique_ptr<DirectoryManagerGroup> catalogue;
    DirectoryManager* valveArchive = nullptr;
    DirectoryManager* metronomeArchive = nullptr;
    std::unique_ptr<EffectSource> valve;
    std::unique_ptr<Metronome> metronome;
    std::unique_ptr<WavRecorder> recorder;
    std::unique_ptr<MidiTakeRecorder> take;
    int recorderPollerTask = 0;

    juce::AudioBuffer<float> chanterBuffer, harmonyBuffer, droneBuffer, auxBuffer;
    int scratchCapacity = 0;
    juce::MidiBuffer blockMidi;
    juce::CriticalSection engineLock;

    int presetEdits = 0; // saves and deletes under way: the timer waits

    // Engine state; the audio thread's own unless marked atomic.
    double sampleRate = 0;
    std::atomic<int> currentNote { -1 }; // read by the message thread when a preset changes
    int previousNote = -1;
    std::atomic<bool> chanterStopped { true };
    float holdTime = 0.1f;
    float silenceSamples = 0;
    std::atomic<double> silenceSeconds { 10.0 };
    std::atomic<bool> releasing { false }; // the phrase-end fade runs
    std::atomic<double> velocityFactor { 1.0 };
    std::atomic<double> globalPitch { 1.0 };
    double lastPitchFactor = 1.0;
    std::atomic<double> humanizePitch { 1.0 }, humanizeVolume { 1.0 }; // see setHumanizeFactors
    // The humanize level as heard: it glides to each block's factor, so a
    // switch or a block step never clicks. The block's.
    juce::LinearSmoothedValue<float> humanGain { 1.0f };
    static constexpr double humanGainGlideSeconds = 0.005;
    double meterTime = 0, peakLeft = 0, peakRight = 0;
    int decisionFrame = 0; // the block's: where in it the note is being decided
    // The block's: the player's slices (bit k: frames from k * playerSliceFrames)
    // whose note restruck, silent under staccato.
    juce::uint64 restruckSlices = 0;
    static_assert (largestBlock <= 64 * playerSliceFrames, "one bit a slice");
    std::atomic<int> nextPresetCode { -1 };
    std::atomic<bool> presetMarked { false };
    std::atomic<bool> presetLoading { false };
    std::atomic<bool> idleBlock { false };
    std::atomic<int> outputMode { 1 };

    // Parameters owned by the engine.
    KelDoubleParameter *volume = nullptr, *balance = nullptr, *gain = nullptr;
    KelBoolParameter *presetModified = nullptr, *presetUser = nullptr, *presetFactory = nullptr;
    KelStringParameter *presetName = nullptr, *presetImage = nullptr, *presetFolder = nullptr;
    KelStringEnumParameter *presetList = nullptr, *presetFolderChooserList = nullptr, *presetChooserList = nullptr,
                           *presetListPlug = nullptr;
    KelBoolParameter *overrideA = nullptr, *la440 = nullptr;
    KelDoubleParameter *la3Frequency = nullptr, *tone = nullptr;
    KelBoolParameter *tempered = nullptr, *chanterMute = nullptr;
    KelDoubleParameter *pitchBend = nullptr, *pitchBendUp = nullptr, *pitchBendDown = nullptr;
    KelNoteParameter* glissandoNote = nullptr;
    KelDoubleParameter* glissando = nullptr;
    KelDoubleParameter* glissandoRate = nullptr;
    KelBoolParameter *droneOn = nullptr, *droneOnShort = nullptr;
    KelDoubleParameter *fondTuning = nullptr, *levelLeft = nullptr, *levelRight = nullptr;
    KelBoolParameter *recorderAutoStop = nullptr, *playerIsRecording = nullptr, *recorderIsRecording = nullptr;
    KelStringParameter* recorderLastFile = nullptr;
    KelNoteParameter* currentNoteParameter = nullptr;
    KelStringParameter *presetLastImportExport = nullptr, *midiLastImportExport = nullptr;
    KelBoolParameter *midiStaccato = nullptr, *midiVelocity = nullptr;
    KelNoteParameter* nextNote = nullptr;
    KelBoolParameter* backgroundAllowed = nullptr;

    // The application-wide ones outlive the engine: it gives them back when it goes.
    ParameterOwnership owned { *this };

    // Parameters read.
    KelDoubleParameter* pitchBendEmphasizer = nullptr;
    KelBoolParameter* midiGlissando = nullptr;
    KelNoteParameter* fundamental = nullptr;
    KelBoolParameter *valveOn = nullptr, *metronomeOn = nullptr, *secondActive = nullptr;
    KelDoubleParameter *valveVolume = nullptr, *secondPresence = nullptr;
    KelBoolParameter *playerIsPlaying = nullptr, *spreadOn = nullptr;
    KelEnumParameter* audioOutputType = nullptr;
    KelBoolParameter* droneAutoOnOff = nullptr;
    KelDoubleParameter* midiHoldTime = nullptr;
    KelDoubleParameter* metronomeTempo = nullptr;
    KelStringParameter* playerLastFile = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelSource)
};
