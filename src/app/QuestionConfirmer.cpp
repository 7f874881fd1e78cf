#include "QuestionConfirmer.h"

#include "Translation.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
QuestionConfirmer* current = nullptr;
} // namespace

void QuestionConfirmer::setCurrent (QuestionConfirmer* confirmer)
{
    current = confirmer;
}

bool QuestionConfirmer::ask (Icon icon, const juce::String& title, const juce::String& message,
                             const juce::String& yesButton, const juce::String& noButton)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (current != nullptr)
        return current->confirm (icon, title, message, yesButton, noButton);

    // Texts that are translation keys show in the user's language.
    const auto t = [] (const juce::String& text) { return Translation::translate (text); };
    return juce::AlertWindow::showOkCancelBox (icon == Icon::question ? juce::MessageBoxIconType::QuestionIcon
                                                                      : juce::MessageBoxIconType::WarningIcon,
                                               t (title), t (message), t (yesButton), t (noButton));
}
