/*
 * Draws a row of lamps from three parameters looked up by name, of which each may be missing. A
 * change message recounts the lamps if the measure sent it, then repaints; paint() reads the beat
 * and the switch afresh through getLamps(). The geometry and colours come from the static
 * lampsFor(), which depends on its arguments alone.
 */
#include "BeatDisplay.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelEnumParameter.h"
#include "app/KelParameterManager.h"

#include <cmath>

namespace
{
constexpr juce::uint32 lampOn = 0xffff0000, lampOff = 0xff000000;
constexpr float outline = 0.5f;
constexpr int widestRow = 6; // the lamps of "6:8"
} // namespace

BeatDisplay::BeatDisplay (KelParameterManager* manager, KelSource*)
{
    if (manager != nullptr)
    {
        beat = manager->findParameterAs<KelDoubleParameter> ("METRONOME_BEAT");
        on = manager->findParameterAs<KelBoolParameter> ("METRONOME_ON");
        measure = manager->findParameterAs<KelEnumParameter> ("METRONOME_MEASURE");
    }
    for (auto* p : broadcasters())
        if (p != nullptr)
            p->addChangeListener (this);
    updateLampCount();
}

// The parameters found in the constructor must outlive this display, because they are called here
// once more.
BeatDisplay::~BeatDisplay()
{
    for (auto* p : broadcasters())
        if (p != nullptr)
            p->removeChangeListener (this);
}

std::array<juce::ChangeBroadcaster*, 3> BeatDisplay::broadcasters() const
{
    return { beat, on, measure };
}

int BeatDisplay::lampCountFor (int measureId) noexcept
{
    switch (measureId)
    {
        case 1: return 1;
        case 2: return 2;
        case 3: return 3;
        case 5: return 6;
        default: return 4;
    }
}

void BeatDisplay::updateLampCount()
{
    // Without a measure parameter the id is -1, which lampCountFor() turns into four lamps.
    lampCount = lampCountFor (measure != nullptr ? measure->getSelectedId() : -1);
}

void BeatDisplay::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (measure != nullptr && source == measure)
        updateLampCount();
    repaint();
}

void BeatDisplay::resized()
{
    updateLampCount();
}

std::vector<BeatDisplay::Lamp> BeatDisplay::lampsFor (int width, int height, int count, bool isOn, double beatValue)
{
    std::vector<Lamp> lamps;
    if (count <= 0)
        return lamps;

    // At -1 no index passes the i <= lit test below, so the whole row stays dark.
    int lit = -1;
    // Beats count from 1 and wrap at the bar: with 4 lamps, beat 1 gives 4 % 4 = 0, the first
    // lamp, and beat 0 gives 3, the full row. The second modulo brings a negative remainder back
    // into range.
    if (isOn && beatValue != noBeat && std::isfinite (beatValue))
        lit = ((count + (int) beatValue - 1) % count + count) % count;

    // The diameter is sized for six lamps whatever the count, so lamps keep their size when the
    // measure changes. At 325 x 60 it is min(300 / 6, 60) = 50; four lamps then start at (325 -
    // 220 + 5) / 2 = 55.
    const int d = juce::jmax (0, juce::jmin ((width - (widestRow - 1) * gap) / widestRow, height));
    const int x0 = (width - (d + gap) * count + gap) / 2;
    for (int i = 0; i < count; ++i)
        lamps.push_back ({ { x0 + i * (d + gap), 0, d, d }, juce::Colour (i <= lit ? lampOn : lampOff) });
    return lamps;
}

std::vector<BeatDisplay::Lamp> BeatDisplay::getLamps() const
{
    return lampsFor (getWidth(), getHeight(), lampCount, on != nullptr && on->getValue(),
                     beat != nullptr ? beat->getValue() : noBeat);
}

void BeatDisplay::paint (juce::Graphics& g)
{
    for (const auto& lamp : getLamps())
        if (lamp.bounds.getWidth() > 0)
            juce::LookAndFeel_V2::drawGlassSphere (g, (float) lamp.bounds.getX(), (float) lamp.bounds.getY(),
                                                   (float) lamp.bounds.getWidth(), lamp.colour, outline);
}
