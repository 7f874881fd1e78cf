#include "NotationManager.h"

NotationManager* NotationManager::singleton = nullptr;
int NotationManager::nbInstance = 0;

juce::String NotationManager::getNoteName (int note)
{
    static const char* const international[] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };

    if (note < 0 || note > 127)
        return "-";

    return juce::String (international[note % 12]) + juce::String (note / 12 - 2);
}
