#pragma once

#include "app/QuestionConfirmer.h"
#include "app/WarningPresenter.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

namespace kel::test
{
/** Runs the message loop until the condition holds or the time is up;
    answers the condition. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 2000);

/** Runs the message loop for a while. */
void pumpFor (int milliseconds);

/** A fresh, empty data folder for one test, removed afterwards. */
class TempDataFolder
{
public:
    TempDataFolder();
    ~TempDataFolder();

    const juce::File& get() const noexcept { return folder; }

private:
    juce::File folder;
};

/** Records the warnings shown while installed. */
class RecordingWarningPresenter : public WarningPresenter
{
public:
    struct Warning
    {
        juce::String title, message;
    };

    RecordingWarningPresenter() { WarningPresenter::setCurrent (this); }
    ~RecordingWarningPresenter() override { WarningPresenter::setCurrent (nullptr); }

    void showWarning (const juce::String& title, const juce::String& message) override
    {
        warnings.push_back ({ title, message });
    }

    std::vector<Warning> warnings;
};

/** Answers questions with the scripted answer and records them while installed. */
class ScriptedQuestionConfirmer : public QuestionConfirmer
{
public:
    struct Question
    {
        Icon icon;
        juce::String title, message, yesButton, noButton;
    };

    explicit ScriptedQuestionConfirmer (bool answerToGive) : answer (answerToGive) { QuestionConfirmer::setCurrent (this); }
    ~ScriptedQuestionConfirmer() override { QuestionConfirmer::setCurrent (nullptr); }

    bool confirm (Icon icon, const juce::String& title, const juce::String& message,
                  const juce::String& yesButton, const juce::String& noButton) override
    {
        questions.push_back ({ icon, title, message, yesButton, noButton });
        return answer;
    }

    bool answer;
    std::vector<Question> questions;
};
} // namespace kel::test
