/*
 * Creates a frame, bound sensor buttons and level bars, and two switches inside a panel that
 * belongs to someone else. The constructor moves the components into the caller's list and keeps
 * plain pointers, so that list must live as long as the block is used. Nothing is positioned at
 * construction: the panel calls setBounds() when it lays itself out. The static bounds functions
 * read one column table, so another row can be aligned on the same holes.
 */
#include "ChanterActivityBlock.h"

#include "widgets/KelColours.h"
#include "widgets/KelGroupComponent.h"
#include "widgets/KelSlider.h"
#include "widgets/KelTextButton.h"

namespace
{
// Each hole's button sits on its hole of the photograph (x, size); the row's
// y is the hole's, 1 to 8 from the bell up, the thumb hole last.
struct HoleColumn
{
    // barX is separate because a bar is wider than its button: hole 1's button spans 341 to 369,
    // its bar 328 to 376.
    int x, y, size, barX;
};
constexpr std::array<HoleColumn, ChanterActivityBlock::holes> columns { {
    { 341, 317, 28, 328 },
    { 440, 318, 25, 424 },
    { 522, 318, 22, 504 },
    { 585, 319, 19, 568 },
    { 658, 317, 20, 640 },
    { 727, 318, 17, 712 },
    { 792, 318, 16, 776 },
    { 845, 330, 20, 832 },
} };
constexpr int barY = 360, barWidth = 48, barHeight = 24;
} // namespace

juce::Rectangle<int> ChanterActivityBlock::sensorButtonBounds (int hole)
{
    // Holes count from 1 and the table from 0, so hole 8 reads columns[7]. The index is not
    // checked: callers keep to 1 to holes.
    const auto& c = columns[(size_t) hole - 1];
    return { c.x, c.y, c.size, c.size };
}

juce::Rectangle<int> ChanterActivityBlock::levelBarBounds (int hole)
{
    return { columns[(size_t) hole - 1].barX, barY, barWidth, barHeight };
}

ChanterActivityBlock::ChanterActivityBlock (juce::Component& panel, KelParameterManager* manager,
                                            std::vector<std::unique_ptr<juce::Component>>& owned)
{
    // The returned pointer stays good when the list grows, since that moves the unique_ptrs and
    // not the components.
    const auto keep = [&] (std::unique_ptr<juce::Component> c) {
        panel.addAndMakeVisible (*c);
        owned.push_back (std::move (c));
        return owned.back().get();
    };

    frame = keep (std::make_unique<KelGroupComponent> ("new group", "_chanter_visualisation"));

    for (int n = 1; n <= holes; ++n)
    {
        auto button = std::make_unique<KelTextButton> ("sensorButton" + juce::String (n), juce::String());
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (KelColours::green));
        button->setParameterName ("SENSOR_" + juce::String (n), manager);
        // Taken before the move, which leaves button empty; keep() would return it only as a plain
        // Component.
        sensorButtons[(size_t) n - 1] = button.get();
        keep (std::move (button));

        auto bar = std::make_unique<KelSlider> ("sensorPitchSlider" + juce::String (n));
        bar->setSliderStyle (juce::Slider::LinearBar);
        bar->setTextBoxStyle (juce::Slider::TextBoxLeft, true, 80, 20);
        bar->setColour (juce::Slider::thumbColourId, juce::Colour (KelColours::green));
        bar->setParameterName ("SENSOR_PITCH_" + juce::String (n), manager);
        levelBars[(size_t) n - 1] = bar.get();
        keep (std::move (bar));
    }

    auto raw = std::make_unique<KelTextButton> ("followMappingButton", "_sensor_raw_mode");
    raw->setParameterName ("SENSOR_RAW_MODE", manager);
    rawMode = raw.get();
    keep (std::move (raw));

    auto active = std::make_unique<KelTextButton> ("followMappingButton", "_sensor_follow");
    active->setParameterName ("SENSOR_FOLLOW", manager);
    follow = active.get();
    keep (std::move (active));
}

void ChanterActivityBlock::setBounds()
{
    frame->setBounds (frameBounds);
    for (int n = 1; n <= holes; ++n)
    {
        sensorButtons[(size_t) n - 1]->setBounds (sensorButtonBounds (n));
        levelBars[(size_t) n - 1]->setBounds (levelBarBounds (n));
    }
    rawMode->setBounds (rawModeBounds);
    follow->setBounds (followBounds);
}
