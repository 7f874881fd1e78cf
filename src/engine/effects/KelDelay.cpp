#include "KelDelay.h"

#include "FiniteGuard.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringEnumParameter.h"
#include "engine/EngineLimits.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace
{
// The sync choices: the free time, then a whole, half, quarter and eighth beat.
const struct
{
    int id;
    const char* key;
    float beats;
} syncs[] = {
    { 1, "_no", 0.0f }, { 2, "1/1", 1.0f }, { 3, "1/2", 0.5f }, { 4, "1/4", 0.25f }, { 5, "1/8", 0.125f },
};

constexpr float secondsPerMinute = 60.0f;
constexpr float unsyncedSeconds = 1.0f; // a sync list with no selection

} // namespace

const KelDelay::Named KelDelay::solo { 1, "Solo", true, 0.395, 46.2, 1, 88.0 };

KelDelay::KelDelay (KelParameterManager& r) : KelGenericEffect (r)
{
    on = own<KelBoolParameter> ("DELAY_ON");
    mix = own<KelDoubleParameter> ("DELAY_MIX");
    delayTime = own<KelDoubleParameter> ("DELAY_TIME");
    tempo = own<KelDoubleParameter> ("DELAY_TEMPO");
    feedback = own<KelBoolParameter> ("DELAY_FEEDBACK");
    syncList = own<KelStringEnumParameter> ("DELAY_SYNC_LIST");
    list = own<KelStringEnumParameter> ("DELAY_LIST");

    fillNamedList (*list, { { solo.id, solo.key }, { customItem, "_custom" } });

    syncList->clear();
    for (const auto& s : syncs)
        syncList->addItem (s.id, s.key);
    syncList->finalizeList();
    syncList->setSelectedId (noSync, true);

    using Stage = EffectField::Stage;
    // The mix is read after the list: it stays visible whatever the list holds.
    fields = {
        { "ACTIVE", *on, Stage::first, false },
        { "MIX", *mix, Stage::afterList },
        { "TIME", *delayTime, Stage::custom },
        { "FEEDBACK", *feedback, Stage::custom, true },
        { "TYPE", *list, Stage::list, customItem, false },
        { "SYNC", *syncList, Stage::custom, noSync, false },
        { "TEMPO", *tempo, Stage::custom },
    };

    tapSeriesEnded = true;
    updateParameterVisibilty();

    // The rings exist before the device starts.
    KelDelay::setSampleRate (sampleRate);
}

//==============================================================================
void KelDelay::setSampleRate (double rate)
{
    KelGenericEffect::setSampleRate (rate);

    // Never shorter than two largest blocks, so the length always fits.
    const double usableRate = FiniteGuard::isUsableRate (rate) ? rate : 0.0;
    ringLength = juce::jmax ((int) (ringSeconds * usableRate + 0.5), 2 * EngineLimits::largestBlock);
    ringLeft.calloc ((size_t) ringLength);
    ringRight.calloc ((size_t) ringLength);
    writePosition = 0;
    clearPending = false;

    fade.prepare (usableRate);
    echoGain = -1.0;

    lengthKnown = false;
    updateLength();
    delayLength = targetLength;
}

void KelDelay::updateLength() noexcept
{
    const double t = delayTime->getValue();
    const double bpm = tempo->getValue();
    const int sync = syncList->getSelectedId();
    if (lengthKnown && t == lengthTime && bpm == lengthTempo && sync == lengthSync)
        return;

    lengthKnown = true;
    lengthTime = t;
    lengthTempo = bpm;
    lengthSync = sync;

    float seconds = unsyncedSeconds;
    if (sync == noSync)
        seconds = (float) t;
    else
        for (const auto& s : syncs)
            if (s.id == sync)
                seconds = s.beats * secondsPerMinute / (float) bpm;

    // Held inside the rings: a longer echo would read what the block just wrote.
    const double longest = ringLength - EngineLimits::largestBlock;
    const double d = juce::jlimit (0.0, longest, sampleRate * (double) seconds);
    const double whole = std::floor (d);
    targetLength = whole + (double) (float) (d - whole);
}

