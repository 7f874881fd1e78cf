#pragma once

#include "EffectCrossfade.h"
#include "ExtReverb.h"
#include "KelGenericEffect.h"

class KelParameterManager;

/** The chanter or the drone reverb: an ExtReverb run in place, with a list of
    named rooms. Owned by the engine, which creates one of each.

    processEffect runs on the audio thread: it reads the quantity, size and
    width once per block and hands the model whichever changed, so only the
    audio thread touches the model once the engine is prepared. The rest runs
    on the message thread (parameterChanged on whichever thread made the
    change). Switched off, the reverb fades out in a few milliseconds; switched
    on again, it fades in from silent lines. The lines keep their tail across
    preset loads.
*/
class KelReverb : public KelGenericEffect
{
public:
    KelReverb (KelParameterManager& registry, bool chanter);

    void parameterChanged (KelParameter* parameter) override;
    void processEffect (float* left, float* right, int numSamples) override;
    void setSampleRate (double rate) override;

    /** Takes its own element (REVERB_CHANTER or REVERB_DRONE); presets older
        than version 3 stored the dry amount where newer ones store the wet. */
    void loadConfig (const juce::XmlElement* element, int presetVersion) override;
    void saveConfig (juce::XmlElement* parent) const override;

    /** The model, as the last processed block left it. */
    const ExtReverb& getModel() const noexcept { return model; }

    const char* getTag() const noexcept { return chanter ? "REVERB_CHANTER" : "REVERB_DRONE"; }

private:
    /** A named room: the values it writes into quantity, width and size. */
    struct Room
    {
        bool chanter;
        int id;
        const char* key;
        double quantity, width, size;
    };
    static const Room rooms[];

    /** Hides width and size unless "_custom"; a named room writes its values. */
    void updateParameters();

    /** Hands the model whichever setting changed since it last took them. */
    void applySettings() noexcept;

    const bool chanter;
    ExtReverb model;
    EffectCrossfade fade;

    KelBoolParameter* on = nullptr;
    KelDoubleParameter* quantity = nullptr;
    KelDoubleParameter* size = nullptr;
    KelDoubleParameter* width = nullptr;
    KelStringEnumParameter* list = nullptr;

    // What the model holds; audio thread once prepared.
    float modelQuantity = 0.0f, modelSize = 0.0f, modelWidth = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelReverb)
};
