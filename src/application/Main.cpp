#include "application/NewProjectApplication.h"

namespace juce
{
extern int juce_gtkWebkitMain (int argc, const char* argv[]);
}

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new NewProjectApplication();
}

int main (int argc, char* argv[])
{
    // JUCE starts the web view's helper by running this program again.
    if (argc >= 2 && juce::String (argv[1]) == "--juce-gtkwebkitfork-child")
        return juce::juce_gtkWebkitMain (argc, (const char**) argv);

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
