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

} // namespace

KelFlanger::KelFlanger (KelParameterManager& r) : KelGenericEffect (r)
{
    on = own<KelBoolParameter> ("FLANGER_ON");
    mix = own<KelDoubleParameter> ("FLANGER_MIX");
    delayTime = own<KelDoubleParameter> ("FLANGER_DELAY");
    frequency = own<KelDoubleParameter> ("FLANGER_FREQ");
    regen = own<KelDoubleParameter> ("FLANGER_REGEN");
    list = own<KelStringEnumParameter> ("FLANGER_LIST");

    fillNamedList (*list, namedSettings);

    // The rings exist before any device starts.
    KelFlanger::setSampleRate (getSampleRate());
}

KelFlanger::~KelFlanger() = default;

void KelFlanger::setSampleRate (double rate)
{
    KelGenericEffect::setSampleRate (rate);
    rings.prepare (rate, delayTime->getMaximum() / 1000.0);
    fade.prepare (rate);
    clearMemory();
    clearPending = false;
}

void KelFlanger::clearMemory() noexcept
{
    rings.reset();
    phase = 0;
    gliding = false;
}

void KelFlanger::processEffect (float* left, float* right, int numSamples)
{
    fade.process (on->getValue(), left, right, numSamples, [this] (float* l, float* r, int n, bool fromSilence) {
        if (clearPending.exchange (false) || fromSilence)
            clearMemory();
        process (l, r, n);
    });
}

void KelFlanger::process (float* left, float* right, int numSamples) noexcept
{
    const Settings target { mix->getValue() / 100.0, delayTime->getValue() / 1000.0, regen->getValue() / 100.0 };
    if (! gliding)
        from = target;
    gliding = true;

    const double rate = getSampleRate();
    const double f = frequency->getValue();
    for (int done = 0; done < numSamples;)
    {
        const int n = juce::jmin (rings.getChunkLimit(), numSamples - done);
        processChunk (left + done, right + done, n, rate, f, target, done, numSamples);
        done += n;
    }
    from = target;
}

void KelFlanger::processChunk (float* left, float* right, int n, double rate, double f, const Settings& to, int offset,
                               int total) noexcept
{
    const bool finite = areFinite (left, right, n);
    rings.write (left, right, n);

    const bool steady = from.mix == to.mix && from.depth == to.depth && from.regeneration == to.regeneration;
    Settings s = to;
    CosineSweep sweep (f, rate, phase);
    for (int i = 0; i < n; ++i)
    {
        // The knobs glide across the call, so a turn never steps the delay or the level.
        if (! steady)
        {
            const double t = (double) (offset + i + 1) / total;
            s = { from.mix + t * (to.mix - from.mix), from.depth + t * (to.depth - from.depth),
                  from.regeneration + t * (to.regeneration - from.regeneration) };
        }

        const double lfo = 1.0 - (sweep.next() + 1.0) / 2.0;
        const auto [l, r] = rings.read (i, lfo * s.depth * rate);
        const auto yl = (float) (l * s.mix);
        const auto yr = (float) (r * s.mix);
        left[i] += yl;
        right[i] += yr;
        // What goes round is the mix times the regeneration, held below 1.
        const double loop = s.mix * s.regeneration;
        rings.feedBack (i, yl, yr, loop <= largestLoopGain ? s.regeneration : largestLoopGain / s.mix);
    }

    rings.advance (n);
    phase = CosineSweep::advance (phase, f, rate, n);

    // What is not finite would stay in the rings for good.
    if (! finite || ! areFinite (left, right, n))
    {
        rings.clear();
        std::fill (left, left + n, 0.0f);
        std::fill (right, right + n, 0.0f);
    }
}

void KelFlanger::updateParameters()
{
    const int id = list->getSelectedId();
    for (auto* p : { delayTime, frequency, regen })
        p->setUseless (id != customItem);

    if (const auto* s = findNamed (namedSettings, id))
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
    // Switched on, the block starts from silence by itself.
    if (p == list)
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
