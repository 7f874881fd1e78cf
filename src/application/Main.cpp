#include "application/NewProjectApplication.h"
#include "ui/setup/WebViewChild.h"

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new NewProjectApplication();
}

int main (int argc, char* argv[])
{
    // JUCE starts the web view's helper by running this program again.
    if (WebViewChild::isRequested (argc, argv))
        return WebViewChild::run (argc, argv);

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
