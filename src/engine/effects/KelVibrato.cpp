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

const NamedSetting* findSetting (int id)
{
    for (const auto& s : namedSettings)
        if (s.id == id)
            return &s;
    return nullptr;
}

// Below these the sweep is inaudible and the signal passes untouched.
constexpr double slowestFrequency = 0.0001; // Hz
constexpr double shortestDepth = 0.0001;    // s

bool allFinite (const float* x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        if (! std::isfinite (x[i]))
            return false;
    return true;
}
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

    fillNamedList (*list, { { namedSettings[0].id, namedSettings[0].key },
                            { namedSettings[1].id, namedSettings[1].key },
                            { namedSettings[2].id, namedSettings[2].key },
                            { customItem, "_custom" } });

    // The rings exist before any device starts.
    KelVibrato::setSampleRate (getSampleRate());
}

KelVibrato::~KelVibrato() = default;

void KelVibrato::setSampleRate (double rate)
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

void KelVibrato::clearRings() noexcept
{
    std::fill (ringLeft.begin(), ringLeft.end(), 0.0f);
    std::fill (ringRight.begin(), ringRight.end(), 0.0f);
}

void KelVibrato::clearMemory() noexcept
{
    clearRings();
    writePosition = 0;
    clock = 0;
}

void KelVibrato::processEffect (float* left, float* right, int numSamples)
{
    const double f = frequency->getValue();
    const double depth = delayTime->getValue() / 1000.0;
    if (! on->getValue() || f < slowestFrequency || depth < shortestDepth || numSamples <= 0)
        return;

    if (clearPending.exchange (false))
        clearMemory();

    const double rate = getSampleRate();
    const double g = regen->getValue() / 100.0;
    const bool triangle = shape->getSelectedId() == triangleShape;

    for (int done = 0; done < numSamples;)
    {
        const int n = juce::jmin (chunkLimit, numSamples - done);
        processChunk (left + done, right + done, n, rate, depth, f, g, triangle);
        done += n;
    }
}

void KelVibrato::processChunk (float* left, float* right, int n, double rate, double depth, double f, double g,
                               bool triangle) noexcept
{
    const auto length = ringLength;
    const auto w = writePosition;
    const double period = 1.0 / f;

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
    const double start = juce::MathConstants<double>::twoPi * f * (double) clock;
    double c = std::cos (start), s = std::sin (start);

    for (int i = 0; i < n; ++i)
    {
        const double x = (double) (float) i / rate + clock;
        float lfo;
        if (triangle)
        {
            const auto ph = (float) std::fmod (x, period);
            lfo = (float) (ph < 0.5 * period ? 2.0 * f * ph : 2.0 - 2.0 * f * ph);
        }
        else
        {
            lfo = (float) (1.0 - (c + 1.0) / 2.0);
            const double nextC = c * cosStep - s * sinStep;
            s = s * cosStep + c * sinStep;
            c = nextC;
        }
        const double delta = lfo * depth * rate;

        const double p = (double) (w + length + i) - delta;
        const double k = std::floor (p);
        const auto u = (float) (p - k);
        const auto a = wrap ((juce::int64) k);
        const auto b = wrap ((juce::int64) k + 1);
        const auto slot = wrap (w + i);

        const auto yl = (float) ((1.0 - u) * ringLeft[a] + (double) u * ringLeft[b]);
        const auto yr = (float) ((1.0 - u) * ringRight[a] + (double) u * ringRight[b]);
        left[i] = yl;
        right[i] = yr;
        ringLeft[slot] += (float) (yl * g);
        ringRight[slot] += (float) (yr * g);
    }

    writePosition = (w + n) % length;
    clock = (float) std::fmod ((double) clock + (double) n / rate, period);

    // What is not finite would stay in the rings for good.
    if (! finite || ! allFinite (left, n) || ! allFinite (right, n))
    {
        clearRings();
        std::fill (left, left + n, 0.0f);
        std::fill (right, right + n, 0.0f);
    }
}

void KelVibrato::updateParameters()
{
    const int id = list->getSelectedId();
    for (auto* p : { frequency, regen })
        p->setUseless (id != customItem);

    if (const auto* s = findSetting (id))
    {
        delayTime->setValue (s->delay, true);
        frequency->setValue (s->frequency, true);
        regen->setValue (s->regeneration, true);
    }
}

void KelVibrato::parameterChanged (KelParameter* p)
{
    if (p == on && on->getValue())
        clearPending = true;
    else if (p == list)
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
