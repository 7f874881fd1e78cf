#pragma once

#include "app/KelParameterOwner.h"
#include "app/QuestionConfirmer.h"
#include "app/WarningPresenter.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <csignal>
#include <functional>
#include <stdexcept>
#include <vector>

#include <sys/resource.h>

namespace kel::test
{
/** A parameter of a registry by name and kind; throws when it has none. */
template <typename Kind, typename Registry> Kind& parameterIn (const Registry& registry, const char* name)
{
    auto* p = registry.template findParameterAs<Kind> (name);
    if (p == nullptr)
        throw std::runtime_error (name);
    return *p;
}

/** The names of an element's attributes, in order. */
inline juce::StringArray attributeNames (const juce::XmlElement& e)
{
    juce::StringArray names;
    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.add (e.getAttributeName (i));
    return names;
}

/** A String from a UTF-8 literal ("français"). */
inline juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

/** How long a wait for something that must come may last: far beyond what
    a machine loaded many times over its cores needs, since a passing test
    never waits it out. */
constexpr int waitCeilingMs = 30000;

/** Runs the message loop until the condition holds or the ceiling is
    reached; answers the condition. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = waitCeilingMs);

/** Runs the message loop until every message posted before the call (async
    updates, change messages, callAsync) has been handled, and what those
    posted in turn, a few levels deep; answers false only at the ceiling.
    Timers are not waited for: wait on their effect with pumpUntil(). */
bool pumpQueued (int timeoutMs = waitCeilingMs);

/** The message thread's turn, as its next ticks would give it, without a
    clock: the poller's tick runs now (what parameters and other threads
    handed over is broadcast), then the messages that follow are handled;
    twice, for what those hand over in turn. False only at the ceiling. */
bool settle();

/** Runs a session on a thread of its own, as the device's callback does,
    while the calling (message) thread polls as its timer does. */
void runAsTheAudioThread (const std::function<void()>& session);

/** Runs the message loop for a while. Only for proving that something does
    NOT happen within that while; to wait for something, use pumpUntil(). */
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

/** An owner that counts its calls. */
struct CountingOwner : KelParameterOwner
{
    void parameterChanged (KelParameter*) override { ++calls; }
    int calls = 0;
};

/** A listener that counts its callbacks. */
struct CountingListener : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    int calls = 0;
};

/** The application-wide services (translation, parameters, notation,
    look-and-feel, MIDI parameters, configuration) for one test, started and
    stopped as the program does. Use with a TempDataFolder made first. */
class ScopedServices
{
public:
    ScopedServices();
    ~ScopedServices();

    JUCE_DECLARE_NON_COPYABLE (ScopedServices)
};

/** A full disk for the whole process while it lives: no file may grow past a
    few bytes, which holds for root too, unlike file permissions. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t maxBytes);
    ~ScopedFileSizeLimit();

private:
    struct rlimit previous
    {};
    void (*previousHandler) (int) = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ScopedFileSizeLimit)
};

/** Reads a whole file as text without its trailing zero byte, if any. */
juce::String readTextFile (const juce::File& file);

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

    explicit ScriptedQuestionConfirmer (bool answerToGive) : answer (answerToGive)
    {
        QuestionConfirmer::setCurrent (this);
    }
    ~ScriptedQuestionConfirmer() override { QuestionConfirmer::setCurrent (nullptr); }

    bool confirm (Icon icon, const juce::String& title, const juce::String& message, const juce::String& yesButton,
                  const juce::String& noButton) override
    {
        questions.push_back ({ icon, title, message, yesButton, noButton });
        return answer;
    }

    bool answer;
    std::vector<Question> questions;
};
/** An installed program by name, from PATH; nothing when it is not there. */
inline juce::File installedProgram (const juce::String& name)
{
    for (const auto& folder :
         juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", ""))
        if (juce::File::isAbsolutePath (folder))
            if (const auto file = juce::File (folder).getChildFile (name); file.existsAsFile())
                return file;
    return {};
}
} // namespace kel::test
