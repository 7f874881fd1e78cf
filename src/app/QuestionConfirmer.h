#pragma once

#include <juce_core/juce_core.h>

/** Asks the user a yes-or-no question (overwrite, delete) and waits for the
    answer.

    The program shows JUCE's modal OK/Cancel box; tests install a scripted
    confirmer instead, so no modal loop runs. Message thread.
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

    /** Asks through the installed confirmer, or the modal box. */
    static bool ask (Icon icon, const juce::String& title, const juce::String& message,
                     const juce::String& yesButton, const juce::String& noButton);

    /** Installs a confirmer (not owned); nullptr restores the modal box. */
    static void setCurrent (QuestionConfirmer* confirmer);
};
