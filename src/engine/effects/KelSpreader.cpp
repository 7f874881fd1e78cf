#include "KelSpreader.h"

#include "FiniteGuard.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"

#include <cmath>

namespace
{
// Eight bands evenly spaced on a log scale from 300 to 4000 Hz:
// the spacing is log2 (4000 / 300) / 8 octaves.
constexpr double lowestFrequency = 300.0;
constexpr double spacing = 0.4671206992707758;

} // namespace

KelSpreader::KelSpreader (KelParameterManager& r) : KelGenericEffect (r)
{
    on = own<KelBoolParameter> ("SPREAD_ON");
    volume = own<KelDoubleParameter> ("SPREAD_VOLUME");

    fields = {
        { "ACTIVE", *on, EffectField::Stage::first, false },
        { "GAIN", *volume, EffectField::Stage::first },
    };

    for (int i = 0; i < numBands; ++i)
    {
        auto& band = bands[i];
        band.frequency = lowestFrequency * std::exp2 ((i + 0.5) * spacing);
        band.width = lowestFrequency * (std::exp2 ((i + 1) * spacing) - std::exp2 (i * spacing));
        band.q = band.frequency / band.width * 0.5;
    }
}

KelSpreader::~KelSpreader() = default;

void KelSpreader::updateFilters (float gain) noexcept
{
    for (auto& channel : filters)
        for (int i = 0; i < numBands; ++i)
            channel[i].setHighShelf (sampleRate, bands[i].frequency, bands[i].q, gain);
    installedGain = gain;
}

void KelSpreader::setSampleRate (double rate)
{
    KelGenericEffect::setSampleRate (rate);
    fade.prepare (rate);
    updateFilters ((float) volume->getValue());
}

void KelSpreader::setNumSamplePerBloc (int n)
{
    KelGenericEffect::setNumSamplePerBloc (n);
    // Room for twice the announced block; longer blocks go through in parts.
    scratch.setSize (1, KelIIRFilter::numLanes * 2 * juce::jmax (1, n));
}

void KelSpreader::resetToDefault()
{
    volume->setValue (volume->getDefaultValue(), false);
    on->setValue (false, false);
}

void KelSpreader::processEffect (float* left, float* right, int numSamples)
{
    if (scratch.getNumSamples() == 0)
        return;

    fade.process (on->getValue(), left, right, numSamples, [this] (float* l, float* r, int n, bool fromSilence) {
        const auto gain = (float) volume->getValue();
        if (fromSilence)
        {
            resetFilters();
            if (gain != installedGain)
                updateFilters (gain);
        }

        if (gain == installedGain)
        {
            spread (l, r, n);
        }
        else
        {
            // A new gain is reached in small steps across the block, not in one.
            const float from = installedGain;
            for (int done = 0; done < n;)
            {
                const int m = juce::jmin (glideFrames, n - done);
                done += m;
                updateFilters (done == n ? gain : from + (gain - from) * (float) done / (float) n);
                spread (l + done - m, r + done - m, m);
            }
        }

        // A NaN or infinity would stay in the filters for good.
        FiniteGuard::silenceIfNotFinite (l, r, n, [this] { resetFilters(); });
    });
}

void KelSpreader::resetFilters() noexcept
{
    for (auto& channel : filters)
        for (auto& filter : channel)
            filter.reset();
}

void KelSpreader::spread (float* left, float* right, int numSamples) noexcept
{
    static_assert (numBands <= KelIIRFilter::numLanes, "the bands run side by side");
    constexpr int lanes = KelIIRFilter::numLanes;
    KelIIRFilter* bank[numBands];
    for (int i = 0; i < numBands; ++i)
        bank[i] = &filters[0][i];

    const int capacity = scratch.getNumSamples() / lanes;
    float* frames = scratch.getWritePointer (0);
    for (int start = 0; start < numSamples; start += capacity)
    {
        const int n = juce::jmin (capacity, numSamples - start);

        // A band's two filters share their coefficients and only their sum
        // counts: filtering the channels' sum once is the same sound at half
        // the cost. Every band reads the input before any band is added to it.
        for (int j = 0; j < n; ++j)
        {
            const float sum = left[start + j] + right[start + j];
            for (int i = 0; i < lanes; ++i)
                frames[j * lanes + i] = i < numBands ? sum : 0.0f;
        }
        KelIIRFilter::processLanes (bank, numBands, frames, n);

        for (int j = 0; j < n; ++j)
        {
            const float* bandSamples = frames + j * lanes;
            float l = left[start + j], r = right[start + j];
            for (int i = 0; i < numBands; ++i)
            {
                const float s = bandSamples[i];
                if (i % 2 == 0)
                {
                    l += s;
                    r -= s;
                }
                else
                {
                    l -= s;
                    r += s;
                }
            }
            left[start + j] = l;
            right[start + j] = r;
        }
    }
}

void KelSpreader::parameterChanged (KelParameter*)
{
    // The block picks up a new gain itself.
    markModified();
}

void KelSpreader::saveConfig (juce::XmlElement* parent) const
{
    writeFields (parent, "SPREADER");
}

void KelSpreader::loadConfig (const juce::XmlElement* element, int)
{
    if (element == nullptr || ! element->hasTagName ("SPREADER"))
        return;

    readFields (*element, EffectField::Stage::first);
}
