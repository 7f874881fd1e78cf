/*
 * Maps the rows of a list box, which are positions, to the items of a bound list parameter, which
 * are known by id. A selected row is either written to the list at once or kept in chosenRow until
 * disatchResult. The tick is separate from the row selection: markedId holds the wanted id and
 * markedIndex the row it was last found at. Refills are told from other change messages by
 * comparing the list's version with seenVersion.
 */
#include "KelParameterTab.h"

#include "app/KelEnumParameter.h"

namespace
{
/** A check mark filling the unit square, so it scales into the tick square. */
juce::Path makeTick()
{
    // Corners in outline order, y pointing down. The two points at x 0.38 are the inner and outer
    // edge of the bend.
    static constexpr float corners[][2] = { { 0.0f, 0.55f }, { 0.15f, 0.4f }, { 0.38f, 0.63f },
                                            { 0.85f, 0.0f }, { 1.0f, 0.14f }, { 0.38f, 1.0f } };
    juce::Path tick;
    tick.startNewSubPath (corners[0][0], corners[0][1]);
    for (const auto& c : corners)
        tick.lineTo (c[0], c[1]);
    tick.closeSubPath();
    return tick;
}
} // namespace

KelParameterTab::KelParameterTab (KelParameterManager* registry, KelParameterTabListener* tabListener,
                                  bool deferredMode)
    : manager (registry), listener (tabListener), deferred (deferredMode)
{
    // Set up before binding, so the version taken at binding stands and the
    // first change message is not mistaken for a refill.
    addAndMakeVisible (listBox);
    listBox.setModel (this);
    listBox.setColour (juce::ListBox::outlineColourId, juce::Colour (outline));
    listBox.setOutlineThickness (1);
    listBox.setRowHeight (rowHeight);
    listBox.setMultipleSelectionEnabled (false);
}

KelParameterTab::KelParameterTab (KelParameterManager* registry, const juce::String& listName,
                                  KelParameterTabListener* tabListener)
    : KelParameterTab (registry, tabListener, false)
{
    binding.bind (listName, manager);
    showBoundList();
}

KelParameterTab::KelParameterTab (KelParameterManager* registry, KelEnumParameter* list,
                                  KelParameterTabListener* tabListener)
    : KelParameterTab (registry, tabListener, true)
{
    setParameter (list);
}

KelParameterTab::~KelParameterTab()
{
    listBox.setModel (nullptr);
}

KelEnumParameter* KelParameterTab::getParameter() const noexcept
{
    // The cast holds because the binding accepts lists only.
    return static_cast<KelEnumParameter*> (binding.get());
}

void KelParameterTab::setParameter (KelEnumParameter* list)
{
    binding.unbind();
    if (list != nullptr)
        binding.bind (*list);
    showBoundList();
}

void KelParameterTab::showBoundList()
{
    chosenRow = -1;
    if (auto* list = getParameter())
    {
        seenVersion = list->getListVersion();
        // Read before the deselection below, which in immediate mode can write noSelection to the
        // list and would lose the tick.
        markedId = list->getSelectedId();
        markedIndex = indexOfId (markedId);
    }
    listBox.updateContent();
    resetSelection();
}

// Gives the first row with that id, or -1 when there is none: with ids 10, 20 and 30, id 20 is row
// 1.
int KelParameterTab::indexOfId (int id) const
{
    if (auto* list = getParameter())
        for (int i = 0; i < list->getNumItems(); ++i)
            if (list->getItemId (i) == id)
                return i;
    return -1;
}

void KelParameterTab::setSelectedId (int id)
{
    markedId = id;
    markedIndex = indexOfId (id);
}

void KelParameterTab::resetSelection()
{
    listBox.deselectAllRows();
}

void KelParameterTab::disatchResult()
{
    // In immediate mode chosenRow stays at -1, so this does nothing. In deferred mode the row is
    // kept, and a second call writes the same item again.
    if (auto* list = getParameter(); list != nullptr && chosenRow != -1)
        list->setSelectedId (list->getItemId (chosenRow), false);
}

int KelParameterTab::getNumRows()
{
    auto* list = getParameter();
    return list != nullptr ? list->getNumItems() : 0;
}

void KelParameterTab::selectedRowsChanged (int lastRowSelected)
{
    if (deferred)
    {
        chosenRow = lastRowSelected;
        return;
    }

    // A row past the items (-1 after a deselection) selects no item.
    if (auto* list = getParameter())
    {
        const bool inList = lastRowSelected >= 0 && lastRowSelected < list->getNumItems();
        list->setSelectedId (inList ? list->getItemId (lastRowSelected) : KelEnumParameter::noSelection, false);
    }
}

void KelParameterTab::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // The choice is in place before the listener hears of it. In deferred mode it is still only
    // remembered, and the list waits for disatchResult.
    selectedRowsChanged (row);
    if (listener != nullptr)
        listener->tabListenerSelected (this);
}

void KelParameterTab::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* list = getParameter();
    if (list != nullptr && list->getListVersion() != seenVersion)
    {
        // Noted before the deselection: in immediate mode that can write to the list, and a change
        // message from it must not pass for another refill.
        seenVersion = list->getListVersion();
        listBox.updateContent();
        resetSelection();
        // A refill can move the ticked item, say from row 1 to row 2 when one is inserted above
        // it, while its id stays the same.
        markedIndex = indexOfId (markedId);
    }
    repaint();
    listBox.repaint();
}

void KelParameterTab::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    auto* list = getParameter();
    if (list != nullptr && rowNumber >= 0 && rowNumber < list->getNumItems())
    {
        if (rowIsSelected)
            g.fillAll (findColour (juce::ListBox::outlineColourId).withAlpha (0.6f));

        if (rowNumber == markedIndex)
        {
            static const juce::Path tick = makeTick();
            const float side = 0.375f * (float) height; // 15 in a 40-unit row
            const juce::Rectangle<float> square (5.0f, ((float) height - side) / 2.0f, side, side);
            g.setColour (juce::Colours::black);
            g.fillPath (tick, tick.getTransformToScaleToFit (square, true));
        }

        // Text starts right of the tick's column: 27 in a 40-unit row.
        const int x = (int) (0.5 * height + 5) + 2;
        // Drawing the tick leaves the colour black, so it is set again for the text.
        g.setColour (findColour (juce::ListBox::textColourId));
        g.setFont (font);
        g.drawText (list->getItemValue (rowNumber), x, 0, width - x, height, juce::Justification::centredLeft, true);
    }

    // Drawn outside the check, so rows below the last item are ruled too.
    g.setColour (juce::Colours::black);
    g.drawHorizontalLine (height - 1, 2.0f, (float) width - 2.0f);
}

void KelParameterTab::resized()
{
    listBox.setBounds (getLocalBounds().reduced (8));
}
