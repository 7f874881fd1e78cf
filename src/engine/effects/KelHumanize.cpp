/*
 * Turns a clock that counts played frames into a slow drift and hands the engine one pitch and one
 * level factor per block. A named setting acts only by writing its depths and rate into the same
 * parameters the block reads, so playing never looks at the list. Switching off, loading a
 * switched-off preset and resetting write factors of 1 at once, without waiting for the next
 * block.
 */
#include "KelHumanize.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringEnumParameter.h"
#include "engine/KelSource.h"

#include <array>
#include <cmath>

namespace
{
// The named settings, in list order: pitch depth, volume depth and rate, in %.
struct NamedSetting
{
    int id;
    const char* key;
    double tone, volume, rate;
};

constexpr std::array<NamedSetting, 3> namedSettings { {
    { 1, "_hum_sober", 1.4, 16.1, 16.1 },
    { 2, "_hum_light_ale", 17.4, 36.8, 35.4 },
    { 3, "_hum_too_much_whisky", 48.7, 45.5, 42.1 },
} };

// At full depth: the pitch within 1 %, the level within 100 %, for a sum of sines within 3.
constexpr double pitchScale = 30000.0;
// With a volume of 16.1 the sum's limits of 3 and -3 give 1 + 16.1 * 3 / 300 = 1.161 and 0.839.
constexpr double volumeScale = 300.0;
} // namespace

KelHumanize::KelHumanize (KelParameterManager& r, KelSource& e) : KelGenericEffect (r), engine (e)
{
    on = own<KelBoolParameter> ("HUMANIZE_ON");
    tone = own<KelDoubleParameter> ("HUMANIZE_TONE");
    volume = own<KelDoubleParameter> ("HUMANIZE_VOLUME");
    speed = own<KelDoubleParameter> ("HUMANIZE_RATE");
    list = own<KelStringEnumParameter> ("HUMANIZE_LIST");

    fillNamedList (*list, namedSettings);

    using Stage = EffectField::Stage;
    // The switch is read last, after whatever the list set.
    fields = {
        { "HUMANIZEPITCH", *tone, Stage::custom, true },           { "HUMANIZEVOLUME", *volume, Stage::custom, true },
        { "HUMANIZERATE", *speed, Stage::custom, true },           { "HUMANIZEON", *on, Stage::last, false },
        { "HUMANIZETYPE", *list, Stage::list, customItem, false },
    };
}

KelHumanize::~KelHumanize() = default;

void KelHumanize::processEffect (float*, float*, int numSamples)
{
    if (! on->getValue())
    {
        engine.setHumanizeFactors (1.0, 1.0);
        return;
    }

    // A block of 440 frames adds 0.01 s. The clock stands still while humanize is off, so the
    // drift resumes where it stopped.
    clock += (double) ((float) numSamples / clockRate);

    const double r = speed->getValue();
    // At a rate of 50 the sines turn at 1, 0.65 and 0.17 radians a second; the fastest takes about
    // 6.3 s. Pitch and level share s, so they rise and fall together.
    const double s = std::sin (2.0 * clock * r / 100.0) + std::sin (13.0 * clock * r / 1000.0)
                     + std::sin (34.0 * clock * r / 10000.0);
    engine.setHumanizeFactors (1.0 + tone->getValue() * s / pitchScale, 1.0 + volume->getValue() * s / volumeScale);
}

void KelHumanize::updateParameters()
{
    const int id = list->getSelectedId();
    for (auto* p : { tone, volume, speed })
        p->setUseless (id != customItem);

    // "_custom" has no entry in the table, so the values already set stay.
    if (const auto* s = findNamed (namedSettings, id))
    {
        tone->setValue (s->tone, true);
        volume->setValue (s->volume, true);
        speed->setValue (s->rate, true);
    }
}

void KelHumanize::parameterChanged (KelParameter* p)
{
    if (p == list)
        updateParameters();
    else if (p == on && ! on->getValue())
        engine.setHumanizeFactors (1.0, 1.0);

    markModified();
}

void KelHumanize::loadConfig (const juce::XmlElement* element, int /*presetVersion*/)
{
    if (element == nullptr || ! element->hasTagName ("HUMANIZE"))
        return;

    // The list comes first because a named setting supplies the depths and rate itself; the stored
    // ones count only under "_custom".
    readFields (*element, EffectField::Stage::list);
    updateParameters();

    if (list->getSelectedId() == customItem)
        readFields (*element, EffectField::Stage::custom);

    readFields (*element, EffectField::Stage::last);
    // Switched off silently (an effects copy): the chanter must not keep the last drift.
    if (! on->getValue())
        engine.setHumanizeFactors (1.0, 1.0);
}

void KelHumanize::saveConfig (juce::XmlElement* parent) const
{
    writeFields (parent, "HUMANIZE");
}

void KelHumanize::resetToDefault()
{
    for (auto* p : { tone, volume, speed })
        p->setValue (p->getDefaultValue(), true);
    on->setValue (false, true);
    engine.setHumanizeFactors (1.0, 1.0);
}
