#pragma once

#include "app/QuestionConfirmer.h"
#include "app/SystemClipboardWriter.h"
#include "app/WarningPresenter.h"

/** The desktop's side of what the model asks of the user: warnings as
    asynchronous alert windows, questions as modal OK/Cancel boxes, text on
    the system clipboard. Titles and messages that are translation keys show
    in the user's language. Message thread. */
class DesktopPresenter : public WarningPresenter, public QuestionConfirmer, public SystemClipboardWriter
{
public:
    /** Installs the one desktop presenter as the model's default; again
        changes nothing. */
    static void install();

    void showWarning (const juce::String& title, const juce::String& message) override;
    bool confirm (Icon icon, const juce::String& title, const juce::String& message, const juce::String& yesButton,
                  const juce::String& noButton) override;
    void writeText (const juce::String& text) override;
};
