#pragma once

#include "ui/main/StandInPage.h"

class KelParameterManager;
class KelSource;

/** The KEYBOARD page, for now its caption alone. Message thread. */
class KeyboardPanel : public StandInPage
{
public:
    KeyboardPanel (KelParameterManager* manager, KelSource* engine);

    static constexpr int width = 1024, height = 494;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardPanel)
};
