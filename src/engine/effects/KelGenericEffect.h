#pragma once

#include "EffectFields.h"
#include "app/KelParameterOwner.h"
#include "app/ParameterOwnership.h"

#include <juce_core/juce_core.h>

#include <iterator>
#include <vector>
#include <utility>

class KelBoolParameter;
class KelDoubleParameter;
class KelParameterManager;
class KelStringEnumParameter;

/** The interface of the engine's nine effects: each owns its parameters in
    the engine's registry, processes a stereo pair of sample blocks in place,
    takes the device's rate and block size, reads and writes its own element
    of a preset and returns to its defaults before a preset loads.

    processEffect runs on the audio thread and allocates nothing; the rest on
    the message thread (parameterChanged on whichever thread made the change,
    so it only stores into atomics and flags the block reads).
*/
class KelGenericEffect : public KelParameterOwner
{
public:
    explicit KelGenericEffect (KelParameterManager& registry);
    ~KelGenericEffect() override = default;

    /** Processes numSamples samples of the two channels in place; leaves them
        untouched while the effect is off, once its switch-off has faded out
        (EffectCrossfade). Audio thread. */
    virtual void processEffect (float* left, float* right, int numSamples) = 0;

    virtual void setSampleRate (double rate) { sampleRate = rate; }
    virtual void setNumSamplePerBloc (int n) { samplesPerBlock = n; }

    /** Applies the element when it is this effect's own; ignores any other. */
    virtual void loadConfig (const juce::XmlElement* element, int presetVersion) = 0;

    /** Appends this effect's element. */
    virtual void saveConfig (juce::XmlElement* parent) const = 0;

    /** Back to the settings a preset without this effect's element implies. */
    virtual void resetToDefault() {}

    double getSampleRate() const noexcept { return sampleRate; }
    int getNumSamplePerBloc() const noexcept { return samplesPerBlock; }

protected:
    /** The parameter of that name in the engine's registry, this effect its
        owner; null (and an assertion) when the registry lacks it. */
    template <typename Kind> Kind* own (const char* name)
    {
        auto* p = owned.take (find<Kind> (name));
        jassert (p != nullptr);
        return p;
    }

    template <typename Kind> Kind* find (const char* name) const;

    /** Every change of the effect's own parameters ends here: the preset now
        differs from what is stored. */
    void markModified();

    /** Fills a named list with its items (id, key) in that order and selects
        "_custom" (id 4) silently. */
    static void fillNamedList (KelStringEnumParameter& list, const std::vector<std::pair<int, const char*>>& items);

    static constexpr int customItem = 4;

    /** The most a feedback loop keeps of what goes round it: 0.1 dB lost on
        every pass, so every echo dies away whatever the settings. */
    static constexpr double largestLoopGain = 0.98855;

    /** Fills a named list from a table of settings (each with an id and a
        key), in the table's order, then "_custom". */
    template <typename Table> static void fillNamedList (KelStringEnumParameter& list, const Table& settings)
    {
        std::vector<std::pair<int, const char*>> items;
        for (const auto& s : settings)
            items.emplace_back (s.id, s.key);
        items.emplace_back (customItem, "_custom");
        fillNamedList (list, items);
    }

    /** The setting of that id in a table of settings; null when none has it. */
    template <typename Table>
    static auto findNamed (const Table& settings, int id) noexcept -> decltype (&*std::begin (settings))
    {
        for (const auto& s : settings)
            if (s.id == id)
                return &s;
        return nullptr;
    }

    /** Sets the parameters of the table's fields of that stage (EffectFields::read). */
    void readFields (const juce::XmlElement& element, EffectField::Stage stage) const
    {
        EffectFields::read (element, fields, stage);
    }

    /** Appends the element of that tag holding every field of the table. */
    void writeFields (juce::XmlElement* parent, const char* tag) const { EffectFields::write (parent, tag, fields); }

    KelParameterManager& registry;
    double sampleRate = 44000.0;
    int samplesPerBlock = 0;
    KelBoolParameter* presetModified = nullptr;
    EffectFields::Table fields; // the preset element's attributes, in the order they are written
    ParameterOwnership owned { *this };
};
