#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's look-and-feel: one instance, acquired and released by the
    application object and installed as the default before any window opens.

    For now it is JUCE's V3 look-and-feel without pictures or fonts.
*/
class KelLookAndFeel : public juce::LookAndFeel_V3
{
public:
    static KelLookAndFeel* singleton;
    static int nbInstance;

    KelLookAndFeel() = default;
    ~KelLookAndFeel() override = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelLookAndFeel)
};
