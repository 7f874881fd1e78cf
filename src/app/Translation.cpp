#include "Translation.h"

#include "CountedSingleton.h"

Translation* Translation::singleton = nullptr;
int Translation::nbInstance = 0;

void Translation::create()
{
    CountedSingleton::acquire (singleton, nbInstance);
}

void Translation::destroy()
{
    CountedSingleton::release (singleton, nbInstance);
}

void Translation::initParameter()
{
}

juce::String Translation::translate (const juce::String& key)
{
    return key;
}