void KelDelay::clearRings() noexcept
{
    juce::FloatVectorOperations::clear (ringLeft.get(), ringLength);
    juce::FloatVectorOperations::clear (ringRight.get(), ringLength);
    writePosition = 0;
    echoGain = -1.0;
}

//==============================================================================
void KelDelay::processEffect (float* left, float* right, int numSamples)
{
    fade.process (on->getValue(), left, right, numSamples, [this] (float* l, float* r, int n, bool fromSilence) {
        if (clearPending.exchange (false) || fromSilence)
            clearRings();
        processEcho (l, r, n);
    });
}

void KelDelay::processEcho (float* left, float* right, int numSamples) noexcept
{
    updateLength();

    const double gain = mix->getValue() / 100.0;
    const bool feedBack = feedback->getValue();
    if (echoGain < 0)
    {
        // Nothing sounded yet to glide from.
        echoGain = gain;
        delayLength = targetLength;
    }

    // The length is held for blocks up to the largest; a longer call goes in pieces.
    for (int done = 0; done < numSamples;)
    {
        const int n = juce::jmin (EngineLimits::largestBlock, numSamples - done);
        process (left + done, right + done, n, gain, feedBack);
        done += n;
    }

    // A NaN or infinity would circle in the rings for good: start again from silence.
    FiniteGuard::silenceIfNotFinite (left, right, numSamples, [this] { clearRings(); });
}

void KelDelay::process (float* left, float* right, int n, double gain, bool feedBack) noexcept
{
    // The block goes in first, so an echo shorter than the block comes from the block itself.
    const int first = juce::jmin (n, ringLength - writePosition);
    for (auto [ring, input] : { std::pair { ringLeft.get(), left }, std::pair { ringRight.get(), right } })
    {
        juce::FloatVectorOperations::copy (ring + writePosition, input, first);
        juce::FloatVectorOperations::copy (ring, input + first, n - first);
    }

    // A new length fades from the echo at the old one, and a new mix ramps,
    // over the block: a turned knob never steps the sound.
    const double from = delayLength, to = targetLength;
    const double fromGain = echoGain;
    const bool steady = from == to && fromGain == gain;
    // What goes round is the mix, held below unity so every echo dies away.
    const double loop = juce::jmin (gain, largestLoopGain);

    for (int i = 0; i < n; ++i)
    {
        auto [l, r] = read (i, from);
        double g = gain;
        if (! steady)
        {
            const double t = (double) (i + 1) / n;
            if (from != to)
            {
                const auto [l1, r1] = read (i, to);
                l += t * (l1 - l);
                r += t * (r1 - r);
            }
            g = fromGain + t * (gain - fromGain);
        }

        const auto yLeft = (float) (l * g);
        const auto yRight = (float) (r * g);
        left[i] += yLeft;
        right[i] += yRight;

        if (feedBack)
        {
            const int slot = writePosition + i < ringLength ? writePosition + i : writePosition + i - ringLength;
            ringLeft[slot] += g <= loop ? yLeft : (float) (l * loop);
            ringRight[slot] += g <= loop ? yRight : (float) (r * loop);
        }
    }

    delayLength = to;
    echoGain = gain;
    writePosition = (writePosition + n) % ringLength;
}

std::pair<double, double> KelDelay::read (int i, double length) const noexcept
{
    // Never negative (the length is shorter than the rings), so truncation
    // floors; under two ring lengths plus a block, so two tests wrap it.
    const double p = (double) (writePosition + ringLength + i) - length;
    const int whole = (int) p;
    const double u = p - (double) whole;
    int k0 = whole >= ringLength ? whole - ringLength : whole;
    k0 = k0 >= ringLength ? k0 - ringLength : k0;
    const int k1 = k0 + 1 < ringLength ? k0 + 1 : 0;
    return { (1.0 - u) * ringLeft[k0] + u * ringLeft[k1], (1.0 - u) * ringRight[k0] + u * ringRight[k1] };
}

