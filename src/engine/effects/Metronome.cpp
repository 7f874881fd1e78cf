#include "Metronome.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "app/SafeXmlReader.h"
#include "app/XmlFileWriter.h"
#include "engine/KelSource.h"

#include <array>
#include <cmath>
#include <limits>

namespace
{
// METRONOME_SYNC's items, in list order: the metronome's tempo over the player's.
struct Sync
{
    int id;
    const char* key;
    double ratio;
};

constexpr std::array<Sync, 3> syncs { {
    { Metronome::syncSame, "X 1", 1.0 },
    { Metronome::syncDouble, "X 2", 2.0 },
    { Metronome::syncHalf, "X 1/2", 0.5 },
} };

// METRONOME_MEASURE's items, in list order: beats per measure and beat unit.
// "click" counts two half periods, clicking on the first.
struct Measure
{
    int id;
    const char* key;
    int beats, unit;
};

constexpr std::array<Measure, 5> measures { {
    { Metronome::clickMeasure, "click", 2, 4 },
    { 2, "2:4", 2, 4 },
    { 3, "3:4", 3, 4 },
    { Metronome::measure44, "4:4", 4, 4 },
    { 5, "6:8", 6, 8 },
} };

int measureIndexOf (int id) noexcept
{
    for (size_t i = 0; i < measures.size(); ++i)
        if (measures[i].id == id)
            return (int) i;
    return -1;
}

// Relative click levels: the first beat of a measure, the even beats of a
// measure in eighths, and every other beat.
constexpr float accentLevel = 1.0f;
constexpr float eighthLevel = 0.5f;
constexpr float beatLevel = 0.2f;

constexpr const char* instrumentFile = "metronome.fx";
constexpr const char* instrumentName = "METRONOME";
constexpr const char* sampleName = "click";
constexpr int clickNote = 1; // the sample's NOTE

constexpr double secondsPerMinute = 60.0;

// A tick due within this many frames of a frame falls on it (sums of periods round).
constexpr double clickSlack = 1e-6;
} // namespace

Metronome::Metronome (KelParameterManager& registry, DirectoryManager* metronomeArchive, KelSource& owner)
    : KelVoiceSource (false, 1), engine (owner), measureIndex (measureIndexOf (measure44))
{
    addInstrumentData (instrumentFile, metronomeArchive);

    on = owned.take (registry.findParameterAs<KelBoolParameter> ("METRONOME_ON"));
    volume = owned.take (registry.findParameterAs<KelDoubleParameter> ("METRONOME_VOLUME"));
    tempo = owned.take (registry.findParameterAs<KelDoubleParameter> ("METRONOME_TEMPO"));
    beat = owned.take (registry.findParameterAs<KelDoubleParameter> ("METRONOME_BEAT"));
    playerTempo = registry.findParameterAs<KelDoubleParameter> ("PLAYER_TEMPO");
    playerTempo->addChangeListener (this);

    sync = owned.take (registry.findParameterAs<KelStringEnumParameter> ("METRONOME_SYNC"));
    sync->clear();
    for (const auto& s : syncs)
        sync->addItem (s.id, s.key);
    sync->setSelectedId (syncSame, true);
    sync->finalizeList();

    measure = owned.take (registry.findParameterAs<KelStringEnumParameter> ("METRONOME_MEASURE"));
    measure->clear();
    for (const auto& m : measures)
        measure->addItem (m.id, m.key);
    measure->setSelectedId (measure44, true);
    measure->finalizeList();

    loadSingleSoundNote (instrumentName, sampleName);
}

Metronome::~Metronome()
{
    playerTempo->removeChangeListener (this);
}

void Metronome::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    // The clock counts frames: the next click keeps its time at a new rate.
    if (rate > 0 && sampleRate > 0 && sampleRate != rate)
        nextClick = (double) clock + (nextClick - (double) clock) * sampleRate / rate;

    rate = sampleRate;
    chunkSize = juce::jmax (1, samplesPerBlockExpected);
    KelVoiceSource::prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void Metronome::startClick (float gain) noexcept
{
    if (auto* note = getNote (0))
        note->setGain (gain);
    midiNoteOn (clickNote, 0);
}

