/*
 * Routes a warning to the presenter in current, on the caller's thread, or else to the desktop's
 * on the message thread. Both pointers are atomic because warnings may come from several threads.
 */
#include "WarningPresenter.h"

#include "MessageThread.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace
{
std::atomic<WarningPresenter*> current { nullptr };
std::atomic<WarningPresenter*> desktop { nullptr };

void showOnDesktop (const juce::String& title, const juce::String& message)
{
    if (auto* presenter = desktop.load())
        presenter->showWarning (title, message);
    else
        juce::Logger::writeToLog (title + ": " + message);
}
} // namespace

void WarningPresenter::setCurrent (WarningPresenter* presenter)
{
    current = presenter;
}

void WarningPresenter::setDesktop (WarningPresenter* presenter)
{
    desktop = presenter;
}

void WarningPresenter::show (const juce::String& title, const juce::String& message)
{
    if (auto* presenter = current.load())
    {
        presenter->showWarning (title, message);
        return;
    }

    // The posted call owns copies of both strings, since the caller's may be gone by then, and
    // reads desktop only when it runs.
    if (MessageThread::isCurrent())
        showOnDesktop (title, message);
    else
        juce::MessageManager::callAsync ([title, message] { showOnDesktop (title, message); });
}
