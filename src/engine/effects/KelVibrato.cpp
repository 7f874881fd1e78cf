#include "KelVibrato.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringEnumParameter.h"

#include <array>

namespace
{
// The named settings, in list order: delay in ms, frequency in Hz, regeneration in %.
struct NamedSetting
{
    int id;
    const char* key;
    double delay, frequency, regeneration;
};

constexpr std::array<NamedSetting, 3> namedSettings { {
    { 1, "_vb_good_old_time", 0.3, 4.71, 20.8 },
    { 2, "_vb_black_hole_pipe", 1.96, 0.75, 55.4 },
    { 3, "_vb_sirius", 0.46, 0.15, 74 },
} };

// Below these the sweep is inaudible and the signal passes untouched.
constexpr double slowestFrequency = 0.0001; // Hz
constexpr double shortestDepth = 0.0001; // s
} // namespace

KelVibrato::KelVibrato (KelParameterManager& r) : SweepEffect (r, "VIBRATO")
{
    shape = own<KelStringEnumParameter> ("VIBRATO_SHAPE");

    shape->clear();
    shape->addItem (sineShape, "_sin");
    shape->addItem (triangleShape, "_square");
    shape->finalizeList();
    shape->setSelectedId (triangleShape, true);

    using Stage = EffectField::Stage;
    // The depth stays visible, so it is read whatever the list holds; a shape
    // the list does not hold reads as the default.
    fields = {
        { "ACTIVE", *on, Stage::first, false },
        { "TIME", *delayTime, Stage::afterList },
        { "VCOFREQ", *frequency, Stage::custom },
        { "REGEN", *regen, Stage::custom },
        { "SHAPE", *shape, Stage::custom, triangleShape, true, true },
        { "TYPE", *list, Stage::list, customItem, false },
    };

    fillNamedList (*list, namedSettings);
}

KelVibrato::~KelVibrato() = default;

bool KelVibrato::isAudible() const noexcept
{
    return frequency->getValue() >= slowestFrequency && delayTime->getValue() / 1000.0 >= shortestDepth;
}

void KelVibrato::process (float* left, float* right, int numSamples) noexcept
{
    const double depth = delayTime->getValue() / 1000.0;
    if (! gliding)
        fromDepth = depth;
    gliding = true;

    const double rate = getSampleRate();
    const double f = frequency->getValue();
    // Held below unity, so what goes round the rings dies away.
    const double g = juce::jmin (regen->getValue() / 100.0, largestLoopGain);
    const bool triangle = shape->getSelectedId() == triangleShape;

    inChunks (left, right, numSamples, [&] (float* l, float* r, int n, int offset) {
        sweepChunk (l, r, n, f, triangle, [&] (int i, double lfo) {
            // The depth glides across the call, so a turn never steps the delay.
            const double d = glide (fromDepth, depth, offset + i + 1, numSamples);
            const auto [dl, dr] = rings.read (i, lfo * d * rate);
            const auto yl = (float) dl;
            const auto yr = (float) dr;
            l[i] = yl;
            r[i] = yr;
            rings.feedBack (i, yl, yr, g);
        });
    });
    fromDepth = depth;
}

void KelVibrato::updateParameters()
{
    const int id = list->getSelectedId();
    for (auto* p : { frequency, regen })
        p->setUseless (id != customItem);

    if (const auto* s = findNamed (namedSettings, id))
    {
        delayTime->setValue (s->delay, true);
        frequency->setValue (s->frequency, true);
        regen->setValue (s->regeneration, true);
    }
}

void KelVibrato::loadConfig (const juce::XmlElement* element, int /*presetVersion*/)
{
    if (element == nullptr || ! element->hasTagName ("VIBRATO"))
        return;

    readFields (*element, EffectField::Stage::first);
    readFields (*element, EffectField::Stage::list);
    updateParameters();
    readFields (*element, EffectField::Stage::afterList);

    if (list->getSelectedId() == customItem)
        readFields (*element, EffectField::Stage::custom);

    clearPending = true;
}

void KelVibrato::saveConfig (juce::XmlElement* parent) const
{
    writeFields (parent, "VIBRATO");
}

void KelVibrato::resetToDefault()
{
    on->setValue (false, true);
    for (auto* p : { delayTime, frequency, regen })
        p->setValue (p->getDefaultValue(), true);
    shape->setSelectedId (triangleShape, true);
    clearPending = true;
}