//==============================================================================
void KelDelay::time() noexcept
{
    const auto scope = tapFifo.read (tapFifo.getNumReady());
    for (int i = 0; i < scope.blockSize1; ++i)
        takeTap (tapStamps[(size_t) (scope.startIndex1 + i)]);
    for (int i = 0; i < scope.blockSize2; ++i)
        takeTap (tapStamps[(size_t) (scope.startIndex2 + i)]);
}

void KelDelay::tap() noexcept
{
    tap (tapClock());
}

void KelDelay::tap (double milliseconds) noexcept
{
    // A burst beyond the queue between two blocks loses its last taps.
    const auto scope = tapFifo.write (1);
    if (scope.blockSize1 > 0)
        tapStamps[(size_t) scope.startIndex1] = milliseconds;
    else if (scope.blockSize2 > 0)
        tapStamps[(size_t) scope.startIndex2] = milliseconds;
}

void KelDelay::takeTap (double milliseconds) noexcept
{
    const double elapsed = (milliseconds - lastTap) / 1000.0;
    if (tapSeriesEnded || ! (elapsed <= tapSeriesSeconds))
    {
        lastTap = milliseconds;
        tapSum = 0.0;
        tapCount = 0;
        tapSeriesEnded = false;
        return;
    }

    tapSum += juce::jmax (0.0, elapsed);
    ++tapCount;
    lastTap = milliseconds;

    // Taps with no time between them measure nothing.
    const double mean = tapSum / tapCount;
    if (! (mean > 0.0))
        return;

    if (syncList->getSelectedId() == noSync)
        delayTime->setValue (mean, false);
    else
        tempo->setValue (secondsPerMinute / mean, false);
}

//==============================================================================
void KelDelay::updateParameterVisibilty()
{
    const bool custom = list->getSelectedId() == customItem;
    const bool free = syncList->getSelectedId() == noSync;
    feedback->setUseless (! custom);
    syncList->setUseless (! custom);
    delayTime->setUseless (! (custom && free));
    tempo->setUseless (! (custom && ! free));
}

void KelDelay::updateParameters()
{
    if (list->getSelectedId() != solo.id)
        return;

    feedback->setValue (solo.feedback, true);
    delayTime->setValue (solo.time, true);
    mix->setValue (solo.mix, true);
    syncList->setSelectedId (solo.sync, true);
    tempo->setValue (solo.tempo, false);
}

void KelDelay::parameterChanged (KelParameter* parameter)
{
    // The block follows the time, tempo and sync by itself, and starts from silence when switched on.
    if (parameter == syncList)
        updateParameterVisibilty();

    if (parameter == list)
    {
        updateParameterVisibilty();
        updateParameters();
    }

    markModified();
}

//==============================================================================
void KelDelay::saveConfig (juce::XmlElement* parent) const
{
    writeFields (parent, "DELAY");
}

void KelDelay::loadConfig (const juce::XmlElement* element, int /*presetVersion*/)
{
    if (element == nullptr || ! element->hasTagName ("DELAY"))
        return;

    readFields (*element, EffectField::Stage::first);
    readFields (*element, EffectField::Stage::list);
    updateParameters();
    readFields (*element, EffectField::Stage::afterList);

    if (list->getSelectedId() == customItem)
        readFields (*element, EffectField::Stage::custom);

    updateParameterVisibilty();
    clearPending = true;
}

void KelDelay::resetToDefault()
{
    on->setValue (false, true);
    mix->setValue (mix->getDefaultValue(), true);
    delayTime->setValue (delayTime->getDefaultValue(), true);
    tempo->setValue (tempo->getDefaultValue(), true);
    feedback->setValue (true, true);
    syncList->setSelectedId (noSync, false);
    updateParameterVisibilty();
}
