#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

class SampleData;

/** One playable note of a voice: plays one sample at the sample's own rate,
    looping between its loop points with a linear crossfade at the seam, with
    the note's gain, side colouring and pan. Its pitch factors are turned into
    a playback ratio by the voice; a KelResampler reads it.

    Built, tuned and given its sample on the message thread; rendered on the
    audio thread. The tuning and mixing values are atomics; the sample is
    swapped only while the audio block cannot run (under the engine lock, or
    before the voice is rendered at all).
*/
class SampleNote : public juce::AudioSource
{
public:
    /** When set, notes write channel 0 only (the mono output modes). */
    static std::atomic<bool> monoOutputActive;

    /** A note from a NOTE element (nullptr: the defaults). */
    SampleNote (const juce::XmlElement* element, int voiceTransposition);
    ~SampleNote() override;

    void loadConfig (const juce::XmlElement* element);
    void saveConfig (juce::XmlElement* parent) const;

    /** Attaches a sample, taking one user reference on it and letting the old
        one go. Message thread, under the engine lock while the voice plays;
        pin both samples first so nothing is decoded or freed under it. */
    void setSampleData (SampleData* sample, int instrumentIndex, int sampleIndex, const juce::String& instrumentName);

    SampleData* getSampleData() const noexcept { return sample; }
    int getInstrumentIndex() const noexcept { return instrumentIndex; }
    int getSampleIndex() const noexcept { return sampleIndex; }
    const juce::String& getName() const noexcept { return name; }
    const juce::String& getSampleName() const noexcept { return sampleName; }
    const juce::String& getInstrumentName() const noexcept { return instrumentName; }

    void setGlobalTransposition (int steps);
    void setToneTransposition (int steps);
    int getToneTransposition() const noexcept { return toneTransposition; }

    /** pitch x tone factor x voice factor x the sample's PITCH. */
    float getSampleGlobalPitch() const noexcept;
    float getSampleTemperedGlobalPitch() const noexcept;

    /** The pitch factors times the sample's FREQ, in Hz (0 without a sample). */
    float getNoteFrequency() const noexcept;
    float getNoteTemperedFrequency() const noexcept;

    /** Sets the pitch (or tempered pitch) so the note sounds at hz; nothing
        without a sample of usable frequency. */
    void setNoteFrequency (float hz);
    void setNoteTemperedFrequency (float hz);

    /** The frequency with pitch 1. */
    float getSampleFrequency() const noexcept;

    /** The sample file's rate (0 until decoded). */
    double getSampleRate() const noexcept;

    /** The rate the sample's audio is held at, which the note reads it at
        (0 until decoded). */
    double getHeldSampleRate() const noexcept;

    /** The sample's NOTE plus the tone transposition. */
    int getMidiNote() const noexcept;
    int getSampleMidiNote() const noexcept;

    float getGain() const noexcept { return gain; }
    void setGain (float g) noexcept { gain = g; }
    float getPan() const noexcept { return pan; }
    void setPan (float p) noexcept { pan = p; }
    float getSide() const noexcept { return side; }
    void setSide (float s) noexcept { side = s; }
    float getSideAmount() const noexcept { return sideAmount; }
    void setSideAmount (float a) noexcept { sideAmount = a; }
    float getPitch() const noexcept { return pitch; }
    float getTemperedPitch() const noexcept { return temperedPitch; }
    bool isActiveAtStart() const noexcept { return activeAtStart; }
    void setActiveAtStart (bool a) noexcept { activeAtStart = a; }
    bool isLooping() const noexcept { return loop; }

    /** From the attack (frame 0) or from the loop start. Any thread. */
    void startPlaying (bool fromAttack) noexcept;
    void stopPlaying() noexcept;
    bool isPlaying() const noexcept { return playing; }
    int getPosition() const noexcept { return position; }

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

private:
    static float semitoneFactor (int steps) noexcept;
    void renderLoop (float* out, int count, const float* s, int loopStart, int loopEnd, int crossfade) noexcept;

    juce::String name { "unknown" }, sampleName { "unknown" }, instrumentName { "unknown" };
    std::atomic<float> pitch { 1.0f }, temperedPitch { 1.0f }, gain { 1.0f };
    std::atomic<float> side { 0.0f }, sideAmount { 0.0f }, pan { 0.0f };
    std::atomic<int> toneTransposition { 0 };
    std::atomic<float> toneFactor { 1.0f };
    std::atomic<int> voiceTransposition { 0 };
    std::atomic<float> voiceFactor { 1.0f };
    std::atomic<bool> activeAtStart { false };
    bool loop = true;

    std::atomic<SampleData*> sample { nullptr };
    int instrumentIndex = -1, sampleIndex = -1;
    std::atomic<bool> playing { false };
    std::atomic<int> position { 0 };
    double deviceRate = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleNote)
};