void Metronome::click() noexcept
{
    const double period = secondsPerMinute / tempo->getValue() * rate;
    const auto& m = measures[(size_t) measureIndex.load()];
    const float level = (float) volume->getValue();

    if (m.id == clickMeasure)
    {
        nextClick += period / 2;
        if (counter == 0)
        {
            startClick (level);
            beat->setValue (1, true);
        }
        else
        {
            beat->setValue (noBeat, true);
        }
        counter = (counter + 1) % m.beats;
    }
    else
    {
        nextClick += period;
        const float relative = counter == 0 ? accentLevel : (counter % 2 == 0 && m.unit == 8) ? eighthLevel : beatLevel;
        startClick (level * relative);
        counter = (counter + 1) % m.beats;
        beat->setValue (counter, true);
    }
}

void Metronome::renderClick (juce::AudioBuffer<float>& buffer, int start, int n) noexcept
{
    // The resampler is never asked for more than it was prepared for.
    for (int done = 0; done < n;)
    {
        const int count = juce::jmin (chunkSize, n - done);
        prepareAudioBufferPoly (juce::AudioSourceChannelInfo (&buffer, start + done, count));
        done += count;
    }
}

void Metronome::prepareAudioBuffer (juce::AudioBuffer<float>& buffer, int start, int n) noexcept
{
    buffer.clear (start, n);
    if (n <= 0 || rate <= 0)
        return;

    if (restartPending.exchange (false))
    {
        clock = 0;
        nextClick = 0;
        counter = 0;
    }

    int done = 0;
    if (on->getValue())
    {
        // Each tick falls on the first frame whose time reaches it, wherever
        // that is in the block: what sounds before it is rendered first.
        for (;;)
        {
            const double due = std::ceil (nextClick - clickSlack) - (double) clock;
            if (! (due < (double) n))
                break;
            const int at = juce::jlimit (done, n, (int) due);
            renderClick (buffer, start + done, at - done);
            done = at;
            const double due0 = nextClick;
            click();
            if (! (nextClick > due0))
                break; // no period (cannot happen in range): never spin
        }
        clock += n;
    }

    renderClick (buffer, start + done, n - done);
}

void Metronome::parameterChanged (KelParameter* p)
{
    if (p == volume)
    {
        if (auto* note = getNote (0))
            note->setGain ((float) volume->getValue());
        engine.savePrefs();
    }
    else if (p == on)
    {
        // The block restarts the clock and the count: they are its own.
        restartPending = true;
        beat->setValue (on->getValue() ? 0 : noBeat, true);
    }
    else if (p == tempo)
    {
        const double r = ratio;
        if (r > 0)
            playerTempo->setValue (tempo->getValue() / r, false);
        engine.savePrefs();
    }
    else if (p == sync)
    {
        for (const auto& s : syncs)
            if (s.id == sync->getSelectedId())
                ratio = s.ratio;

        const double r = ratio;
        if (r > 0)
            tempo->setValue (r * playerTempo->getValue(), true);
        engine.savePrefs();
    }
    else if (p == measure)
    {
        const int index = measureIndexOf (measure->getSelectedId());
        if (index >= 0)
            measureIndex = index;
    }
}

void Metronome::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    const double r = ratio;
    if (source == playerTempo && r > 0)
        tempo->setValue (r * playerTempo->getValue(), true);
}

void Metronome::loadPrefs (const juce::XmlElement* root)
{
    const auto* e = root != nullptr ? root->getChildByName ("METRONOME") : nullptr;
    if (e == nullptr)
        return;

    volume->setValue (e->getDoubleAttribute ("volume", 1.0), false);

    const int storedSync = SafeXmlReader::getIntAttribute (*e, "sync", syncSame);
    sync->setSelectedId (storedSync > 1 ? storedSync : syncSame, false);

    tempo->setValue (e->getDoubleAttribute ("tempo", 60.0), false);

    // Read as a number and truncated; what no int can hold selects nothing.
    const double storedMeasure = e->getDoubleAttribute ("mesure", clickMeasure);
    const bool fits =
        std::isfinite (storedMeasure) && std::abs (storedMeasure) < (double) std::numeric_limits<int>::max();
    measure->setSelectedId (fits ? (int) storedMeasure : KelEnumParameter::noSelection, false);
}

void Metronome::savePrefs (juce::XmlElement* root) const
{
    if (root == nullptr)
        return;

    auto* e = root->createNewChildElement ("METRONOME");
    XmlFileWriter::setDoubleAttribute (*e, "volume", volume->getValue());
    XmlFileWriter::setDoubleAttribute (*e, "tempo", tempo->getValue());
    e->setAttribute ("sync", sync->getSelectedId());
    e->setAttribute ("mesure", measure->getSelectedId());
}
