#pragma once

#include "EngineMapper.h"
#include "MIDIControler.h"
#include "MidiConsole.h"
#include "MidiRoleResult.h"
#include "MidiTransposer.h"
#include "app/KelParameterOwner.h"
#include "app/MessageThreadPoller.h"
#include "app/MidiConfiguration.h"
#include "app/ParameterOwnership.h"
#include "app/ProgramChangeTable.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>

class MapperHost;
class MidiChanterRole;
class MidiControlRole;
class MidiKeyboardRole;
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
    the activity lamps and the console. The control role (MIDI learn,
    program changes), the chanter role and the keyboard roles are objects of
    their own that it owns. The engine calls it as an EngineMapper and is
    called back as a MapperHost; the configuration's MIDI element is
    MidiConfiguration's, the program-change table ProgramChangeTable's.

    Threads: processMidiMessage and the block notifications run on the audio
    thread and never allocate, lock for long or touch files; what they start
    that needs the message thread (a new translation table, the console's
    texts) is asked for through flags that a message-thread poller task
    reads. The chanter's notes are translated through one complete table the
    message thread builds aside and publishes whole. Everything else runs on
    the message thread.
*/
class MidiMapper : public EngineMapper, private juce::Timer, public KelParameterOwner, public juce::ChangeListener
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
    static constexpr int genericControlerId = MidiConfiguration::genericControlerId;
    /** The channel of the on-screen keyboards, never transposed. */
    static constexpr int screenKeyboardChannel = 16;
    /** How long the reference-note learn listens. */
    static constexpr double learnSeconds = 5.0;
    static constexpr int timerMs = 200;

    //==========================================================================
    // Application-wide state, shared by every mapper.

    /** The MIDI chanter definitions, in name order. */
    static const juce::OwnedArray<MIDIControler>& getControllerTab() noexcept { return controllerTab; }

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
    explicit MidiMapper (MapperHost& host);
    ~MidiMapper() override;

    /** Logs the message and routes it; may rewrite it. True when the engine
        must take the result as a chanter note-on or note-off, whose number is
        then getRewrittenNote(). Audio thread. */
    bool processMidiMessage (juce::MidiMessage& message) noexcept override;

    /** The note number of the last message answered true: 0..127, or
        noSuchNote for a note-on whose rewritten number left that range. */
    int getRewrittenNote() const noexcept override { return rewrittenNote; }

    /** Carries out what the message thread asked of the block (panic) before
        the block's messages. Audio thread. */
    void notifyStartMidiBufferProcess() noexcept override;

    /** After each block: true when it had no MIDI. Audio thread. */
    void notifyEndMidiBufferProcess (bool emptyBlock) noexcept override;

    /** A device note as the instrument note the chanter plays for it: the
        published note-offset table applied to note - MIDI_BB3_EQUIV, plus the
        chanter's reference correspondence. noSuchNote outside 0..127. Any thread. */
    int translateChanterToInstrumentNote (int note) const noexcept override;

    /** The last pitch wheel applied on the chanter role (8192 before any). */
    int getLastChanterPitchWheel() const noexcept override;

    /** The current definition, or null when there is none. Any thread. */
    const MIDIControler* getCurrentControler() const noexcept override;

    /** True when the current MIDI chanter sends raw sensor messages. Any thread. */
    bool isCurrentControlerRaw() const noexcept override;

    /** The program the sensor chanter is asked to use; 1 without a definition. */
    int getFingeringPC() const noexcept override;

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
    void reinitMidiMapper() override;

    /** The chanter's transposition changed: which notes exist, and so the
        redirections, follow it. */
    void setGlobalTransposition (int semitones) override;

    /** A preset's MIDI element: its chanter definition, pitch wheel,
        emphasizer, glissando, scale modification and custom mode. */
    void savePresetConfig (juce::XmlElement* preset) const override;
    void loadPresetConfig (const juce::XmlElement* midi) override;

    //==========================================================================
    // MIDI learn and the program-change table (the control role's, and the
    // application's ProgramChangeTable). Message thread.

    /** Unbinds the descriptor being edited. */
    void clearCmd();

    static int getPC (const juce::String& presetName) { return ProgramChangeTable::getPC (presetName); }
    static void setPresetPC (const juce::String& presetName, int number)
    {
        ProgramChangeTable::setPresetPC (presetName, number);
    }
    static juce::Array<std::pair<int, juce::String>> getPCTable() { return ProgramChangeTable::getPCTable(); }
    static void loadPC (const juce::XmlElement* midi) { ProgramChangeTable::loadPC (midi); }

    /** The number bound to the current preset, -1 for none; binding one to
        it (shown in PRESET_PC_VALUE); and unbinding it. */
    int getCurrentPC() const override;
    void setCurrentPC (int number) override;
    void clearPC();

    /** Selects the chanter mode with that table id; -1 switches scale
        modification off. An unknown id shows "Chanter mode not found". */
    void setCurrentModeById (int id) override;

    /** The table id of the selected mode. */
    int getCurrentModeId() const noexcept override;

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
    static juce::OwnedArray<MIDIControler> controllerTab;

    using Result = MidiRoleResult;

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

    MapperHost& host;

    //==========================================================================
    // Application-wide parameters, and how many users they have.
    static int nbInstance;
    static KelStringEnumParameter* defaultControllerListParameter;
    static KelNoteParameter* chanterFondamentalParameter;
    static KelStringEnumParameter* chanterChannelParameter;
    static KelBoolParameter* midiChanterModeManagementOn;
    static KelStringEnumParameter* keyboardChannelParameter;
    static KelStringEnumParameter* controlChannelParameter;
    static KelBoolParameter* chanterOnParameter;
    static KelBoolParameter* keyboardOnParameter;

    //==========================================================================
    // Per-engine parameters: those marked own are taken over.
    ParameterOwnership owned { *this };
    KelStringEnumParameter* currentControllerList = nullptr; // own
    KelDoubleParameter* chanterDetune = nullptr; // own
    KelDoubleParameter *controlActivity = nullptr, *keyboardActivity = nullptr, *chanterActivity = nullptr;
    KelBoolParameter* chanterPitchBendOn = nullptr;
    KelDoubleParameter* pitchBendEmphasizer = nullptr;
    KelBoolParameter* midiGlissando = nullptr;
    KelNoteEnumParameter *chanterInNote = nullptr, *chanterOutNote = nullptr;
    KelStringEnumParameter* chanterMode = nullptr;
    KelBoolParameter* chanterAlteration = nullptr;
    KelStringParameter* presetName = nullptr;
    KelStringParameter *lastInput = nullptr, *lastEventText = nullptr;
    KelBoolParameter* consoleActive = nullptr;
    KelBoolParameter* chanterLearn = nullptr;
    KelStringParameter* chanterLearnTimer = nullptr;
    KelBoolParameter* sensorIsMorvin = nullptr;
    // Written, not owned.
    KelNoteParameter* nextNote = nullptr;
    KelBoolParameter* sensorMvmMode = nullptr;
    KelBoolParameter* presetModified = nullptr;
    KelNoteParameter* currentNote = nullptr;
    KelBoolParameter* droneSwitch = nullptr;

    //==========================================================================
    MidiConsole console;
    std::atomic<double> learnCountdown { 0 }; // seconds left of the reference-note learn
    bool defaultItemComposed = false; // item 1000 names the default definition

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

    std::unique_ptr<MidiControlRole> controlRole;
    std::unique_ptr<MidiKeyboardRole> keyboardRole;
    std::unique_ptr<MidiChanterRole> chanterRole;

    int rewrittenNote = 0; // the audio thread's own

    // Handed from other threads to the block or the message thread.
    std::atomic<bool> panicRequested { false };
    std::atomic<bool> modeUpdateRequested { false };

    MessageThreadPoller::TaskId pollerTask = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMapper)
};
