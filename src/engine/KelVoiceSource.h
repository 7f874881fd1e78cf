#pragma once

#include "InstrumentData.h"
#include "KelResampler.h"
#include "SampleNote.h"
#include "app/KelParameterOwner.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

class DirectoryManager;
class SamplePins;

/** One sampled voice: the instruments it loaded and a fixed number of rows of
    notes. Every row holds the same notes (index j is the same note in every
    row), each read through its own resampler. A mono row sounds one note and
    switches with a three-phase envelope (the old note dips, the two cross
    over, the new note rises); a poly row sums every note that plays.

    Base of the chanter, the drones, the valve noise and the metronome.

    Threads: building, loading, tuning edits and preparing run on the message
    thread; rendering, note on and off, starting and stopping the chanter and
    the global pitch run on the audio thread. The engine renders silence while
    a voice is rebuilt.

    Every getter answers -1 or 0 for an index that has no note, and every
    operation on such an index does nothing, so a short or failed VOICE
    element never reads outside the rows.
*/
class KelVoiceSource : public juce::AudioSource, public KelParameterOwner
{
public:
    /** When set, rows render and mix channel 0 only (the mono output modes). */
    static std::atomic<bool> monoModeActive;

    struct VoiceAttribute
    {
        juce::OwnedArray<SampleNote> notes;
        juce::OwnedArray<KelResampler> resamplers;
        juce::Array<double> baseRatios;
        juce::OwnedArray<SampleNote> previousNotes;
        int currentIndex = 0;
        int nextIndex = -1;
        bool fading = false, crossfading = false, rising = false;
        bool noPreviousNote = false;
        float elapsed = 0;
        float releaseGain = 1.0f; // the phrase-end fade, 1 while not releasing
    };

    /** How long a voice takes to fade out at the end of a phrase. */
    static constexpr float releaseSeconds = 0.01f;

    KelVoiceSource (bool isChanter, int rowCount);
    ~KelVoiceSource() override;

    //==========================================================================
    // Files (message thread)

    /** Reads an instrument file; false when one of that name is already here. */
    virtual bool addInstrumentData (const juce::String& fileName, DirectoryManager* entry);

    /** Replaces the notes from a VOICE element; false when a note's instrument
        or sample is missing (that note is left out, with a warning). */
    bool loadConfig (const juce::XmlElement* voiceElement);

    /** Appends the VOICE element. */
    virtual void saveConfig (juce::XmlElement* parent) const;

    /** Reads another preset's VOICE into the previous notes, for tuning
        duplication. */
    virtual void loadVoiceCharaceristics (const juce::XmlElement* voiceElement);

    bool addSampleNote (const juce::XmlElement* noteElement);
    bool addTmpSampleNote (const juce::XmlElement* noteElement);

    //==========================================================================
    // Instruments and samples

    int getNumInstruments() const noexcept { return instruments.size(); }
    InstrumentData* getInstrument (int index) const noexcept { return instruments[index]; }
    int getCurrentInstrument() const;
    void setCurrentInstrument (int instrumentIndex);
    juce::String getInstrumentName (int instrumentIndex) const;
    int getInstrumentNbSamples (int instrumentIndex) const;
    juce::String getInstrumentSampleName (int instrumentIndex, int sampleIndex) const;
    void setNoteSample (int note, int instrumentIndex, int sampleIndex);
    void replaceNoteSample (int note, int instrumentIndex, int sampleIndex);

    //==========================================================================
    // Tuning

    /** The engine's tuning, bend, glissando and humanize factor; audio thread. */
    void setGlobalPitch (double factor);
    double getGlobalPitch() const noexcept { return globalPitch; }
    virtual void setGlobalTransposition (int steps);
    int getGlobalTransposition() const noexcept { return transposition.load(); }
    void setIsTempered (bool shouldBeTempered, bool ignored = false);
    bool isTempered() const noexcept { return tempered; }
    void temper();
    int getNoteTranposition (int note) const;
    void setNoteTranposisition (int note, int steps);
    float getNoteCurrentFrequency (int note) const;
    float getNoteNativeFrequency (int note) const;
    void setNoteCurrentFrequency (int note, float hz);
    void setNoteCurrentTemperedFrequency (int note, float hz);
    float getFondamentaleInitialFreq() const;
    int getNoteMidiNote (int note) const;
    float getMidiNoteFrequency (int number) const;
    bool checkNoteExist (int number) const;

    int getNumNotes() const noexcept { return rows[0]->notes.size(); }
    SampleNote* getNote (int note, int row = 0) const noexcept;
    KelResampler* getResampler (int note, int row = 0) const noexcept;
    int getFundamentalIndex() const noexcept { return fundamentalIndex; }
    int getBb3Note() const noexcept { return bb3Note; }
    bool isChanter() const noexcept { return chanter; }
    bool isMono() const noexcept { return mono; }

    /** The switch envelope: whole time, crossfade share in %, dip level. */
    void setTotalSwitchTime (float seconds);
    void setCrossfadeShare (float percent);
    void setDipLevel (float level);
    float getCrossfadeTime() const noexcept { return crossfadeTime; }

    //==========================================================================
    // Playing (audio thread; the message thread for the drones' own switches)

