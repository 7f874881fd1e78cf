#pragma once

#include "app/KeptElement.h"

#include <juce_audio_basics/juce_audio_basics.h>

class KelParameterManager;
class DirectoryManager;
class KelSource;

/** The click track. For now it makes no sound, and keeps its element of the
    preferences as read so that the preferences written meanwhile lose nothing. */
class Metronome
{
public:
    Metronome (KelParameterManager&, DirectoryManager*, KelSource&) {}

    void prepareToPlay (int, double) {}

    /** Renders the click into frames start..start + n - 1. Audio thread. */
    void prepareAudioBuffer (juce::AudioBuffer<float>& buffer, int start, int n) { buffer.clear (start, n); }

    /** Takes its METRONOME child of the preferences' root, if it has one.
        Message thread. */
    void loadPrefs (const juce::XmlElement* root)
    {
        if (root != nullptr)
            prefs.load (root->getChildByName ("METRONOME"));
    }

    /** Appends its METRONOME element to the preferences' root. Message thread. */
    void savePrefs (juce::XmlElement* root) const { prefs.save (root); }

private:
    KeptElement prefs { "METRONOME" };
};
