/*
 * Builds setup page controls by row.extra: common rows go on to createControl(), while lists and
 * drone switches are made here and bound through setParameterName(). For those two, the common row
 * gives just its name and parameter.
 */
#include "SetupControlTable.h"

#include "widgets/CompiledImage.h"
#include "widgets/KelColours.h"
#include "widgets/KelComboBox.h"
#include "widgets/KelImageButton.h"

std::unique_ptr<juce::Component> createSetupControl (const SetupControlRow& row, KelParameterManager* manager)
{
    switch (row.extra)
    {
        case SetupControlRow::common: return createControl (row.control, manager);
        case SetupControlRow::list:
        {
            // The text is left-justified whatever row.control.justification says, unlike the list
            // that createControl() builds.
            auto box = std::make_unique<KelComboBox> (row.control.name);
            box->setEditableText (false);
            box->setJustificationType (juce::Justification::centredLeft);
            box->setTextWhenNothingSelected ({});
            box->setTextWhenNoChoicesAvailable ("(no choices)");
            box->setParameterName (row.control.parameter, manager);
            return box;
        }
        case SetupControlRow::droneSwitch:
        {
            auto button = std::make_unique<KelImageButton> (row.control.name);
            setDroneSwitchPictures (*button);
            button->setParameterName (row.control.parameter, manager);
            return button;
        }
        case SetupControlRow::noteKeyboard:
        case SetupControlRow::chanterKeyboard: return {};
    }
    jassertfalse;
    return {};
}

void setDroneSwitchPictures (juce::ImageButton& button)
{
    const auto silent = KEL_IMAGE (PICTO_SON_ETEIND);
    // The first false keeps the button's bounds as they are; the two trues scale the pictures to
    // the button with their proportions kept.
    button.setImages (false, true, true, silent, 1.0f, {}, silent, 1.0f, juce::Colour (KelColours::droneSwitchHover),
                      KEL_IMAGE (PICTO_SON_ALLUME), 1.0f, {});
}
