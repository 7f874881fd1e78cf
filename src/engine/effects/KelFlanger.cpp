#include "KelFlanger.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringEnumParameter.h"

#include <array>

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

KelFlanger::KelFlanger (KelParameterManager& r) : SweepEffect (r, "FLANGER")
{
    mix = own<KelDoubleParameter> ("FLANGER_MIX");

    using Stage = EffectField::Stage;
    // The mix is read before the list, so a named setting's own mix wins.
    fields = {
        { "ACTIVE", *on, Stage::first, false }, { "MIX", *mix, Stage::first },
        { "TIME", *delayTime, Stage::custom },  { "VCOFREQ", *frequency, Stage::custom },
        { "REGEN", *regen, Stage::custom },     { "TYPE", *list, Stage::list, customItem, false },
    };

    fillNamedList (*list, namedSettings);
}

KelFlanger::~KelFlanger() = default;

void KelFlanger::process (float* left, float* right, int numSamples) noexcept
{
    const Settings to { mix->getValue() / 100.0, delayTime->getValue() / 1000.0, regen->getValue() / 100.0 };
    if (! gliding)
        from = to;
    gliding = true;

    const double rate = getSampleRate();
    const double f = frequency->getValue();
    inChunks (left, right, numSamples, [&] (float* l, float* r, int n, int offset) {
        sweepChunk (l, r, n, f, false, [&] (int i, double lfo) {
            // The knobs glide across the call, so a turn never steps the delay or the level.
            const int k = offset + i + 1;
            const Settings s { glide (from.mix, to.mix, k, numSamples), glide (from.depth, to.depth, k, numSamples),
                               glide (from.regeneration, to.regeneration, k, numSamples) };

            const auto [dl, dr] = rings.read (i, lfo * s.depth * rate);
            const auto yl = (float) (dl * s.mix);
            const auto yr = (float) (dr * s.mix);
            l[i] += yl;
            r[i] += yr;
            // What goes round is the mix times the regeneration, held below 1.
            const double loop = s.mix * s.regeneration;
            rings.feedBack (i, yl, yr, loop <= largestLoopGain ? s.regeneration : largestLoopGain / s.mix);
        });
    });
    from = to;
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

void KelFlanger::loadConfig (const juce::XmlElement* element, int /*presetVersion*/)
{
    if (element == nullptr || ! element->hasTagName ("FLANGER"))
        return;

    readFields (*element, EffectField::Stage::first);
    readFields (*element, EffectField::Stage::list);
    updateParameters();

    if (list->getSelectedId() == customItem)
        readFields (*element, EffectField::Stage::custom);

    clearPending = true;
}

void KelFlanger::saveConfig (juce::XmlElement* parent) const
{
    writeFields (parent, "FLANGER");
}

void KelFlanger::resetToDefault()
{
    on->setValue (false, true);
    for (auto* p : { mix, delayTime, frequency, regen })
        p->setValue (p->getDefaultValue(), true);
}
