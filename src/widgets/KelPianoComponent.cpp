/*
 * Fits a piano keyboard to the notes of a bound list. When the list's version changes, updateTab
 * finds the lowest and highest note and applyRange sets the range and sizes the keys. The size is
 * worked out from area, the first bounds that had a width, so binding and sizing may come in
 * either order and the second of them does the fitting. Later bounds from the owner give way to
 * the fitted size.
 */
#include "KelPianoComponent.h"

#include "app/KelNoteEnumParameter.h"
#include "app/KelParameterManager.h"
#include "app/NotationManager.h"

KelPianoComponent::KelPianoComponent (juce::MidiKeyboardState& keyboardState,
                                      juce::MidiKeyboardComponent::Orientation keyboardOrientation, bool)
    : juce::MidiKeyboardComponent (keyboardState, keyboardOrientation)
{
    // Sets the channel for mouse presses; keys held on other channels still light up.
    setMidiChannel (channel);
    setScrollButtonsVisible (false);
    setAvailableRange (defaultLowest, defaultHighest);

    notation = KelParameterManager::getCommonParameter ("NOTATION");
    if (notation != nullptr)
        notation->addChangeListener (this);
}

KelPianoComponent::~KelPianoComponent()
{
    unbind();
    if (notation != nullptr)
        notation->removeChangeListener (this);
}

bool KelPianoComponent::isBlackKey (int note) noexcept
{
    // Adding 12 keeps the remainder positive for notes below 0: -2 gives 10, a black key.
    switch (((note % 12) + 12) % 12)
    {
        case 1:
        case 3:
        case 6:
        case 8:
        case 10: return true;
        default: return false;
    }
}

int KelPianoComponent::countWhiteKeys (int lowest, int highest) noexcept
{
    int count = 0;
    for (int note = lowest; note <= highest; ++note)
        if (! isBlackKey (note))
            ++count;
    return count;
}

void KelPianoComponent::unbind()
{
    if (list != nullptr)
        list->removeChangeListener (this);
    list = nullptr;
    listName.clear();
}

void KelPianoComponent::setParameterName (const juce::String& name, KelParameterManager* manager)
{
    unbind();
    if (name.isEmpty() || manager == nullptr)
        return;

    list = manager->findParameterAs<KelNoteEnumParameter> (name);
    if (list == nullptr)
        return;

    listName = name;
    list->addChangeListener (this);
    updateTab();
}

// juce::MidiKeyboardComponent polls the state on a private timer that it
// starts at birth; the C-style cast reaches that base past its access.
void KelPianoComponent::setFollowingKeys (bool shouldFollow)
{
    auto& timer = (juce::Timer&) *this;
    if (! shouldFollow)
        timer.stopTimer();
    else if (! timer.isTimerRunning())
        timer.startTimerHz (followHz);
}

bool KelPianoComponent::isFollowingKeys() const noexcept
{
    return ((const juce::Timer&) *this).isTimerRunning();
}

void KelPianoComponent::updateTab()
{
    if (list == nullptr || list->getListVersion() == seenVersion)
        return;
    // Noted before the range is judged, so an unusable list is not scanned again until its version
    // changes.
    seenVersion = list->getListVersion();

    // The starting values are crossed: an empty list leaves lowest above highest and fails the
    // test below, as does a list with even one note outside 0 to 127.
    int lowest = 255, highest = 0;
    for (int i = 0; i < list->getNumItems(); ++i)
    {
        lowest = juce::jmin (lowest, list->getItemNote (i));
        highest = juce::jmax (highest, list->getItemNote (i));
    }

    // No note to take a range from: keep the one shown.
    if (lowest > highest || lowest < 0 || highest > 127)
    {
        if (whiteKeyCount <= 0)
            applyRange (defaultLowest, defaultHighest);
        return;
    }

    // Notes 61 to 70 become 60 to 71. Widening stays within the MIDI notes, as the lowest black
    // key is 1 and the highest 126.
    if (isBlackKey (lowest))
        --lowest;
    if (isBlackKey (highest))
        ++highest;
    applyRange (lowest, juce::jmin (highest, 127));
}

void KelPianoComponent::applyRange (int lowest, int highest)
{
    setAvailableRange (lowest, highest);
    whiteKeyCount = countWhiteKeys (lowest, highest);

    if (sized && whiteKeyCount > 0)
    {
        // An area 1000 wide with 22 white keys gives 45 a key and a keyboard 990 wide; with 8 keys
        // the limit of 80 gives 640.
        const int fittedWidth = juce::jmin (widestKey, area.getWidth() / whiteKeyCount);
        setKeyWidth ((float) fittedWidth);
        centreWithSize (fittedWidth * whiteKeyCount, area.getHeight());
        // centreWithSize leads to resized only when the bounds change, so a new range in the same
        // bounds needs this call.
        resized();
    }
}

void KelPianoComponent::resized()
{
    if (! sized && getWidth() > 0)
    {
        area = getBounds();
        // Set before centreWithSize, which can call resized again: the nested call must not take
        // the fitted bounds for the area.
        sized = true;
        if (whiteKeyCount > 0)
        {
            const int fittedWidth = juce::jmin (widestKey, area.getWidth() / whiteKeyCount);
            centreWithSize (whiteKeyCount * fittedWidth, area.getHeight());
            setKeyWidth ((float) fittedWidth);
        }
    }
    else if (sized && whiteKeyCount > 0)
    {
        centreWithSize (whiteKeyCount * juce::jmin (widestKey, area.getWidth() / whiteKeyCount), area.getHeight());
    }

    juce::MidiKeyboardComponent::resized();
}

juce::String KelPianoComponent::getWhiteNoteText (int midiNoteNumber)
{
    return midiNoteNumber % 12 == 0 ? NotationManager::getNoteName (midiNoteNumber) : juce::String();
}

void KelPianoComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A null source would otherwise equal an unbound list.
    if (source == nullptr)
        return;
    if (source == list)
        updateTab();
    else if (source == notation)
        repaint(); // the C keys take the new notation's names at once
}
