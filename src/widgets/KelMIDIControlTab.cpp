/*
 * Runs a list box that is its own model, so the list calls back into the same object for row
 * counts, painting and clicks. The names shown are a snapshot in items, which checkUpdate compares
 * with the names present and updateList replaces. Whether an input is on is asked of the device
 * manager at each paint, so switching one needs just a repaint.
 */
#include "KelMIDIControlTab.h"

#include "app/Translation.h"
#include "engine/KelAudioDeviceManager.h"

namespace
{
constexpr float tickShare = 0.75f, textShare = 0.6f, disabledAlpha = 0.6f, selectedAlpha = 0.6f;
constexpr float noItemsFontHeight = 13.0f;
} // namespace

KelMIDIControlTab::KelMIDIControlTab()
    : juce::ListBox ({}, nullptr), noItemsMessage ("No Device"), items (KelAudioDeviceManager::getMidiInputNames())
{
    setModel (this);
    setOutlineThickness (1);
    setRowHeight (rowHeight);
}

KelMIDIControlTab::~KelMIDIControlTab()
{
    // The model base is destroyed before the list box base, so the list box must let go of the
    // pointer here.
    setModel (nullptr);
}

bool KelMIDIControlTab::isEnabled (const juce::String& name)
{
    auto* manager = KelAudioDeviceManager::singleton;
    return manager != nullptr && manager->isMidiInputEnabled (name);
}

juce::String KelMIDIControlTab::checkUpdate()
{
    const auto current = KelAudioDeviceManager::getMidiInputNames();
    juce::String report;
    // With A and B shown and B and C present, this adds a line for C and the next loop one for A.
    // Names alone are compared, so a change of order goes unreported.
    for (const auto& name : current)
        if (! items.contains (name))
            report << Translation::translate ("_new_midi_input") << " " << name << "\n";
    for (const auto& name : items)
        if (! current.contains (name))
            report << Translation::translate ("_removed_midi_input") << " " << name << "\n";

    if (report.isNotEmpty())
        updateList();
    return report;
}

void KelMIDIControlTab::updateList()
{
    // The old names go in before they are replaced: passing the fresh ones would leave no input to
    // count as new.
    KelAudioDeviceManager::updateMidi (items);
    items = KelAudioDeviceManager::getMidiInputNames();
    updateContent();
    repaint();
}

void KelMIDIControlTab::flipEnablement (int row)
{
    auto* manager = KelAudioDeviceManager::singleton;
    // Return with no row selected arrives here as -1 and is turned away.
    if (manager == nullptr || ! juce::isPositiveAndBelow (row, items.size()))
        return;

    const auto& name = items[row];
    manager->activateMidiInput (name, ! manager->isMidiInputEnabled (name));
    repaint();
    if (auto* rowComponent = getComponentForRowNumber (row))
        rowComponent->repaint();
}

int KelMIDIControlTab::getNumRows()
{
    return items.size();
}

void KelMIDIControlTab::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    if (rowIsSelected)
        g.fillAll (findColour (juce::TextEditor::highlightColourId).withAlpha (selectedAlpha));

    const bool enabled = isEnabled (items[row]);
    // In a 36-high row t is 27, so the tick box spans x 9 to 36, 4.5 from the top, and the text
    // starts at 36.
    const int tickX = height;
    const float t = tickShare * (float) height;
    getLookAndFeel().drawTickBox (g, *this, (float) tickX - t, ((float) height - t) / 2.0f, t, t, enabled, true, true,
                                  false);

    g.setFont (textShare * (float) height);
    g.setColour (findColour (juce::ListBox::textColourId, true).withAlpha (enabled ? 1.0f : disabledAlpha));
    g.drawText (items[row], tickX, 0, width - 2 - tickX, height, juce::Justification::centredLeft, true);
}

void KelMIDIControlTab::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    selectRow (row);
    // The tick's column is as wide as the row is high, to match tickX in paintListBoxItem.
    if (e.x < getRowHeight())
        flipEnablement (row);
}

void KelMIDIControlTab::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    flipEnablement (row);
}

void KelMIDIControlTab::returnKeyPressed (int row)
{
    flipEnablement (row);
}

void KelMIDIControlTab::paintOverChildren (juce::Graphics& g)
{
    // Over the children: the list's opaque viewport would hide it otherwise.
    juce::ListBox::paintOverChildren (g);
    if (items.isEmpty())
    {
        g.setColour (juce::Colour (noItemsColour));
        g.setFont (noItemsFontHeight);
        g.drawText (getNoItemsText(), 0, 0, getWidth(), getHeight() / 2, juce::Justification::centred, true);
    }
}
