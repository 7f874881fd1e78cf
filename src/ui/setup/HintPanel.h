#pragma once

#include "ui/main/StandInPage.h"

class KelParameterManager;

/** The what's-new overlay, for now the wood and Continue. It is wanted while
    HINT_NUMBER is below 5; Continue hides it and sets HINT_NUMBER to 5, so it
    does not come back. Message thread. */
class HintPanel : public StandInOverlay
{
public:
    explicit HintPanel (KelParameterManager* manager);

    static constexpr int width = 1018, height = 650;

    /** True while HINT_NUMBER is below 5. */
    bool getNeedToDisplayHint() const;

    /** Reloads the page in the current language. */
    void updateHintContent();
    int getHintContentUpdates() const noexcept { return hintContentUpdates; }

protected:
    void continued() override;

private:
    int hintContentUpdates = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HintPanel)
};
