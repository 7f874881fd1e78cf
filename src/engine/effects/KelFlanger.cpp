#include "KelFlanger.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/XmlFileWriter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// The named settings, in list order: delay in ms, frequency in Hz, regeneration and mix in %.
struct NamedSetting
{
    int id;
    const char* key;
    double delay, frequency, regeneration, mix;
};

constexpr std::array<NamedSetting, 3> namedSettings { {
    { 1, "_flg_living_sound", 0.22, 0.07, 15, 45.3 },
    { 2, "_flg_silver_piper", 0.42, 0.44, 12, 50 },
    { 3, "_flg_dervish_piper", 1.96, 0.25, 63.3, 33.3 },
} };

const NamedSetting* findSetting (int id)
{
    for (const auto& s : namedSettings)
        if (s.id == id)
            return &s;
    return nullptr;
}

bool allFinite (const float* x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        if (! std::isfinite (x[i]))
            return false;
    return true;
}
} // namespace

KelFlanger::KelFlanger (KelParameterManager& r) : KelGenericEffect (r)
{
    on = own<KelBoolParameter> ("FLANGER_ON");
    mix = own<KelDoubleParameter> ("FLANGER_MIX");
    delayTime = own<KelDoubleParameter> ("FLANGER_DELAY");
    frequency = own<KelDoubleParameter> ("FLANGER_FREQ");
    regen = own<KelDoubleParameter> ("FLANGER_REGEN");
    list = own<KelStringEnumParameter> ("FLANGER_LIST");

    fillNamedList (*list, { { namedSettings[0].id, namedSettings[0].key },
                            { namedSettings[1].id, namedSettings[1].key },
                            { namedSettings[2].id, namedSettings[2].key },
                            { customItem, "_custom" } });

    // The rings exist before any device starts.
    KelFlanger::setSampleRate (getSampleRate());
}

KelFlanger::~KelFlanger() = default;

void KelFlanger::setSampleRate (double rate)
{
    KelGenericEffect::setSampleRate (rate);

    ringLength = juce::jmax<juce::int64> (1, (juce::int64) (rate + 0.5));
    ringLeft.assign ((size_t) ringLength, 0.0f);
    ringRight.assign ((size_t) ringLength, 0.0f);
    writePosition = 0;
    clock = 0;
    clearPending = false;

    // A block copied in whole must not reach the oldest frames the sweep reads.
    const auto longestDelay = (juce::int64) std::ceil (delayTime->getMaximum() / 1000.0 * rate);
    chunkLimit = (int) juce::jlimit<juce::int64> (1, 1 << 30, ringLength - longestDelay - 2);
}

void KelFlanger::clearRings() noexcept
{
    std::fill (ringLeft.begin(), ringLeft.end(), 0.0f);
    std::fill (ringRight.begin(), ringRight.end(), 0.0f);
}

void KelFlanger::clearMemory() noexcept
{
    clearRings();
    writePosition = 0;
    clock = 0;
}

void KelFlanger::processEffect (float* left, float* right, int numSamples)
{
    if (! on->getValue() || numSamples <= 0)
        return;

    if (clearPending.exchange (false))
        clearMemory();

    const double rate = getSampleRate();
    const double m = mix->getValue() / 100.0;
    const double depth = delayTime->getValue() / 1000.0;
    const double f = frequency->getValue();
    const double g = regen->getValue() / 100.0;

    for (int done = 0; done < numSamples;)
    {
        const int n = juce::jmin (chunkLimit, numSamples - done);
        processChunk (left + done, right + done, n, rate, m, depth, f, g);
        done += n;
    }
}

