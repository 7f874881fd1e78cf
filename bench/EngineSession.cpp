/*
 * Lets command-line tools run the engine without windows or devices on a data folder, and set or
 * print its parameters as text. A tool takes its arguments, builds an EngineSession, changes
 * parameters with applySetting, calls settle and then pulls blocks from the engine. The session
 * swaps in application-wide state (the warning presenter, the data folder override, the services)
 * and keeps copies of two settings files. The destructor and a failed constructor share one
 * tearDown, which undoes this in an order that matters. Bad input and failed setup surface as
 * Error.
 */
#include "EngineSession.h"

#include "app/DataFolder.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelEnumParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringParameter.h"
#include "application/NewProjectApplication.h"
#include "engine/KelSource.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace kel::bench
{
namespace
{
constexpr int settleMs = 50; // several poller ticks
constexpr int pumpMs = 1;
} // namespace

static juce::JUCEApplicationBase* noApplication()
{
    return nullptr;
}

juce::StringArray startCommandLineTool (int argc, char** argv)
{
    // Has to be set before JUCE's GUI is brought up, because JUCE looks at this pointer while
    // starting.
    juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return args;
}

bool parseNumber (const juce::String& text, double& value)
{
    const auto s = text.trim().toStdString();
    if (s.empty())
        return false;

    char* end = nullptr;
    // strtod reports a range error only through errno and never clears it, so a value left by an
    // earlier call would make a good number fail.
    errno = 0;
    const double v = std::strtod (s.c_str(), &end);
    // The end pointer must reach the end of the text: "1.5x" stops at the x and is refused. strtod
    // also reads "inf" and "nan", which isfinite turns away. On failure the caller's value stays
    // untouched.
    if (errno != 0 || end != s.c_str() + s.size() || ! std::isfinite (v))
        return false;

    value = v;
    return true;
}

bool parseInteger (const juce::String& text, int& value)
{
    const auto s = text.trim().toStdString();
    if (s.empty())
        return false;

    char* end = nullptr;
    errno = 0;
    const long v = std::strtol (s.c_str(), &end, 10);
    // Where long is 64 bits, 3000000000 parses without error but does not fit an int, hence the
    // explicit limits. "12.5" fails because parsing stops at the point.
    if (errno != 0 || end != s.c_str() + s.size() || v < INT_MIN || v > INT_MAX)
        return false;

    value = (int) v;
    return true;
}

KelParameter& findNamedParameter (const KelParameterManager& registry, const juce::String& name)
{
    auto* parameter = registry.findParameter (name);
    if (parameter == nullptr)
        throw Error ("unknown parameter " + name);
    return *parameter;
}

void applySetting (KelParameterManager& registry, const juce::String& assignment)
{
    // Splits at the first "=" only, so a text value may hold more of them: "A=b=c" gives the name
    // A and the value "b=c". "NAME=" passes with an empty value, which a text parameter takes and
    // a number refuses; "=5" fails for want of a name.
    const auto name = assignment.upToFirstOccurrenceOf ("=", false, false);
    const auto value = assignment.fromFirstOccurrenceOf ("=", false, false);
    if (! assignment.contains ("=") || name.isEmpty())
        throw Error ("--set wants NAME=VALUE, not \"" + assignment + "\"", true);

    auto* parameter = &findNamedParameter (registry, name);

    // Only builds the error; each branch throws it with its own description of what is accepted.
    const auto bad = [&] (const juce::String& wanted) {
        return Error ("bad value \"" + value + "\" for " + name + ": " + wanted);
    };

    if (auto* number = dynamic_cast<KelDoubleParameter*> (parameter))
    {
        double v = 0;
        if (! parseNumber (value, v) || v < number->getMinimum() || v > number->getMaximum())
            throw bad ("a number from " + juce::String (number->getMinimum()) + " to "
                       + juce::String (number->getMaximum()));
        // False means not silent: the change is announced. hideFirstRunOverlays passes true to
        // avoid that.
        number->setValue (v, false);
    }
    else if (auto* note = dynamic_cast<KelNoteParameter*> (parameter))
    {
        int v = 0;
        if (! parseInteger (value, v) || v < KelNoteParameter::lowest || v > KelNoteParameter::highest)
            throw bad ("a MIDI note from -2 to 127");
        note->setValue (v, false);
    }
    else if (auto* toggle = dynamic_cast<KelBoolParameter*> (parameter))
    {
        const auto v = value.trim().toLowerCase();
        if (v == "1" || v == "true" || v == "on")
            toggle->setValue (true, false);
        else if (v == "0" || v == "false" || v == "off")
            toggle->setValue (false, false);
        else
            throw bad ("0/1, true/false or on/off");
    }
    else if (auto* text = dynamic_cast<KelStringParameter*> (parameter))
    {
        text->setValue (value, false);
    }
    else if (auto* list = dynamic_cast<KelEnumParameter*> (parameter))
    {
        int id = 0;
        if (! parseInteger (value, id) || ! list->containsId (id))
        {
            // The message lists each id with its item's text, since ids need not match positions
            // in the list.
            juce::StringArray items;
            for (int i = 0; i < list->getNumItems(); ++i)
                items.add (juce::String (list->getItemId (i)) + " (" + list->getItemValue (i) + ")");
            throw bad ("an item id: "
                       + (items.isEmpty() ? juce::String ("the list is empty") : items.joinIntoString (", ")));
        }
        list->setSelectedId (id, false);
    }
    else
    {
        throw Error ("parameter " + name + " is of no kind that can be set");
    }
}

juce::String describeValue (const KelParameter& parameter)
{
    if (auto* number = dynamic_cast<const KelDoubleParameter*> (&parameter))
    {
        char text[32];
        // to_chars writes no terminating zero, so the length comes from the returned end pointer.
        // The shortest form of a double takes at most 24 characters, so 32 are enough.
        const auto end = std::to_chars (text, text + sizeof (text), number->getValue()).ptr; // shortest exact form
        return juce::String (text, (size_t) (end - text));
    }
    if (auto* note = dynamic_cast<const KelNoteParameter*> (&parameter))
        return juce::String (note->getValue());
    if (auto* toggle = dynamic_cast<const KelBoolParameter*> (&parameter))
        return toggle->getValue() ? "1" : "0";
    if (auto* text = dynamic_cast<const KelStringParameter*> (&parameter))
        return text->getValue();
    if (auto* list = dynamic_cast<const KelEnumParameter*> (&parameter))
        return juce::String (list->getSelectedId());
    throw Error ("parameter " + parameter.getName() + " is of no kind that has a value to show");
}

void EngineSession::StderrWarnings::showWarning (const juce::String& title, const juce::String& message)
{
    std::cerr << title << ": " << message << std::endl;
}

EngineSession::EngineSession (const juce::File& dataFolder, int blockSize, double sampleRate)
{
    // The data folder function would create a missing folder: refuse it first.
    if (! dataFolder.isDirectory())
        throw Error ("data folder not found: " + dataFolder.getFullPathName());

    WarningPresenter::setCurrent (&warnings);
    DataFolder::setOverride (dataFolder);

    // A constructor that throws never gets its destructor run, so the catch block has to undo
    // whatever was already set up.
    try
    {
        // Both files are read before the services and the engine exist, since either may write to
        // them later.
        config.keep (KelParameterManager::getConfigFile());
        prefs.keep (KelSource::getPrefsFile());

        NewProjectApplication::startServices();
        // Set only once startServices has returned, so tearDown does not stop services that failed
        // to start.
        servicesUp = true;

        engine = std::make_unique<KelSource>();
        if (engine->getChanter()->getNumNotes() == 0)
            throw Error ("no playable chanter in the library of " + dataFolder.getFullPathName());

        engine->prepareToPlay (blockSize, sampleRate);
    }
    catch (...)
    {
        tearDown();
        throw;
    }
}

EngineSession::~EngineSession()
{
    tearDown();
}

void EngineSession::tearDown()
{
    // The engine goes while the services it was built on are still running.
    engine.reset();
    if (servicesUp)
        NewProjectApplication::stopServices();
    servicesUp = false;

    // The engine saves the preferences as it goes, the services the configuration as they stop.
    config.restore();
    // Restoring any earlier would let those last saves overwrite the files put back here.
    prefs.restore();

    DataFolder::setOverride ({});
    // Cleared last, so warnings raised during the teardown still print, and before the presenter,
    // a member of this session, is destroyed.
    WarningPresenter::setCurrent (nullptr);
}

void EngineSession::KeptFile::keep (const juce::File& fileToKeep)
{
    file = fileToKeep;
    existed = file.existsAsFile();
    if (existed && ! file.loadFileAsData (bytes))
        throw Error ("cannot read " + file.getFullPathName());
}

void EngineSession::KeptFile::restore()
{
    // No file was kept, as for the preferences when setup failed on the configuration before them.
    if (file == juce::File())
        return;

    // A file that was absent is deleted if it has appeared since; one that existed is rewritten
    // only when its bytes now differ.
    juce::MemoryBlock now;
    if (! existed)
    {
        if (file.existsAsFile())
            file.deleteFile();
    }
    else if (! (file.loadFileAsData (now) && now == bytes) && ! file.replaceWithData (bytes.getData(), bytes.getSize()))
    {
        std::cerr << "cannot restore " << file.getFullPathName() << std::endl;
    }
    // Forgetting the file makes a second restore do nothing.
    file = juce::File();
}

void EngineSession::settle()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (settleMs);
}

void EngineSession::pump()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (pumpMs);
}
} // namespace kel::bench
