#include "KelComboBox.h"

#include "ParameterChooserPanel.h"

#include "app/KelBoolParameter.h"
#include "app/KelEnumParameter.h"
#include "app/KelParameterManager.h"

KelComboBox::KelComboBox (const juce::String& name) : juce::ComboBox (name) {}

void KelComboBox::setParameterName (const juce::String& name, KelParameterManager* registry)
{
    if (! binding.bind (name, registry))
        return;

    lastListVersion = -1;
    visibility.takeOver (*this, *binding.get());
    refresh();
}

void KelComboBox::setVisible (bool shouldBeVisible)
{
    visibility.setWish (*this, shouldBeVisible);
}

void KelComboBox::showPopup()
{
    auto* touch = dynamic_cast<KelBoolParameter*> (KelParameterManager::getCommonParameter ("TOUCH_SCREEN"));
    auto* list = static_cast<KelEnumParameter*> (binding.get()); // the binding takes lists only
    if (touch != nullptr && touch->getValue() && list != nullptr && ! list->keepsDropDown()
        && ParameterChooserPanel::singleton != nullptr)
    {
        ParameterChooserPanel::show (list);
        hidePopup(); // JUCE marked the drop-down open on the press; without this it never opens again
        return;
    }
    // The empty list's text, in the language of the moment the list opens.
    const auto noChoices = getTextWhenNoChoicesAvailable();
    setTextWhenNoChoicesAvailable (TRANS (noChoices));
    juce::ComboBox::showPopup();
    setTextWhenNoChoicesAvailable (noChoices);
}

void KelComboBox::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

void KelComboBox::refresh()
{
    auto* list = static_cast<KelEnumParameter*> (binding.get());
    if (list == nullptr)
        return;

    visibility.follow (*this, *list);

    // The items are rebuilt only when the list changed (or was re-translated).
    if (list->getListVersion() != lastListVersion)
    {
        clear (juce::dontSendNotification);
        for (int i = 0; i < list->getNumItems(); ++i)
        {
            if (i > 0)
                addSeparator();
            const int id = list->getItemId (i);
            addItem (list->getItemValue (i), id);
        }
        lastListVersion = list->getListVersion();
    }

    // Silent, so only the player's own choice reaches handleAsyncUpdate.
    setSelectedId (list->getSelectedId(), juce::dontSendNotification);
}

void KelComboBox::handleAsyncUpdate()
{
    if (auto* list = static_cast<KelEnumParameter*> (binding.get()))
        list->setSelectedId (getSelectedId(), false);
}
