#pragma once

#include <juce_core/juce_core.h>

/** Asks the user a yes-or-no question (overwrite, delete) and waits for the
    answer.

    The window layer installs the desktop's confirmer (a modal OK/Cancel box);
    tests install a scripted confirmer over it, so no modal loop runs.
    Message thread.
*/
class QuestionConfirmer
{
public:
    enum class Icon
    {
        warning,
        question
    };

    virtual ~QuestionConfirmer() = default;

    /** True when the user chose the yes button. */
    virtual bool confirm (Icon icon, const juce::String& title, const juce::String& message,
                          const juce::String& yesButton, const juce::String& noButton) = 0;

    /** Asks through the installed confirmer, or the desktop's. With neither
        the answer is no: nothing is overwritten or deleted unasked. */
    static bool ask (Icon icon, const juce::String& title, const juce::String& message, const juce::String& yesButton,
                     const juce::String& noButton);

    /** Installs a confirmer (not owned); nullptr restores the desktop's. */
    static void setCurrent (QuestionConfirmer* confirmer);

    /** The desktop's confirmer (not owned), which the window layer installs once. */
    static void setDesktop (QuestionConfirmer* confirmer);
};
