#pragma once

#include "MIDIControler.h"
#include "MidiConsole.h"
#include "MidiTransposer.h"
#include "app/KelParameterOwner.h"
#include "app/MessageThreadPoller.h"
#include "app/ParameterOwnership.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

class KelSource;
class KelParameter;
class KelBoolParameter;
class KelDoubleParameter;
class KelNoteParameter;
class KelStringParameter;
class KelStringEnumParameter;
class KelNoteEnumParameter;
class KelMIDIParameter;

/** Where every played MIDI message enters: it logs the message, decides by
    its channel which role plays it (control, on-screen keyboards, chanter,
    keyboard), lets that role rewrite it, and tells the engine whether the
    result is a chanter note. Around that it keeps the MIDI chanter
    definitions, the chanter modes and alterations, the reference-note learn,
    the activity lamps and the console.

    Threads: processMidiMessage and the block notifications run on the audio
    thread and never allocate, lock for long or touch files; what they start
    that needs the message thread (a new translation table, the console's
    texts) is asked for through flags that a message-thread poller task
    reads. The chanter's notes are translated through one complete table the
    message thread builds aside and publishes whole. Everything else runs on
    the message thread.
*/
class MidiMapper : private juce::Timer,
                   public KelParameterOwner,
                   public juce::ChangeListener
{
public:
    /** The pitch wheel's centre. */
    static constexpr int centredPitchWheel = 8192;
    /** What a note-on becomes when its rewritten number falls outside 0..127:
        no instrument has it, so the chanter goes silent. */
    static constexpr int noSuchNote = 128;
    /** MIDI_CHANTER_TYPE_CURRENT's item for "follow the default definition". */
    static constexpr int defaultControlerItem = 1000;
    /** The definition selected when nothing else is. */
    static constexpr int genericControlerId = 2;
    /** The channel of the on-screen keyboards, never transposed. */
    static constexpr int screenKeyboardChannel = 16;
    /** How long the reference-note learn listens. */
    static constexpr double learnSeconds = 5.0;
    static constexpr int timerMs = 200;

    //==========================================================================
    // Application-wide state, shared by every mapper.

    /** The MIDI chanter definitions, in name order. */
    static juce::OwnedArray<MIDIControler> controllerTab;
    static int nbInstance;

    /** On the first call: the channel lists, the definitions (built in, then
        the data folder's *.CTM files) and the default definition's list.
        Counts every call. Message thread. */
    static void initCommonParameter();

    /** Releases the definitions when the last user leaves. */
    static void destroyCommonParameter();

    /** Takes the definition; drops it when invalid, else inserts it after
        every definition whose name does not compare greater. */
    static void addControllerToList (std::unique_ptr<MIDIControler> controler);

    //==========================================================================
    MidiMapper (KelSource& engine, const juce::String& dataFolder);
    ~MidiMapper() override;

    /** Logs the message and routes it; may rewrite it. True when the engine
        must take the result as a chanter note-on or note-off, whose number is
        then getRewrittenNote(). Audio thread. */
    bool processMidiMessage (juce::MidiMessage& message) noexcept;

    /** The note number of the last message answered true: 0..127, or
        noSuchNote for a note-on whose rewritten number left that range. */
    int getRewrittenNote() const noexcept { return rewrittenNote; }

    /** Carries out what the message thread asked of the block (panic) before
        the block's messages. Audio thread. */
    void notifyStartMidiBufferProcess() noexcept;

    /** After each block: true when it had no MIDI. Audio thread. */
    void notifyEndMidiBufferProcess (bool emptyBlock) noexcept;

    /** A device note as the instrument note the chanter plays for it: the
        published note-offset table applied to note - MIDI_BB3_EQUIV, plus the
        chanter's reference correspondence. noSuchNote outside 0..127. Any thread. */
    int translateChanterToInstrumentNote (int note) const noexcept;

    /** The last pitch wheel applied on the chanter role (8192 before any). */
    int getLastChanterPitchWheel() const noexcept { return lastPitchWheel; }

    /** The current definition, or null when there is none. Any thread. */
    const MIDIControler* getCurrentControler() const noexcept;

    /** True when the current MIDI chanter sends raw sensor messages. Any thread. */
    bool isCurrentControlerRaw() const noexcept;

    /** The program the sensor chanter is asked to use; 1 without a definition. */
    int getFingeringPC() const noexcept;

    /** Makes the first definition with that id current; apply also takes its
        channels and bindings and saves the configuration. An unknown id keeps
        the current definition (the default one when there is none). */
    void setMIDIControllerById (int id, bool apply);

    /** True while the current preset follows the default definition. */
    bool isFollowingDefault() const noexcept { return followsDefault; }

    /** Stops the chanter and the drones and forgets the held keys, at the
        start of the next block. Message thread. */
    void midiPanic();

    void clearMidiConsole();
    void copyMidiConsole();

    /** Before a preset's children are read: the default definition, no
        alterations, scale modification and pitch wheel on, glissando off. */
    void reinitMidiMapper();

    /** The chanter's transposition changed: which notes exist, and so the
        redirections, follow it. */
    void setGlobalTransposition (int semitones);

    //==========================================================================
    // The MIDI settings in files.

    /** Appends the configuration's MIDI element (the player's equipment, the
        MIDI-learn bindings, the program-change table) to the root. */
    static void saveConfig (juce::XmlElement* root);

    /** Reads the configuration's MIDI element, at start-up, before any
        engine exists. Message thread. */
    static void loadConfig (const juce::XmlElement* midi);

    /** The program-change table as PC children, and back (emptied first,
        sorted by number, equal numbers in file order). */
    static void savePC (juce::XmlElement* midi);
    static void loadPC (const juce::XmlElement* midi);

    /** A preset's MIDI element: its chanter definition, pitch wheel,
        emphasizer, glissando, scale modification and custom mode. */
    void savePresetConfig (juce::XmlElement* preset) const;
    void loadPresetConfig (const juce::XmlElement* midi);

    //==========================================================================
    // MIDI learn and the program-change table. Message thread.

    /** Loads the descriptor selected in MIDI_CONTROL_PARAMETER into the
        learn editor's parameters, silently. */
    void updateControlParameterSelection();

    /** Unbinds the descriptor being edited. */
    void clearCmd();

    /** The number bound to that preset name (first pair), -1 for none. */
    static int getPC (const juce::String& presetName);

    /** Binds number to the name alone: every pair with that number or name
        goes first. A number below 1 only unbinds the name. */
    static void setPresetPC (const juce::String& presetName, int number);

    /** The pairs, in table order. */
    static juce::Array<std::pair<int, juce::String>> getPCTable();

    /** The number bound to the current preset, -1 for none; binding one to
        it (shown in PRESET_PC_VALUE); and unbinding it. */
    int getCurrentPC() const;
    void setCurrentPC (int number);
    void clearPC();

    /** Selects the chanter mode with that table id; -1 switches scale
        modification off. An unknown id shows "Chanter mode not found". */
    void setCurrentModeById (int id);

    /** The table id of the selected mode. */
    int getCurrentModeId() const noexcept;

    /** Rebuilds the table in force and the two note lists, then publishes
        the translation. Asked for on another thread, it runs on the message
        thread's next poll. */
    void updateCurrentMode();

    /** Sets the alteration of the current definition's note at index, in the
        table in force and (toCustom) in the custom table. */
    void setControllerNoteTransposition (int index, int shift, bool toCustom);

    /** What the message thread's poller does: pending recomputations, the
        console texts. Message thread. */
    void pollMessageThreadWork();

    void timerCallback() override;
    void parameterChanged (KelParameter* p) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    enum class Result
    {
        passed,
        used,
        dropped // used, but nothing reaches the engine
    };

    Result processControlMidiMessage (juce::MidiMessage& message) noexcept;
    Result learnFrom (const juce::MidiMessage& message) noexcept;
    bool driveBindings (const juce::MidiMessage& message) noexcept;
    KelMIDIParameter* editedDescriptor() const noexcept;
    void takeHandedOverControlWork();
    static void publishPCTable();
    void showCurrentPC();
    Result processChanterMidiMessage (juce::MidiMessage& message) noexcept;
    Result processKeyboardMidiMessage (juce::MidiMessage& message, bool untransposed) noexcept;

    void applyPitchWheel (int value) noexcept;
    void addMark (KelDoubleParameter* lamp, int mark) noexcept;
    static bool channelMatches (const KelStringEnumParameter* list, int channel) noexcept;
    void panicNow() noexcept;
    void setPresetModified();
    void publishNoteTable();
    int publishedShift (int offset) const noexcept;
    static int indexOfControler (int id) noexcept;
    static int defaultControlerId() noexcept;
    int findModeIndex (int id) const noexcept;
    void updateDefaultItemText();
    void showDetuneOf (int item);
    void editAlteration();
    void copyMode (int index);
    void redirectUnplayableNotes (const MIDIControler& controler, int correspondence);

    KelSource& engine;

    //==========================================================================
    // Application-wide parameters.
    static KelStringEnumParameter* defaultControllerListParameter;
    static KelNoteParameter* chanterFondamentalParameter;
    static KelStringEnumParameter* chanterChannelParameter;
    static KelBoolParameter* midiChanterModeManagementOn;
    static KelStringEnumParameter* keyboardChannelParameter;
    static KelStringEnumParameter* controlChannelParameter;
    static KelDoubleParameter* keyboardTranspositionParameter;
    static KelBoolParameter* chanterOnParameter;
    static KelBoolParameter* keyboardOnParameter;

    //==========================================================================
    // Per-engine parameters: those marked own are taken over.
    ParameterOwnership owned { *this };
    KelStringEnumParameter* currentControllerList = nullptr; // own
    KelDoubleParameter* chanterDetune = nullptr;             // own
    KelStringEnumParameter *controlParameter = nullptr, *controlSwitchType = nullptr, *controlCcNote = nullptr;
    KelBoolParameter *controlInversed = nullptr, *controlLearn = nullptr;
    KelNoteParameter* controlValue = nullptr;
    KelDoubleParameter *controlActivity = nullptr, *keyboardActivity = nullptr, *chanterActivity = nullptr;
    KelBoolParameter* chanterPitchBendOn = nullptr;
    KelDoubleParameter* pitchBendEmphasizer = nullptr;
    KelBoolParameter* midiGlissando = nullptr;
    KelNoteEnumParameter *chanterInNote = nullptr, *chanterOutNote = nullptr;
    KelStringEnumParameter* chanterMode = nullptr;
    KelBoolParameter* chanterAlteration = nullptr;
    KelBoolParameter* presetPcLearn = nullptr;
    KelDoubleParameter* presetPcValue = nullptr;
    KelStringParameter* presetName = nullptr; // listened to
    KelStringParameter *lastInput = nullptr, *lastEventText = nullptr;
    KelBoolParameter* consoleActive = nullptr;
    KelBoolParameter* chanterLearn = nullptr;
    KelStringParameter* chanterLearnTimer = nullptr;
    KelBoolParameter* sensorIsMorvin = nullptr;
    // Written, not owned.
    KelNoteParameter* nextNote = nullptr;
    KelNoteParameter* glissandoNote = nullptr;
    KelDoubleParameter* glissando = nullptr;
    KelBoolParameter* sensorMvmMode = nullptr;
    KelBoolParameter* presetModified = nullptr;
    KelNoteParameter* currentNote = nullptr;
    KelDoubleParameter* pitchBend = nullptr;
    KelBoolParameter* droneSwitch = nullptr;

    //==========================================================================
    MidiConsole console;
    std::atomic<double> learnCountdown { 0 }; // seconds left of the reference-note learn
    bool defaultItemComposed = false;         // item 1000 names the default definition

    juce::OwnedArray<MidiTransposer> modes; // item 0 the custom table
    int identityIndex = 0;
    int currentModeIndex = 1;
    MidiTransposer currentTable;

    // The translation in force: the shift of every offset from the reference
    // note, -128..127, built aside and published whole.
    static constexpr int offsetRange = 128;
    struct ShiftTable
    {
        std::array<std::atomic<int>, 2 * offsetRange> shifts {};
    };
    std::array<ShiftTable, 2> shiftTables;
    std::atomic<int> publishedTable { 0 };

    std::atomic<int> currentControler { -1 }; // position in controllerTab
    std::atomic<bool> followsDefault { true };

    // The audio thread's own.
    int lastNote = -1;
    std::atomic<int> lastPitchWheel { centredPitchWheel };
    int rewrittenNote = 0;
    std::array<int, 128> heldNotes {};
    std::array<float, 128> heldVelocities {};
    int numHeld = 0;
    int keyboardSounding = -1;          // the note the keyboard roles last sent
    std::array<int, 128> chanterSent {}; // per device note, what its note-on became (-1 none)

    // Handed from other threads to the block or the message thread.
    std::atomic<bool> panicRequested { false };
    std::atomic<bool> modeUpdateRequested { false };
    std::atomic<bool> editorReloadRequested { false };
    std::atomic<int> programHit { 0 };     // a bound program change to queue, 1..128; 0 none
    std::atomic<int> programLearnt { 0 };  // a program change learnt for the current preset

    // The learnable parameters of this engine, by MIDI-learn list row.
    static constexpr int maxLearnRows = 64;
    std::array<KelParameter*, maxLearnRows> learnTargets {};

    // The program-change table, application-wide: the message thread owns the
    // pairs and publishes which numbers are bound for the audio thread.
    static juce::Array<int> programTab;
    static juce::StringArray presetNameTab;
    static std::array<std::atomic<bool>, 129> boundPrograms;
    // MIDI_BB3_EQUIV as the configuration gave it, until the first engine keeps it.
    static int configuredReference;

    MessageThreadPoller::TaskId pollerTask = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMapper)
};
