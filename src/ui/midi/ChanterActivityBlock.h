#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class KelParameterManager;
class KelSlider;
class KelTextButton;

/** The sensor chanter's live activity, shared by the fingering and the
    calibration panels: its frame, which of the eight holes are closed now,
    how far each sensor is covered, "Active" and "Follow chanter". Every
    control is bound; the block has no behaviour. Built into its panel,
    whose children the controls become. Message thread only.
*/
struct ChanterActivityBlock
{
    static constexpr int holes = 8;

    /** Hole N's sensor button and level bar, in panel units. */
    static juce::Rectangle<int> sensorButtonBounds (int hole);
    static juce::Rectangle<int> levelBarBounds (int hole);
    static inline const juce::Rectangle<int> frameBounds { 8, 256, 960, 136 };
    static inline const juce::Rectangle<int> followBounds { 880, 304, 80, 40 };
    static inline const juce::Rectangle<int> rawModeBounds { 24, 312, 136, 40 };
    /** Where the panels draw the chanter's photograph under the sensor row. */
    static inline const juce::Rectangle<float> photoArea { 17, 272, 951, 113 };

    /** Creates the frame, the hole rows and the two switches, bound through
        the registry, adds them to the panel and keeps them in its list. */
    ChanterActivityBlock (juce::Component& panel, KelParameterManager* manager,
                          std::vector<std::unique_ptr<juce::Component>>& owned);

    void setBounds();

    juce::Component* frame = nullptr;
    std::array<KelTextButton*, holes> sensorButtons {};
    std::array<KelSlider*, holes> levelBars {};
    KelTextButton* follow = nullptr;
    KelTextButton* rawMode = nullptr;
};
