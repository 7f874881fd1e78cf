#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class KelDoubleParameter;
class KelParameterManager;

/** The two output levels as two bars of 12 segments, filling from the
    bottom: light blue, then yellow and red at the top.

    Listens to LEVEL_LEFT and LEVEL_RIGHT (0 to 7 in steps of 3 dB, set by the
    engine on the audio thread ten times a second) and repaints on their
    change messages, which arrive on the message thread. Message thread.
*/
class LevelMeter : public juce::Component, public juce::ChangeListener
{
public:
    static constexpr int numSegments = 12;

    explicit LevelMeter (KelParameterManager* manager);
    ~LevelMeter() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void paint (juce::Graphics& g) override;

    /** One channel's bar in a meter of that size. */
    void drawLevelMeter (juce::Graphics& g, bool rightChannel, int width, int height, double level);

    struct Segment
    {
        juce::Rectangle<float> area;
        juce::Colour colour;
    };

    /** A channel's segments from the top: pitch (height - 6) / 12, each half
        a pitch high; the lowest litSegments (level) lit. */
    static std::array<Segment, numSegments> segmentsFor (bool rightChannel, int width, int height, double level);

    /** The level to the nearest whole segment, halves to the even one,
        limited to 0 to 12. */
    static int litSegments (double level) noexcept;

private:
    KelDoubleParameter* left = nullptr;
    KelDoubleParameter* right = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
