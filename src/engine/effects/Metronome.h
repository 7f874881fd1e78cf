#pragma once

#include "app/ParameterOwnership.h"
#include "engine/KelVoiceSource.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>

class KelParameterManager;
class KelSource;
class KelBoolParameter;
class KelDoubleParameter;
class KelStringEnumParameter;

/** The click track: a one-note poly voice playing the compiled-in click at
    METRONOME_TEMPO, the first beat of each measure accented (or, for the
    "click" measure, a plain click each period with the lamp lit for half of
    it). It sets METRONOME_BEAT for the beat lamps, keeps its tempo coupled to
    the tune player's PLAYER_TEMPO by the METRONOME_SYNC ratio, and keeps its
    settings in the METRONOME element of the preferences. Owned by the engine,
    which adds its output after the recorder has taken the block.

    Threads: prepareAudioBuffer runs on the audio thread, which alone touches
    the clock, the next click and the beat counter; parameterChanged runs on
    whichever thread made the change and reaches them only through the restart
    flag, the ratio and the measure (atomics). changeListenerCallback and the
    preferences run on the message thread. Saves it asks for only mark the
    engine's preferences save wanted.
*/
class Metronome : public KelVoiceSource, public juce::ChangeListener
{
public:
    /** METRONOME_SYNC's items. */
    static constexpr int syncSame = 2, syncDouble = 3, syncHalf = 4;

    /** METRONOME_MEASURE's items. */
    static constexpr int clickMeasure = 1, measure44 = 4;

    /** METRONOME_BEAT when no lamp is lit. */
    static constexpr int noBeat = 16;

    Metronome (KelParameterManager& registry, DirectoryManager* metronomeArchive, KelSource& engine);
    ~Metronome() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;

    /** Renders the click into frames start..start + n - 1 of every channel,
        each tick starting at its own frame of the region. Audio thread. */
    void prepareAudioBuffer (juce::AudioBuffer<float>& buffer, int start, int n) noexcept;
    using KelVoiceSource::prepareAudioBuffer;

    void parameterChanged (KelParameter* p) override;

    /** PLAYER_TEMPO moved: the metronome follows at its ratio. Message thread. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Applies the root's METRONOME child, if any, each value told to its
        owner as a user's change would be. Message thread. */
    void loadPrefs (const juce::XmlElement* root);

    /** Appends the METRONOME element to the preferences' root. Message thread. */
    void savePrefs (juce::XmlElement* root) const;

    /** METRONOME_TEMPO / PLAYER_TEMPO. Any thread. */
    double getRatio() const noexcept { return ratio; }

private:
    void startClick (float gain) noexcept;
    /** The tick due now: its click and lamp, and the time of the next. */
    void click() noexcept;
    void renderClick (juce::AudioBuffer<float>& buffer, int start, int n) noexcept;

    KelSource& engine;
    KelBoolParameter* on = nullptr;
    KelDoubleParameter *volume = nullptr, *tempo = nullptr, *beat = nullptr, *playerTempo = nullptr;
    KelStringEnumParameter *sync = nullptr, *measure = nullptr;

    std::atomic<double> ratio { 1.0 };
    std::atomic<int> measureIndex; // into the measure table
    std::atomic<bool> restartPending { false };

    // The audio thread's own.
    juce::int64 clock = 0; // frames since switched on
    double nextClick = -1; // the clock's frame of the next tick, unrounded so periods never drift
    int counter = 0; // position in the measure

    // Set while the device is prepared (engine lock held).
    double rate = 0;
    int chunkSize = 0;

    ParameterOwnership owned { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Metronome)
};
