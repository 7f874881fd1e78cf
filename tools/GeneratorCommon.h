#pragma once

// What the asset generators share: how they fail, how they read their
// "--option <path>" arguments, and how main reports an error.

#include <juce_core/juce_core.h>

#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>

namespace kel::tools
{
struct GeneratorError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void fail (const juce::String& message)
{
    throw GeneratorError (message.toStdString());
}

/** Reads "--name <path>" pairs, paths relative to the working folder. Fails on
    an option not in names, or when one of required is missing. */
inline std::map<juce::String, juce::File> parseFileOptions (int argc, char* argv[], const juce::StringArray& names,
                                                            const juce::StringArray& required,
                                                            const juce::String& usage)
{
    std::map<juce::String, juce::File> options;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    for (int i = 1; i < argc; ++i)
    {
        const juce::String option (argv[i]);
        if (i + 1 >= argc)
            fail ("missing value after " + option);
        if (! names.contains (option))
            fail ("unknown option " + option);
        options[option] = cwd.getChildFile (juce::String (argv[++i]));
    }
    for (const auto& name : required)
        if (options.count (name) == 0)
            fail ("usage: " + usage);
    return options;
}

/** Runs a generator's work; answers main's exit code, with the error on stderr. */
inline int runGenerator (const char* name, const std::function<void()>& work)
{
    try
    {
        work();
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << name << ": " << e.what() << std::endl;
        return 1;
    }
}
} // namespace kel::tools
