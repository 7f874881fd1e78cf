#pragma once

#include "app/ParameterOwnership.h"
#include "engine/KelVoiceSource.h"

#include <juce_audio_basics/juce_audio_basics.h>

class DirectoryManager;
class KelBoolParameter;
class KelDoubleParameter;
class KelParameterManager;

/** The bag valve clacking now and then while the pipes sound: a voice of one
    poly row holding one unlooped note, read from the valve archive compiled
    into the program. After 5 to 9 s of playing (chanter or drones), then
    after every 3 to 6 s more, the note starts again at VALVE_VOLUME times
    the sample's own gain. The generator's seed is fixed, so the intervals are
    the same at every start. The count of playing time stands still, not
    reset, while nothing plays or the layer is off.

    Owned by the engine, built after the drones; the engine adds what it
    renders to the chanter bus while VALVE_ON is on.

    Threads: building and preparing on the message thread; prepareAudioBuffer
    on the audio thread, which alone touches the schedule (elapsed time, next
    interval, random generator); parameterChanged on whichever thread made the
    change, writing only the note's gain (an atomic) and PRESET_MODIFIED.
*/
class EffectSource : public KelVoiceSource
{
public:
    /** The instrument file in the valve archive, and the names in it. */
    static constexpr const char* instrumentFile = "kel.fx";
    static constexpr const char* instrumentName = "EFFET_KEL";
    static constexpr const char* sampleName = "plop";

    /** The sample's NOTE: the number that starts the valve note. */
    static constexpr int valveNote = 1;

    /** The generator's seed, fixed so every start hears the same schedule. */
    static constexpr juce::int64 seed = 100;

    /** Whole seconds: the first sound after firstShortest + (0 .. firstChoices - 1),
        each later one after laterShortest + (0 .. laterChoices - 1). */
    static constexpr int firstShortest = 5, firstChoices = 5;
    static constexpr int laterShortest = 3, laterChoices = 4;

    /** Loads the valve instrument from its archive, takes VALVE_ON and
        VALVE_VOLUME, and builds the one note. The two voices are only asked
        whether they play; they must outlive this. Message thread. */
    EffectSource (KelVoiceSource& chanterSource, KelVoiceSource& droneSource, KelParameterManager& registry,
                  DirectoryManager* valveArchive);
    ~EffectSource() override;

    /** The voice's own row rendering stays callable beside the block's call. */
    using KelVoiceSource::prepareAudioBuffer;

    /** Clears frames start..start + n - 1, counts the block as playing time
        when VALVE_ON is on and the chanter or the drones play, starts the
        valve sound when its interval has passed, and renders the note into
        the region. Audio thread; allocates nothing. */
    void prepareAudioBuffer (juce::AudioBuffer<float>& buffer, int start, int n) noexcept;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;

    /** VALVE_VOLUME becomes the note's gain; either parameter marks the
        preset modified. */
    void parameterChanged (KelParameter* p) override;

private:
    void startValve() noexcept;

    KelVoiceSource& chanterVoice;
    KelVoiceSource& droneVoice;
    KelBoolParameter* presetModified = nullptr;
    KelBoolParameter* on = nullptr;
    KelDoubleParameter* volume = nullptr;

    // Set while preparing, read by the blocks that follow.
    double rate = 0;
    int preparedBlock = 0;

    // The schedule; audio thread once built.
    juce::Random random { seed };
    float elapsed = 0; // seconds of playing since the last valve sound
    float next = 0; // seconds of playing before the next one

    ParameterOwnership owned { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectSource)
};
