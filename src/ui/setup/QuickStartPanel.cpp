/*
 * Turns the rows of a static table into owned controls and hands the end of the lesson to the
 * frame. The constructor keeps raw pointers to the knob and the Continue button and listens to
 * both. resized() pairs controls with rows by index, so both must keep the same order.
 */
#include "QuickStartPanel.h"

#include "ui/main/KMMainFrame.h"
#include "widgets/CompiledImage.h"
#include "widgets/KelColours.h"
#include "widgets/KelSlider.h"

const std::vector<ControlRow>& QuickStartPanel::getControlTable()
{
    using C = ControlRow;
    using J = juce::Justification;
    // The side captions end at the knob's left and start at its right.
    static const std::vector<ControlRow> table {
        { "new KelLabel", C::label, "_try_our_rotary_knob", "", { 32, 32, 1008, 80 }, 0, 55.1f, 1, J::centred },
        { "new KelLabel", C::label, "_knob_up_slow_increase", "", { 344, 150, 376, 32 }, 0, 30, 0, J::centred },
        { "new KelLabel", C::label, "_knob_left_fast_decrease", "", { 80, 278, 336, 32 }, 0, 30, 0, J::centredRight },
        { "volumeSlider_B", C::knob, "", "VOLUME", { 472, 246, 104, 104 }, KelColours::aqua },
        { "new KelLabel", C::label, "_knob_right_fast_increase", "", { 616, 278, 336, 32 }, 0, 30, 0, J::centredLeft },
        { "new KelLabel", C::label, "_knob_down_slow_decrease", "", { 344, 414, 376, 32 }, 0, 30, 0, J::centred },
        { "new KelLabel", C::label, "_knob_center", "", { 104, 504, 840, 32 }, 0, 30, 0, J::centred },
        { "continueButton", C::textButton, "_continue", "", { 824, 544, 136, 48 }, KelColours::orange },
    };
    return table;
}

//==============================================================================
QuickStartPanel::QuickStartPanel (KelParameterManager* manager, KMMainFrame* f)
    : frame (f), background (KelResources::FOND_BOIS_2048X1224PX_png, KelResources::FOND_BOIS_2048X1224PX_pngSize,
                             KMMainFrame::designWidth, KMMainFrame::designHeight)
{
    // The knob and continueButton pointers are filled from their rows here. Both rows must stay in
    // the table, since the destructor and the getters dereference the pointers without a test.
    for (const auto& row : getControlTable())
    {
        auto created = createControl (row, manager);
        if (auto* k = dynamic_cast<KelSlider*> (created.get()))
        {
            // The design range gives way to VOLUME's own when the knob binds.
            knob = k;
            knob->setSliderStyle (juce::Slider::RotaryHorizontalDrag);
            knob->addListener (this);
        }
        else if (juce::String (row.name) == "continueButton")
        {
            continueButton = dynamic_cast<juce::Button*> (created.get());
            continueButton->addListener (this);
        }
        addAndMakeVisible (*created);
        controls.push_back (std::move (created));
    }
    // Comes after the loop because setSize() calls resized() at once, which places the controls
    // already in the list.
    setSize (width, height);
}

QuickStartPanel::~QuickStartPanel()
{
    // The listeners are removed while both raw pointers still lead to live controls; clear() then
    // deletes those controls.
    knob->removeListener (this);
    continueButton->removeListener (this);
    controls.clear();
}

void QuickStartPanel::paint (juce::Graphics& g)
{
    g.drawImageAt (background.get(), 0, 0);
}

void QuickStartPanel::resized()
{
    const auto& table = getControlTable();
    // For example, controls[3] is the knob and takes table[3]'s bounds, 104 x 104 at (472, 246).
    for (size_t i = 0; i < controls.size(); ++i)
        controls[i]->setBounds (table[i].bounds);
}

void QuickStartPanel::buttonClicked (juce::Button* button)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (button != continueButton)
        return;
    setVisible (false);
    // The frame is called last, so nothing of the panel is used after endQuickStart() returns.
    // With a null frame the panel is just hidden.
    if (frame != nullptr)
        frame->endQuickStart();
}