    void startPlaying (bool fromAttack);
    void stopPlaying();
    bool isPlaying() const noexcept { return playing; }

    /** Fades the voice out over releaseSeconds in the blocks that follow; it
        keeps playing (silent once faded) until stopped. Audio thread. */
    void beginRelease() noexcept { releasing = true; }

    /** A note takes over during the release: the voice fades back in. */
    void cancelRelease() noexcept { releasing = false; }

    bool isReleasing() const noexcept { return releasing; }

    /** The release has reached silence. */
    bool hasFadedOut() const noexcept;
    int getCurrentNote (int row) const;
    void midiNoteOn (int number, int row);
    void midiNoteOff (int number, int row);
    virtual void midiNoteOnByIndex (int index, int row);
    virtual void midiNoteOffByIndex (int index, int row);

    //==========================================================================
    // Rendering

    /** Holds the instruments' samples for that device rate: converts the
        decoded ones first, then swaps them in under the render lock. Message
        thread; prepareToPlay does it too, under the engine lock. */
    void holdSamplesAt (double sampleRate);

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Renders one row into frames start..start + count - 1 of the buffer. */
    void prepareAudioBuffer (juce::AudioBuffer<float>& buffer, int start, int count, int row);
    void prepareAudioBufferMono (const juce::AudioSourceChannelInfo& info, int row);
    void prepareAudioBufferPoly (const juce::AudioSourceChannelInfo& info);

    void updateSide();
    void updateResamplingRatio();
    void clearCrossFadePosition();

    void parameterChanged (KelParameter*) override {}

    /** Refreshes the owner's parameters after the notes changed. */
    virtual void updateParameter() {}

    int getNumRows() const noexcept { return rows.size(); }

    /** The lock the audio block holds while it renders this voice; a voice
        of its own uses a private one. */
    void setRenderLock (juce::CriticalSection& lock) noexcept { renderLock = &lock; }
    juce::CriticalSection& getRenderLock() const noexcept { return *renderLock; }

    /** Pins every sample the notes (and the previous notes) hold. */
    void pinSamplesInUse (SamplePins& pins) const;

    /** A row, for the voices built on this one and for inspection; the index
        must be below getNumRows(). */
    VoiceAttribute& getRow (int row) noexcept { return *rows[row]; }
    const VoiceAttribute& getRow (int row) const noexcept { return *rows[row]; }

protected:
    void setFundamentalIndex (int index) noexcept { fundamentalIndex = index; }
    int getDuplicateFundamentalIndex() const noexcept { return duplicateFundamentalIndex; }
    int getDuplicateBb3() const noexcept { return duplicateBb3; }
    bool isPrepared() const noexcept { return prepared; }

    /** Starts a note of a row and forgets its resampler's look-ahead. */
    void startNote (int row, int index, bool fromAttack);

    /** One unlooped note of that instrument's sample on a poly row, so that a
        note-on restarts it instead of switching to it: what the valve and the
        metronome play. A voice element is the one way in that sets the row poly. */
    void loadSingleSoundNote (const juce::String& instrumentName, const juce::String& sampleName);

private:
    bool isValidNote (int note) const noexcept { return juce::isPositiveAndBelow (note, getNumNotes()); }
    void updateRatio (int note);
    /** The ratio that plays a note's sample at its own pitch on the device. */
    double baseRatioOf (const SampleNote& note) const noexcept;
    void swapNoteSample (int note, int instrumentIndex, int sampleIndex);
    /** Every row's note takes that sample, and the ratio of its held rate. */
    void assignSample (int note, int instrumentIndex, int sampleIndex);
    void applyRelease (VoiceAttribute& row, juce::AudioBuffer<float>& buffer, int start, int count);
    bool attachSample (SampleNote& note, juce::OwnedArray<SampleNote>& into);
    void renderNote (VoiceAttribute& row, int index, juce::AudioBuffer<float>& out, int start, int count);
    void applyRamp (juce::AudioBuffer<float>& buffer, int start, int count, float g0, float g1);
    void addScaled (juce::AudioBuffer<float>& out, int outStart, const juce::AudioBuffer<float>& from, int count,
                    float gain);
    void renderMonoChunk (VoiceAttribute& row, juce::AudioBuffer<float>& out, int s0, int n);
    void recomputeCrossfadeTime();

    bool chanter;
    bool mono = true;
    int fundamentalIndex = 0;
    int bb3Note = 60;
    std::atomic<bool> tempered { false };
    std::atomic<double> globalPitch { 1.0 };
    std::atomic<int> transposition { 0 };
    double deviceRate = 0;
    int blockSize = 0;
    bool prepared = false;
    std::atomic<bool> playing { false };
    std::atomic<bool> releasing { false };
    float totalSwitchTime = 0.01f;
    float crossfadeShare = 30.0f;
    float crossfadeTime = 0.003f;
    float dipLevel = 0.9f;
    int duplicateFundamentalIndex = 0, duplicateBb3 = 0;

    juce::OwnedArray<InstrumentData> instruments;
    juce::OwnedArray<VoiceAttribute> rows;
    juce::AudioBuffer<float> scratchA, scratchB;
    juce::CriticalSection ownLock;
    juce::CriticalSection* renderLock = &ownLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelVoiceSource)
};
