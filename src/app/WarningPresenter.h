#pragma once

#include <juce_core/juce_core.h>

/** Shows the warning boxes the user meets (a missing file, a device error):
    a title and a message, never waiting for an answer.

    The program shows JUCE's asynchronous alert window; tests install a
    recording presenter instead. Not from the audio thread.
*/
class WarningPresenter
{
public:
    virtual ~WarningPresenter() = default;

    virtual void showWarning (const juce::String& title, const juce::String& message) = 0;

    /** Shows a warning through the installed presenter, or the alert window. */
    static void show (const juce::String& title, const juce::String& message);

    /** Installs a presenter (not owned); nullptr restores the alert window. */
    static void setCurrent (WarningPresenter* presenter);
};
