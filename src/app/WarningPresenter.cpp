#include "WarningPresenter.h"

#include "MessageThread.h"
#include "Translation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace
{
std::atomic<WarningPresenter*> current { nullptr };

// Titles and messages that are translation keys show in the user's language.
void showAlertWindow (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, Translation::translate (title),
                                            Translation::translate (message));
}
} // namespace

void WarningPresenter::setCurrent (WarningPresenter* presenter)
{
    current = presenter;
}

void WarningPresenter::show (const juce::String& title, const juce::String& message)
{
    if (auto* presenter = current.load())
    {
        presenter->showWarning (title, message);
        return;
    }

    if (MessageThread::isCurrent())
        showAlertWindow (title, message);
    else
        juce::MessageManager::callAsync ([title, message] { showAlertWindow (title, message); });
}
