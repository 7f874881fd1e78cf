/*
 * Carries each block through the switch's fade into the derived effect's process, clearing rings,
 * phase and glide first where needed. Clear requests wait in an atomic flag that is read only
 * inside the fade's callback, so the rings are not touched from the requesting thread.
 */
#include "SweepEffect.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringEnumParameter.h"

SweepEffect::SweepEffect (KelParameterManager& r, const juce::String& prefix) : KelGenericEffect (r)
{
    on = own<KelBoolParameter> ((prefix + "_ON").toRawUTF8());
    delayTime = own<KelDoubleParameter> ((prefix + "_DELAY").toRawUTF8());
    frequency = own<KelDoubleParameter> ((prefix + "_FREQ").toRawUTF8());
    regen = own<KelDoubleParameter> ((prefix + "_REGEN").toRawUTF8());
    list = own<KelStringEnumParameter> ((prefix + "_LIST").toRawUTF8());

    // The rings exist before any device starts.
    SweepEffect::setSampleRate (getSampleRate());
}

SweepEffect::~SweepEffect() = default;

void SweepEffect::setSampleRate (double rate)
{
    KelGenericEffect::setSampleRate (rate);
    // The delay's maximum (ms, hence / 1000), not its present value, bounds the chunk length, so
    // turning the delay up needs no new rings.
    rings.prepare (rate, delayTime->getMaximum() / 1000.0);
    fade.prepare (rate);
    clearMemory();
    clearPending = false;
}

void SweepEffect::clearMemory() noexcept
{
    rings.reset();
    phase = 0;
    // The next block then takes its own depth as the glide's start, not a stale one.
    gliding = false;
}

void SweepEffect::processEffect (float* left, float* right, int numSamples)
{
    fade.process (on->getValue() && isAudible(), left, right, numSamples,
                  [this] (float* l, float* r, int n, bool fromSilence) {
                      // The exchange comes first so that a start from silence also uses up the
                      // flag; otherwise the following block would clear again in mid-sound.
                      if (clearPending.exchange (false) || fromSilence)
                          clearMemory();
                      process (l, r, n);
                  });
}

void SweepEffect::parameterChanged (KelParameter* p)
{
    // Switched on, the block starts from silence by itself.
    if (p == list)
        updateParameters();

    markModified();
}
