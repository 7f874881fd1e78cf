#pragma once

#include "widgets/ControlTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KelParameterManager;

/** One control of a tuning page's layout: a row of the common table, or one
    of the kinds only these pages build. The keyboards are built by their
    page, which knows their lists; the row only holds their place. */
struct SetupControlRow
{
    enum Extra
    {
        common, // built from the row as every page builds it
        list, // KelComboBox of a list parameter
        droneSwitch, // KelImageButton showing a drone's switch as a speaker
        noteKeyboard, // the page's note keyboard
        chanterKeyboard // the page's chanter keyboard
    };

    ControlRow control;
    Extra extra = common;
};

/** Builds a row's control bound to its parameter in that registry; null for
    the keyboards, which the page builds. */
std::unique_ptr<juce::Component> createSetupControl (const SetupControlRow& row, KelParameterManager* manager);

/** The drone switch's pictures: the silent speaker, its grey silhouette under
    the mouse, the sounding speaker while pressed or on. */
void setDroneSwitchPictures (juce::ImageButton& button);
