/*
 * Gives JUCE a factory for the application object, then lets JUCE's own main run it.
 */
#include "app/NewProjectApplication.h"

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new NewProjectApplication();
}

int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
