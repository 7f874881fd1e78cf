#pragma once

#include "app/WarningPresenter.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <stdexcept>

class KelSource;
class KelParameter;
class KelParameterManager;

namespace kel::bench
{
/** A failure the tools report on standard error before exiting non-zero;
    a usage error also shows the usage. */
class Error : public std::runtime_error
{
public:
    explicit Error (const juce::String& message, bool usage = false)
        : std::runtime_error (message.toStdString()), usageError (usage)
    {}

    bool isUsageError() const noexcept { return usageError; }

private:
    bool usageError;
};

/** A whole finite number, nothing around it. */
/** The command line's arguments after the program's name; also makes JUCE
    start its GUI as the program does (X error handlers, threaded Xlib),
    which it decides by whether an application factory is set. */
juce::StringArray startCommandLineTool (int argc, char** argv);

bool parseNumber (const juce::String& text, double& value);

/** A whole decimal integer, nothing around it. */
bool parseInteger (const juce::String& text, int& value);

/** The registry's parameter of that name; throws Error when it holds none. */
KelParameter& findNamedParameter (const KelParameterManager& registry, const juce::String& name);

/** Sets a parameter from "NAME=VALUE" by its kind, its owner told: numbers
    within their range, notes as MIDI numbers, switches as 0/1, true/false or
    on/off, texts as given, lists by item id. Throws Error for an unknown name
    or a bad value. Message thread. */
void applySetting (KelParameterManager& registry, const juce::String& assignment);

/** A parameter's value as the tools print it: numbers in the shortest text
    that reads back as the same double, notes as MIDI numbers, switches as
    0/1, lists by selected id, texts as they are. Throws Error for a kind
    that has no value to show. Any thread that may read the parameter. */
juce::String describeValue (const KelParameter& parameter);

/** The real engine on a data folder, as the program builds it but without
    devices or windows: the folder's override, the application-wide services,
    then the engine, prepared for one block size and rate. Warnings print on
    standard error as "title: message". The folder's configuration and
    preferences files are put back as they were found (present or absent)
    when the session ends, so settings a tool changes do not stay.

    Everything runs on the message thread, which also pulls the blocks. Needs
    JUCE up (a ScopedJuceInitialiser_GUI) for its whole life.
*/
class EngineSession
{
public:
    /** Throws Error when the folder is missing or its library has no
        playable chanter. */
    EngineSession (const juce::File& dataFolder, int blockSize, double sampleRate);
    ~EngineSession();

    KelSource& getEngine() const noexcept { return *engine; }

    /** Runs the message loop long enough to deliver the change messages of
        settings just made (some owners react to those, not to the setter). */
    void settle();

    /** Runs the message loop briefly: the engine's timers and the pending
        broadcasts, as the program's message thread would between blocks. */
    void pump();

private:
    struct StderrWarnings : WarningPresenter
    {
        void showWarning (const juce::String& title, const juce::String& message) override;
    };

    /** A settings file's bytes as the session found it, or its absence. */
    struct KeptFile
    {
        /** Throws Error when the file exists but cannot be read. */
        void keep (const juce::File& fileToKeep);
        /** Puts the file back as kept; says so on standard error when it cannot. */
        void restore();

        juce::File file;
        bool existed = false;
        juce::MemoryBlock bytes;
    };

    void tearDown();

    StderrWarnings warnings;
    std::unique_ptr<KelSource> engine;
    bool servicesUp = false;
    KeptFile config, prefs;

    JUCE_DECLARE_NON_COPYABLE (EngineSession)
};
} // namespace kel::bench
