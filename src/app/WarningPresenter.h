#pragma once

#include <juce_core/juce_core.h>

/** Shows the warning boxes the user meets (a missing file, a device error):
    a title and a message, never waiting for an answer.

    The window layer installs the desktop's presenter (an asynchronous alert
    window); tests install a recording presenter over it. Not from the audio
    thread.
*/
class WarningPresenter
{
public:
    virtual ~WarningPresenter() = default;

    virtual void showWarning (const juce::String& title, const juce::String& message) = 0;

    /** Shows a warning through the installed presenter, or the desktop's. A
        warning with neither goes to the log. */
    static void show (const juce::String& title, const juce::String& message);

    /** Installs a presenter (not owned); nullptr restores the desktop's. */
    static void setCurrent (WarningPresenter* presenter);

    /** The desktop's presenter (not owned), which the window layer installs
        once; always called on the message thread. */
    static void setDesktop (WarningPresenter* presenter);
};
