#include "HintPanel.h"

#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"

namespace
{
KelDoubleParameter* hintNumber()
{
    return dynamic_cast<KelDoubleParameter*> (KelParameterManager::getCommonParameter ("HINT_NUMBER"));
}
} // namespace

HintPanel::HintPanel (KelParameterManager*)
    : StandInOverlay ("continueButton", { 840, 560, 136, 48 }, width, height)
{
}

bool HintPanel::getNeedToDisplayHint() const
{
    auto* hint = hintNumber();
    return hint != nullptr && hint->getValue() < 5.0;
}

void HintPanel::updateHintContent()
{
    ++hintContentUpdates;
}

void HintPanel::continued()
{
    if (auto* hint = hintNumber())
        hint->setValue (5.0, false);
}
