/*
 * Passes titles, messages and button texts through Translation before JUCE shows them, and
 * clipboard text unchanged; a warning returns at once, while a question holds its caller until it
 * is answered.
 */
#include "DesktopPresenter.h"

#include "app/Translation.h"

#include <juce_gui_basics/juce_gui_basics.h>

void DesktopPresenter::install()
{
    // One object fills all three roles; being static, it outlives this call, so the pointers
    // handed over stay valid.
    static DesktopPresenter presenter;
    WarningPresenter::setDesktop (&presenter);
    QuestionConfirmer::setDesktop (&presenter);
    SystemClipboardWriter::setDesktop (&presenter);
}

void DesktopPresenter::showWarning (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, Translation::translate (title),
                                            Translation::translate (message));
}

bool DesktopPresenter::confirm (Icon icon, const juce::String& title, const juce::String& message,
                                const juce::String& yesButton, const juce::String& noButton)
{
    const auto t = [] (const juce::String& text) { return Translation::translate (text); };
    // Without a callback JUCE runs this box modally, so the result is the answer itself: true for
    // yesButton, false otherwise.
    return juce::AlertWindow::showOkCancelBox (icon == Icon::question ? juce::MessageBoxIconType::QuestionIcon
                                                                      : juce::MessageBoxIconType::WarningIcon,
                                               t (title), t (message), t (yesButton), t (noButton));
}

void DesktopPresenter::writeText (const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard (text);
}
