#pragma once

#include "ui/main/StandInPage.h"

class KelParameterManager;
class KelSource;
class KMMainFrame;

/** The HARDWARE page, for now its caption alone. Message thread. */
class KMPreferencesPanel : public StandInPage
{
public:
    KMPreferencesPanel (KelParameterManager* manager, KelSource* engine, KMMainFrame* frame);

    static constexpr int width = 1024, height = 490;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KMPreferencesPanel)
};
