#pragma once

#include "KelLabel.h"

/** The preset's name on a small screen: orange while the sound differs from
    the stored preset, LCD cyan otherwise. */
class KelPresetLabel : public KelLabel
{
public:
    /** The screen picture is drawn only up to this width. */
    static constexpr int widestScreen = 399;

    KelPresetLabel (KelParameterManager* manager, const juce::String& name, const juce::String& textKey);
    ~KelPresetLabel() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void paint (juce::Graphics& g) override;

private:
    void updateColour();

    KelParameter* presetModified = nullptr;
    bool firstPaint = true;
    juce::Image screenImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelPresetLabel)
};
