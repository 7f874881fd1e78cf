#pragma once

#include "EffectCrossfade.h"
#include "KelGenericEffect.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <utility>

class KelParameterManager;

/** The echo of the chanter bus, and the tap-tempo clock that sets its time
    or tempo. Owned by the engine.

    The echo is read from two 5-second rings (one per channel) at a fractional
    length, interpolated linearly, and added to the dry signal; with feedback
    it is also added back into the ring, held below unity so every echo dies
    away. The length follows the time, or a fraction of a beat at the tempo,
    and is held inside the rings; a new length crossfades from the old one
    and a new mix ramps across a block. Switched on, the echo starts from
    silence after a short fade.

    Threads: processEffect and time() run on the audio thread, which alone
    touches the rings, the length and the tap state once the engine is
    prepared; tap() runs on the message thread and only records the tap for
    the next time(). setSampleRate runs in the engine's preparation, before
    blocks flow. The rest runs on the message thread (parameterChanged on
    whichever thread made the change): a ring clear it asks for is a flag
    the next block honours first.
*/
class KelDelay : public KelGenericEffect
{
public:
    explicit KelDelay (KelParameterManager& registry);

    void parameterChanged (KelParameter* parameter) override;
    void processEffect (float* left, float* right, int numSamples) override;

    /** Rebuilds and clears the rings for the rate; the length follows. */
    void setSampleRate (double rate) override;

    void loadConfig (const juce::XmlElement* element, int presetVersion) override;
    void saveConfig (juce::XmlElement* parent) const override;

    /** Off, default values, no sync; the named list keeps its selection. */
    void resetToDefault() override;

    /** Takes the taps made since the last call, each measured from its own
        time stamp, so the block size never quantises them. Audio thread. */
    void time() noexcept;

    /** A tap of the tempo button now, taken by the next time(). Message thread. */
    void tap() noexcept;
    /** A tap made at this time (juce::Time::getMillisecondCounterHiRes's clock).
        Message thread. */
    void tap (double milliseconds) noexcept;
    /** The clock tap() reads, in milliseconds; tests drive their own. Message thread. */
    void setTapClock (std::function<double()> millisecondClock) { tapClock = std::move (millisecondClock); }

    /** The ring length in samples: 5 s at the rate. */
    int getRingLength() const noexcept { return ringLength; }

    /** The echo's length in samples as the last block used it. */
    double getDelayLength() const noexcept { return delayLength; }

    static constexpr double ringSeconds = 5.0;
    /** A pause this long ends a tap series. */
    static constexpr double tapSeriesSeconds = 2.0;

private:
    /** The values the named setting "Solo" writes. */
    struct Named
    {
        int id;
        const char* key;
        bool feedback;
        double time, mix;
        int sync;
        double tempo;
    };
    static const Named solo;

    static constexpr int noSync = 1;

    void updateParameters();
    void updateParameterVisibilty();

    /** The echo's length in samples from the time, tempo and sync, before it
        is held inside the rings. */
    double lengthFromParameters() const noexcept;

    /** Recomputes the length when the time, tempo, sync or rate changed. Audio thread. */
    void updateLength() noexcept;

    void clearRings() noexcept;
    void processEcho (float* left, float* right, int numSamples) noexcept;
    void process (float* left, float* right, int n, double gain, bool feedBack) noexcept;
    /** Both rings read length samples before frame i of the block written last. */
    std::pair<double, double> read (int i, double length) const noexcept;
    void takeTap (double milliseconds) noexcept;

    KelBoolParameter* on = nullptr;
    KelDoubleParameter* mix = nullptr;
    KelDoubleParameter* delayTime = nullptr;
    KelDoubleParameter* tempo = nullptr;
    KelBoolParameter* feedback = nullptr;
    KelStringEnumParameter* syncList = nullptr;
    KelStringEnumParameter* list = nullptr;

    // Audio thread once prepared.
    juce::HeapBlock<float> ringLeft, ringRight;
    int ringLength = 0;
    int writePosition = 0;
    double delayLength = 0.0; // samples, as the last block ended
    double targetLength = 0.0; // samples, from the settings; its fraction in single precision
    double echoGain = -1.0; // the mix as the last block ended; negative: none yet
    EffectCrossfade fade;
    double lengthTime = -1.0, lengthTempo = -1.0;
    int lengthSync = 0;
    bool lengthKnown = false;

    // Tap series; audio thread.
    double lastTap = 0.0, tapSum = 0.0; // the series' last stamp (ms), its intervals (s)
    int tapCount = 0;
    bool tapSeriesEnded = true;

    // Set by other threads, taken by the audio thread.
    std::function<double()> tapClock { [] { return juce::Time::getMillisecondCounterHiRes(); } };
    static constexpr int tapQueueSize = 32; // far more taps than a hand makes between two blocks
    juce::AbstractFifo tapFifo { tapQueueSize };
    std::array<double, (size_t) tapQueueSize> tapStamps {};
    std::atomic<bool> clearPending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelDelay)
};
