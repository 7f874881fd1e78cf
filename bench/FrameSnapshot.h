#pragma once

#include "EngineSession.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "ui/main/KMMainFrame.h"
#include "widgets/KelLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kel::bench
{
/** The program's look-and-feel as the default while it lives, so a frame
    draws as in the program. Made after the services start and gone before
    they stop, which release the look. Message thread. */
class ScopedProgramLook
{
public:
    ScopedProgramLook()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (KelLookAndFeel::singleton);
        // Fonts resolved before this point would keep the system face.
        juce::Typeface::clearTypefaceCache();
    }

    ~ScopedProgramLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    JUCE_DECLARE_NON_COPYABLE (ScopedProgramLook)
};

/** Clears the first-run state in memory only, so a frame built next shows
    no first-run or what's-new overlay: set silently, no save is asked for.
    Throws Error when the services are not up. Message thread. */
inline void hideFirstRunOverlays()
{
    static constexpr double hintsSeen = 5.0; // HINT_NUMBER from which the what's-new overlay stays hidden

    auto* needInit = dynamic_cast<KelBoolParameter*> (KelParameterManager::getCommonParameter ("NEED_INIT"));
    auto* hints = dynamic_cast<KelDoubleParameter*> (KelParameterManager::getCommonParameter ("HINT_NUMBER"));
    if (needInit == nullptr || hints == nullptr)
        throw Error ("no NEED_INIT or HINT_NUMBER: the services are not up");

    needInit->setValue (false, true);
    hints->setValue (hintsSeen, true);
}

/** The frame as it draws itself, at scale 1 (1024 by 612). */
inline juce::Image snapshotOf (KMMainFrame& frame)
{
    return frame.createComponentSnapshot (frame.getLocalBounds(), true, 1.0f);
}

/** True when an X display is there to draw with. Needs JUCE up. */
inline bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
} // namespace kel::bench
