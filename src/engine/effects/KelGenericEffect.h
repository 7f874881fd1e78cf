#pragma once

#include "app/KelParameterOwner.h"
#include "app/ParameterOwnership.h"

#include <juce_core/juce_core.h>

#include <initializer_list>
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
        untouched while the effect is off. Audio thread. */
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
    template <typename Kind>
    Kind* own (const char* name)
    {
        auto* p = owned.take (find<Kind> (name));
        jassert (p != nullptr);
        return p;
    }

    template <typename Kind>
    Kind* find (const char* name) const;

    /** Every change of the effect's own parameters ends here: the preset now
        differs from what is stored. */
    void markModified();

    /** Fills a named list with its items (id, key) in that order and selects
        "_custom" (id 4) silently. */
    static void fillNamedList (KelStringEnumParameter& list, std::initializer_list<std::pair<int, const char*>> items);

    static constexpr int customItem = 4;

    /** A number attribute, or the parameter's registered default when absent. */
    static double readNumber (const juce::XmlElement& element, const char* attribute, const KelDoubleParameter& parameter);

    KelParameterManager& registry;
    double sampleRate = 44000.0;
    int samplesPerBlock = 0;
    KelBoolParameter* presetModified = nullptr;
    ParameterOwnership owned { *this };
};
