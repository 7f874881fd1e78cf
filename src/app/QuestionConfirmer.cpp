/*
 * Sends a question to the current confirmer if one is set, otherwise to the desktop's; both are
 * plain pointers that are not owned, so each must be reset before its object is destroyed.
 */
#include "QuestionConfirmer.h"

#include <juce_events/juce_events.h>

namespace
{
QuestionConfirmer* current = nullptr;
QuestionConfirmer* desktop = nullptr;
} // namespace

void QuestionConfirmer::setCurrent (QuestionConfirmer* confirmer)
{
    current = confirmer;
}

void QuestionConfirmer::setDesktop (QuestionConfirmer* confirmer)
{
    desktop = confirmer;
}

bool QuestionConfirmer::ask (Icon icon, const juce::String& title, const juce::String& message,
                             const juce::String& yesButton, const juce::String& noButton)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* confirmer = current != nullptr ? current : desktop)
        return confirmer->confirm (icon, title, message, yesButton, noButton);

    return false;
}
