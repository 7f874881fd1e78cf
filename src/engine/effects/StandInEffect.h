#pragma once

#include "KelGenericEffect.h"
#include "app/KeptElement.h"

/** An effect not built yet: it leaves the sound unchanged and keeps its
    preset element as the last preset load (or copy) gave it, so a preset
    saved meanwhile loses nothing. A preset without the element resets it to
    none. */
class StandInEffect : public KelGenericEffect
{
public:
    StandInEffect (KelParameterManager& registry, const juce::String& tag) : KelGenericEffect (registry), element (tag) {}

    void parameterChanged (KelParameter*) override {}
    void processEffect (float*, float*, int) override {}
    void loadConfig (const juce::XmlElement* e, int /*version*/) override { element.load (e); }
    void saveConfig (juce::XmlElement* parent) const override { element.save (parent); }
    void resetToDefault() override { element.clear(); }

private:
    KeptElement element;
};