void KelFlanger::processChunk (float* left, float* right, int n, double rate, double m, double depth, double f,
                               double g) noexcept
{
    const auto length = ringLength;
    const auto w = writePosition;

    bool finite = allFinite (left, n) && allFinite (right, n);
    // Indexes wrap by comparison: p below stays under three ring lengths.
    const auto wrap = [length] (juce::int64 k) noexcept {
        while (k >= length)
            k -= length;
        return (size_t) k;
    };

    for (int i = 0; i < n; ++i)
    {
        const auto slot = wrap (w + i);
        ringLeft[slot] = left[i];
        ringRight[slot] = right[i];
    }

    // The sweep's cosine, exact at the chunk's start and stepped by rotation.
    const double step = juce::MathConstants<double>::twoPi * f / rate;
    const double cosStep = std::cos (step), sinStep = std::sin (step);
    double c = std::cos (juce::MathConstants<double>::twoPi * f * clock), s = std::sin (juce::MathConstants<double>::twoPi * f * clock);

    for (int i = 0; i < n; ++i)
    {
        const double lfo = 1.0 - (c + 1.0) / 2.0;
        const double delta = lfo * depth * rate;
        const double nextC = c * cosStep - s * sinStep;
        s = s * cosStep + c * sinStep;
        c = nextC;

        const double p = (double) (w + length + i) - delta;
        const double k = std::floor (p);
        const auto u = (float) (p - k);
        const auto a = wrap ((juce::int64) k);
        const auto b = wrap ((juce::int64) k + 1);
        const auto slot = wrap (w + i);

        const auto yl = (float) (((1.0 - u) * ringLeft[a] + (double) u * ringLeft[b]) * m);
        const auto yr = (float) (((1.0 - u) * ringRight[a] + (double) u * ringRight[b]) * m);
        left[i] += yl;
        right[i] += yr;
        ringLeft[slot] += (float) (yl * g);
        ringRight[slot] += (float) (yr * g);
    }

    writePosition = (w + n) % length;
    clock += (double) n / rate;

    // What is not finite would stay in the rings for good.
    if (! finite || ! allFinite (left, n) || ! allFinite (right, n))
    {
        clearRings();
        std::fill (left, left + n, 0.0f);
        std::fill (right, right + n, 0.0f);
    }
}

void KelFlanger::updateParameters()
{
    const int id = list->getSelectedId();
    for (auto* p : { delayTime, frequency, regen })
        p->setUseless (id != customItem);

    if (const auto* s = findSetting (id))
    {
        // Each write tells the owner, so each marks the preset modified.
        delayTime->setValue (s->delay, false);
        frequency->setValue (s->frequency, false);
        regen->setValue (s->regeneration, false);
        mix->setValue (s->mix, false);
    }
}

void KelFlanger::parameterChanged (KelParameter* p)
{
    if (p == on && on->getValue())
        clearPending = true;
    else if (p == list)
        updateParameters();

    markModified();
}

void KelFlanger::loadConfig (const juce::XmlElement* element, int /*presetVersion*/)
{
    if (element == nullptr || ! element->hasTagName ("FLANGER"))
        return;

    on->setValue (element->getBoolAttribute ("ACTIVE", false), true);
    // Read before the list, so a named setting's own mix wins.
    mix->setValue (readNumber (*element, "MIX", *mix), true);
    list->setSelectedId (element->getIntAttribute ("TYPE", customItem), false);
    updateParameters();

    if (list->getSelectedId() == customItem)
    {
        delayTime->setValue (readNumber (*element, "TIME", *delayTime), true);
        frequency->setValue (readNumber (*element, "VCOFREQ", *frequency), true);
        regen->setValue (readNumber (*element, "REGEN", *regen), true);
    }

    clearPending = true;
}

void KelFlanger::saveConfig (juce::XmlElement* parent) const
{
    auto* e = parent->createNewChildElement ("FLANGER");
    XmlFileWriter::setBoolAttribute (*e, "ACTIVE", on->getValue());
    XmlFileWriter::setDoubleAttribute (*e, "MIX", mix->getValue());
    XmlFileWriter::setDoubleAttribute (*e, "TIME", delayTime->getValue());
    XmlFileWriter::setDoubleAttribute (*e, "VCOFREQ", frequency->getValue());
    XmlFileWriter::setDoubleAttribute (*e, "REGEN", regen->getValue());
    e->setAttribute ("TYPE", list->getSelectedId());
}

void KelFlanger::resetToDefault()
{
    on->setValue (false, true);
    for (auto* p : { mix, delayTime, frequency, regen })
        p->setValue (p->getDefaultValue(), true);
}
