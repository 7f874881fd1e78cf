#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

class KelBoolParameter;
class KelDoubleParameter;
class KelEnumParameter;
class KelParameterManager;
class KelSource;

/** The metronome's beat within the bar: a row of glass lamps that fill red
    from the left as the bar's clicks go by, all dark while the metronome is
    off or between clicks.

    Listens to METRONOME_BEAT, METRONOME_ON and METRONOME_MEASURE (owns none)
    and repaints on their change messages, which arrive on the message thread
    although the engine sets the beat on the audio thread. Message thread.
*/
class BeatDisplay : public juce::Component, public juce::ChangeListener
{
public:
    /** The engine is not used; the registry gives the three parameters. */
    BeatDisplay (KelParameterManager* manager, KelSource* engine);
    ~BeatDisplay() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    struct Lamp
    {
        juce::Rectangle<int> bounds; // the sphere's square
        juce::Colour colour;
    };

    /** The lamps of a row: diameter min((width - 25) / 6, height), so that six
        lamps and five gaps of 5 fill the width, centred; red up to the beat's
        lamp, black after it, all black when off or at noBeat. */
    static std::vector<Lamp> lampsFor (int width, int height, int lampCount, bool on, double beat);

    /** What paint draws now. */
    std::vector<Lamp> getLamps() const;

    /** 1 "click", 2 "2:4", 3 "3:4", 4 "4:4", 5 "6:8" give 1, 2, 3, 4 and 6
        lamps; any other id (nothing selected, a stale stored id) the four of
        "4:4". */
    static int lampCountFor (int measureId) noexcept;
    int getLampCount() const noexcept { return lampCount; }

    /** The beat value between clicks. */
    static constexpr double noBeat = 16.0;
    static constexpr int gap = 5;

private:
    void updateLampCount();
    std::array<juce::ChangeBroadcaster*, 3> broadcasters() const;

    KelDoubleParameter* beat = nullptr;
    KelBoolParameter* on = nullptr;
    KelEnumParameter* measure = nullptr;
    int lampCount = lampCountFor (-1);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BeatDisplay)
};
