/*
 * Shapes the tone of a stereo signal by feeding each channel to three high shelves in parallel and
 * writing back their average. The gains live in parameters, and each processed block compares them
 * with the gains last installed, so parameterChanged never has to touch the filters. A new sample
 * rate redesigns all bands, whatever their gains. setNumSamplePerBloc has to size the scratch
 * buffer first: until then processEffect returns with the audio unchanged.
 */
#include "KelEQ.h"

#include "FiniteGuard.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"

#include <cmath>

namespace
{
// Rows are indexed by the EQ_BAND values, so their order must follow that enum.
struct BandConstants
{
    const char* parameterSuffix;
    const char* attribute;
    double qDivisor; // Q = corner / divisor
    double chanterFrequency, droneFrequency;
};

// The bands in order: bass, mid, treble.
constexpr BandConstants bandConstants[KelEQ::numBands] = {
    { "BASS", "Gain0", 1000, 500, 386 },
    { "MID", "Gain1", 5000, 2067, 1342 },
    { "TREB", "Gain2", 10000, 4944, 6168 },
};

// The rate the filters are designed for until the device's is known.
constexpr double initialRate = 48000.0;

} // namespace

KelEQ::KelEQ (KelParameterManager& r, bool isChanter) : KelGenericEffect (r), chanter (isChanter)
{
    const juce::String prefix (chanter ? "EQ_CHT_" : "EQ_DRO_");
    on = own<KelBoolParameter> ((prefix + "ON").toRawUTF8());
    for (int band = 0; band < numBands; ++band)
        gains[band] = own<KelDoubleParameter> ((prefix + bandConstants[band].parameterSuffix).toRawUTF8());

    fields.emplace_back ("ACTIVE", *on, EffectField::Stage::first, false);
    for (int band = 0; band < numBands; ++band)
        fields.emplace_back (bandConstants[band].attribute, *gains[band], EffectField::Stage::first);

    sampleRate = initialRate;
    // Forced, because installedGain starts at zero and a gain of zero would otherwise pass for
    // installed.
    updateFilters (true);
}

KelEQ::~KelEQ() = default;

double KelEQ::getBandFrequency (int band) const noexcept
{
    return chanter ? bandConstants[band].chanterFrequency : bandConstants[band].droneFrequency;
}

// The chanter's bass gets 500 / 1000 = 0.5, the drone's 386 / 1000 = 0.386.
double KelEQ::getBandQ (int band) const noexcept
{
    return getBandFrequency (band) / bandConstants[band].qDivisor;
}

void KelEQ::initialiseFilter (int band, float gain) noexcept
{
    for (auto& channel : filters)
        channel[band].setHighShelf (sampleRate, getBandFrequency (band), getBandQ (band), gain);
    installedGain[band] = gain;
}

void KelEQ::updateFilters (bool all) noexcept
{
    for (int band = 0; band < numBands; ++band)
    {
        // Narrowed before the comparison: a double such as 0.1 never equals its stored float, and
        // the band would be redesigned every block.
        const auto gain = (float) gains[band]->getValue();
        if (all || gain != installedGain[band])
            initialiseFilter (band, gain);
    }
}

void KelEQ::setSampleRate (double rate)
{
    KelGenericEffect::setSampleRate (rate);
    fade.prepare (rate);
    updateFilters (true);
}

// An announced 256 gives room for 512 frames; zero or less counts as 1, so the capacity never
// drops to zero.
void KelEQ::setNumSamplePerBloc (int n)
{
    KelGenericEffect::setNumSamplePerBloc (n);
    // Room for twice the announced block; longer blocks go through in parts.
    scratch.setSize (1, KelIIRFilter::numLanes * 2 * juce::jmax (1, n));
}

void KelEQ::processEffect (float* left, float* right, int numSamples)
{
    // An empty buffer would make the capacity in equalise zero, and its loop would never advance.
    if (scratch.getNumSamples() == 0)
        return;

    fade.process (on->getValue(), left, right, numSamples, [this] (float* l, float* r, int n, bool fromSilence) {
        if (fromSilence)
            resetFilters();
        updateFilters (false);
        equalise (l, r, n);

        // A NaN or infinity would stay in the filters for good.
        FiniteGuard::silenceIfNotFinite (l, r, n, [this] { resetFilters(); });
    });
}

// Relies on reset keeping the coefficients, since updateFilters (false) skips a band whose gain is
// unchanged.
void KelEQ::resetFilters() noexcept
{
    for (auto& channel : filters)
        for (auto& filter : channel)
            filter.reset();
}

void KelEQ::equalise (float* left, float* right, int numSamples) noexcept
{
    static_assert (2 * numBands <= KelIIRFilter::numLanes, "both channels' bands run side by side");
    constexpr int lanes = KelIIRFilter::numLanes;
    // The order must match the frame layout below: lane numBands + mid = 4 carries the right
    // channel's mid band.
    KelIIRFilter* const bank[2 * numBands] = { &filters[0][bass], &filters[0][mid], &filters[0][treble],
                                               &filters[1][bass], &filters[1][mid], &filters[1][treble] };

    const int capacity = scratch.getNumSamples() / lanes;
    float* frames = scratch.getWritePointer (0);
    // With a capacity of 512, a call of 1200 samples runs as 512, 512 and 176.
    for (int start = 0; start < numSamples; start += capacity)
    {
        const int n = juce::jmin (capacity, numSamples - start);
        float* l = left + start;
        float* r = right + start;

        // The six recurrences run side by side: the time of one, or about.
        for (int i = 0; i < n; ++i)
        {
            float* frame = frames + i * lanes;
            for (int band = 0; band < numBands; ++band)
            {
                frame[band] = l[i];
                frame[numBands + band] = r[i];
            }
            // The buffer still holds earlier contents, so lanes without a filter are zeroed.
            for (int j = 2 * numBands; j < lanes; ++j)
                frame[j] = 0.0f;
        }

        KelIIRFilter::processLanes (bank, 2 * numBands, frames, n);

        for (int i = 0; i < n; ++i)
        {
            const float* frame = frames + i * lanes;
            // The filtered values come back in the same frames. Shelf gains of 2, 1 and 0.5
            // average to about 1.17 above the corners.
            l[i] = (frame[bass] + frame[mid] + frame[treble]) / 3.0f;
            r[i] = (frame[numBands + bass] + frame[numBands + mid] + frame[numBands + treble]) / 3.0f;
        }
    }
}

void KelEQ::parameterChanged (KelParameter*)
{
    // The block picks up a new gain itself.
    markModified();
}

void KelEQ::saveConfig (juce::XmlElement* parent) const
{
    writeFields (parent, chanter ? "EQ_CHANTER" : "EQ_DRONE");
}

void KelEQ::loadConfig (const juce::XmlElement* element, int)
{
    if (element == nullptr || ! element->hasTagName (chanter ? "EQ_CHANTER" : "EQ_DRONE"))
        return;

    // The constructor registers all fields under this stage, so one pass reads them all.
    readFields (*element, EffectField::Stage::first);
}
