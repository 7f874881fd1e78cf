#include "KelVibrato.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/XmlFileWriter.h"

#include <algorithm>
#include <array>
#include <cmath>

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
constexpr double shortestDepth = 0.0001;    // s
} // namespace

KelVibrato::KelVibrato (KelParameterManager& r) : KelGenericEffect (r)
{
    on = own<KelBoolParameter> ("VIBRATO_ON");
    delayTime = own<KelDoubleParameter> ("VIBRATO_DELAY");
    frequency = own<KelDoubleParameter> ("VIBRATO_FREQ");
    regen = own<KelDoubleParameter> ("VIBRATO_REGEN");
    shape = own<KelStringEnumParameter> ("VIBRATO_SHAPE");
    list = own<KelStringEnumParameter> ("VIBRATO_LIST");

    shape->clear();
    shape->addItem (sineShape, "_sin");
    shape->addItem (triangleShape, "_square");
    shape->finalizeList();
    shape->setSelectedId (triangleShape, true);

    fillNamedList (*list, namedSettings);

    // The rings exist before any device starts.
    KelVibrato::setSampleRate (getSampleRate());
}

KelVibrato::~KelVibrato() = default;

void KelVibrato::setSampleRate (double rate)
{
    KelGenericEffect::setSampleRate (rate);
    rings.prepare (rate, delayTime->getMaximum() / 1000.0);
    fade.prepare (rate);
    clearMemory();
    clearPending = false;
}

void KelVibrato::clearMemory() noexcept
{
    rings.reset();
    phase = 0;
    gliding = false;
}

void KelVibrato::processEffect (float* left, float* right, int numSamples)
{
    // Too slow or too shallow to hear counts as off, and fades as a switch-off does.
    const bool audible = frequency->getValue() >= slowestFrequency && delayTime->getValue() / 1000.0 >= shortestDepth;
    fade.process (on->getValue() && audible, left, right, numSamples,
                  [this] (float* l, float* r, int n, bool fromSilence) {
                      if (clearPending.exchange (false) || fromSilence)
                          clearMemory();
                      process (l, r, n);
                  });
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

    for (int done = 0; done < numSamples;)
    {
        const int n = juce::jmin (rings.getChunkLimit(), numSamples - done);
        processChunk (left + done, right + done, n, rate, depth, f, g, triangle, done, numSamples);
        done += n;
    }
    fromDepth = depth;
}

void KelVibrato::processChunk (float* left, float* right, int n, double rate, double depth, double f, double g,
                               bool triangle, int offset, int total) noexcept
{
    const bool finite = areFinite (left, right, n);
    rings.write (left, right, n);

    const double step = f / rate; // cycles per frame
    CosineSweep sweep (f, rate, phase);
    for (int i = 0; i < n; ++i)
    {
        double lfo;
        if (triangle)
        {
            const double x = phase + i * step;
            const double ph = x - std::floor (x);
            lfo = ph < 0.5 ? 2.0 * ph : 2.0 - 2.0 * ph;
        }
        else
        {
            lfo = 1.0 - (sweep.next() + 1.0) / 2.0;
        }

        // The depth glides across the call, so a turn never steps the delay.
        const double d = fromDepth == depth ? depth : fromDepth + (double) (offset + i + 1) / total * (depth - fromDepth);
        const auto [l, r] = rings.read (i, lfo * d * rate);
        const auto yl = (float) l;
        const auto yr = (float) r;
        left[i] = yl;
        right[i] = yr;
        rings.feedBack (i, yl, yr, g);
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

void KelVibrato::parameterChanged (KelParameter* p)
{
    // Switched on, the block starts from silence by itself.
    if (p == list)
        updateParameters();

    markModified();
}

void KelVibrato::loadConfig (const juce::XmlElement* element, int /*presetVersion*/)
{
    if (element == nullptr || ! element->hasTagName ("VIBRATO"))
        return;

    on->setValue (element->getBoolAttribute ("ACTIVE", false), true);
    list->setSelectedId (element->getIntAttribute ("TYPE", customItem), false);
    updateParameters();
    // The depth stays visible, so it is read whatever the list holds.
    delayTime->setValue (readNumber (*element, "TIME", *delayTime), true);

    if (list->getSelectedId() == customItem)
    {
        frequency->setValue (readNumber (*element, "VCOFREQ", *frequency), true);
        regen->setValue (readNumber (*element, "REGEN", *regen), true);
        // A shape the list does not hold reads as the default.
        const int id = element->getIntAttribute ("SHAPE", triangleShape);
        shape->setSelectedId (shape->containsId (id) ? id : triangleShape, true);
    }

    clearPending = true;
}

void KelVibrato::saveConfig (juce::XmlElement* parent) const
{
    auto* e = parent->createNewChildElement ("VIBRATO");
    XmlFileWriter::setBoolAttribute (*e, "ACTIVE", on->getValue());
    XmlFileWriter::setDoubleAttribute (*e, "TIME", delayTime->getValue());
    XmlFileWriter::setDoubleAttribute (*e, "VCOFREQ", frequency->getValue());
    XmlFileWriter::setDoubleAttribute (*e, "REGEN", regen->getValue());
    e->setAttribute ("SHAPE", shape->getSelectedId());
    e->setAttribute ("TYPE", list->getSelectedId());
}

void KelVibrato::resetToDefault()
{
    on->setValue (false, true);
    for (auto* p : { delayTime, frequency, regen })
        p->setValue (p->getDefaultValue(), true);
    shape->setSelectedId (triangleShape, true);
    clearPending = true;
}
