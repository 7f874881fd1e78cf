#pragma once

#include "Tune.h"
#include "app/KelParameterOwner.h"
#include "app/ParameterOwnership.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

class KelParameterManager;
class KelSource;
class KelBoolParameter;
class KelDoubleParameter;
class KelStringParameter;
class KelStringEnumParameter;

/** The tune player: loads a BWW tune or a standard MIDI file and, while it
    plays, tells the audio block which chanter note the tune wants.

    A load hands the file's bytes to the parser of its format
    (BWWTuneParser, MidiTuneParser), traces what it reports and sets the
    tempo and title it read; the player itself schedules.

    Threads: loads, rewinds asked by the page, the reactions and the time
    texts run on the message thread; getCurrentNote runs on the audio thread
    with the engine lock held. A load reads into a Tune of its own and swaps
    it in under that lock, so the block never sees a tune being built; the
    old tune is freed after the swap, on the message thread. The audio
    thread writes only numbers (position, seconds, pitch wheel, play switch);
    the texts follow them on the message thread.
*/
class BWWReader : public KelParameterOwner, private juce::ChangeListener
{
public:
    /** A grace unit is 4 / articulation beats. */
    static constexpr float defaultArticulation = 64.0f;
    /** Transpositions read from a file are kept within this many semitones. */
    static constexpr int maxTransposition = 36;

    BWWReader (KelParameterManager& registry, KelSource& engine);
    ~BWWReader() override;

    //==========================================================================
    // Audio thread, engine lock held.

    /** True once a tune has been loaded; the block then asks for the note. */
    bool isTuneLoaded() const noexcept { return loaded; }

    /** The note the tune wants after the next seconds have played: -1
        silence, a note, or liveNote unchanged (which may be -2, no change). */
    int getCurrentNote (double seconds, int liveNote) noexcept;

    /** The next getCurrentNote answers the silence a load, rewind or pause
        asked for; the block then decides once. */
    bool isSilencePending() const noexcept { return silenceOnce; }

    /** An idle block was silent: the silence a load or rewind asked for is
        done, and must not swallow the next note played live. */
    void silenceDone() noexcept { silenceOnce = false; }

    //==========================================================================
    // Message thread.

    /** Loads a tune: a MIDI file for ".MID" (any case), a BWW tune otherwise.
        Nothing happens when the file does not exist. */
    void loadFile (const juce::File& file);

    /** Hands over a tune as a successful load does after its read. */
    void setTune (std::unique_ptr<Tune> newTune);

    /** Stops and goes back to the start; nothing while no tune was loaded.
        Message thread: takes the engine lock. */
    void rewind();

    /** Forgets the tune. */
    void clearFile();

    /** The tune that plays; message thread. */
    const Tune* getTune() const noexcept { return tune.get(); }

    /** minutes:seconds.tenths, each part truncated: 75.36 gives 1:15.3. */
    static juce::String convertSecToMin (double seconds);

    /** Writes the MIDI tune as ABC text beside the tune file (its path +
        ".abc"), typesets it to PostScript (the ABC name with ".ps" for its
        last extension) and opens that. Measure 1, 2 or 3 is 2/4, 3/4 or 4/4;
        notes shorter than graceThreshold sixty-fourths are graces. Blocks
        until the typesetter ends. False, having warned, when a file was not
        written; false at once when the player holds no MIDI tune. */
    bool convertToABC (const juce::String& title, const juce::String& author, int measure, float graceThreshold);

    /** The MUSICREADER element of the preferences, appended to their root. */
    void saveConfig (juce::XmlElement* preferencesRoot) const;
    void loadConfig (const juce::XmlElement* musicReader);

    void parameterChanged (KelParameter* p) override;
    void forceParameterUpdate (KelParameter* p) override;

    /** Fills PLAYER_FILE_LIST with the tunes beside the program, then in the
        data folder: BWW tunes, then MIDI tunes, each searched recursively. */
    void updateFileList();

    bool hasLoadSucceeded() const noexcept { return loadSucceeded; }
    bool isMidiTune() const noexcept { return midi; }
    const juce::StringArray& getComments() const noexcept { return comments; }
    int getBWWTransposition() const noexcept { return bwwTransposition; }
    int getMIDITransposition() const noexcept { return midiTransposition; }
    float getGraceLength() const noexcept { return graceLength; }
    float getMeterFactor() const noexcept { return meterFactor; }
    double getTuneLength() const noexcept { return tuneLength; }

private:
    // A load's reading: the file's bytes through the parser of its format,
    // its reports traced, then the tempo and title it gives set.
    bool readMIDIFile (const juce::File& file, Tune& tune);
    bool readBWWFile (const juce::File& file, Tune& tune);

    int getCurrentMidiNote (double seconds, int liveNote) noexcept;
    int getCurrentBWWNote (double seconds, int liveNote) noexcept;
    void restart() noexcept;
    /** The end of a tune, met by the schedulers: the block holds the engine lock. */
    void rewindInBlock() noexcept;
    void showRewound();
    double beatRate() const noexcept;
    void computeDuration();
    void setLoadedControls (bool succeeded);
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void updatePositionText();
    void updateDurationText();
    void setPitchWheel (int value) noexcept;

    KelSource& engine;
    ParameterOwnership owned { *this };
    KelDoubleParameter *tempo = nullptr, *articulation = nullptr, *detune = nullptr, *duration = nullptr,
                       *position = nullptr, *positionSec = nullptr, *commentVersion = nullptr, *pitchBend = nullptr;
    KelStringParameter *lastFile = nullptr, *lastFileName = nullptr, *durationMin = nullptr, *positionMin = nullptr,
                       *title = nullptr, *type = nullptr;
    KelBoolParameter *isPlaying = nullptr, *rewindSwitch = nullptr;
    KelStringEnumParameter* fileList = nullptr;
    juce::Array<juce::File> listedFiles; // parallel to the file list's items
    juce::File tuneFolder;

    // The tune that plays: replaced under the engine lock.
    std::unique_ptr<Tune> tune;
    juce::StringArray comments; // message thread

    std::atomic<bool> loaded { false };
    std::atomic<bool> loadSucceeded { false };
    std::atomic<bool> midi { false };
    std::atomic<bool> silenceOnce { false };
    std::atomic<float> seekRequest { -1.0f };
    std::atomic<int> bwwTransposition { 1 };
    std::atomic<int> midiTransposition { 12 };
    std::atomic<float> graceLength { 4.0f / defaultArticulation };
    std::atomic<float> meterFactor { 1.0f };
    std::atomic<double> tuneLength { 0 };

    // The schedulers' place in the tune: the audio thread's, reset under the lock.
    int eventIndex = 0;
    int currentIndex = 0;
    double positionInNote = 0; // BWW: beats into the entry
    double tickPosition = 0; // MIDI: ticks from the start
    double noteLength = 0;
    double borrowed = 0;
    // What PLAYER_POSITION and PLAYER_POSITION_SEC show, summed here: the
    // parameters round each value to their step, and the block may come in
    // many short slices.
    double playedBeats = 0, playedSeconds = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWWReader)
};
