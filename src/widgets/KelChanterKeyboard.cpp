/*
 * Builds the on-screen keys from two note lists paired by index: the key list gives the note sent,
 * the played list the note it becomes. Both follow the chanter switch, and with it off they are
 * the same list. A rebuild computes the geometry, makes the keys, then the two detune boxes, and
 * finally restores the chosen key and its box. Parameter changes arrive in changeListenerCallback,
 * which compares list versions with those of the last rebuild, so a mere change of selection moves
 * the box and leaves the keys alone.
 */
#include "KelChanterKeyboard.h"

#include "app/KelBoolParameter.h"
#include "app/KelNoteEnumParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelParameterManager.h"
#include "app/NotationManager.h"
#include "engine/KelChanterSource.h"

namespace
{
constexpr int sideMargin = 10, bodyRoom = 130, columnRise = 105, pairGap = 30, keyTop = 17, keyExtra = 16;
constexpr int boxHeight = 40, belowKey = 43, aboveKey = 7;
constexpr double keyShare = 0.9; // of a key's slot

template <typename Kind> Kind* find (KelParameterManager* manager, const juce::String& name)
{
    // A missing registry or an empty name gives null, which the class treats as an absent
    // parameter.
    if (manager == nullptr || name.isEmpty())
        return nullptr;
    return manager->findParameterAs<Kind> (name);
}

juce::String name (int note)
{
    return NotationManager::getNoteName (note);
}
} // namespace

//==============================================================================
KelChanterKeyboard::Geometry KelChanterKeyboard::Geometry::compute (int width, int height, int n)
{
    Geometry g;
    // One pitch holds a pair of keys, and n = 0 still divides by 1. Width 470 with 8 keys gives
    // 450 / 9 = 50, so a pitch of 100, and the key width is capped at 90.
    g.pairPitch = ((width - 2 * sideMargin) / (n + 1)) * 2;
    g.keyWidth = juce::jmin (g.pairPitch, widestKey);
    // Above a height of 207 the body stays 38 and the spare height goes to top. From 130 to 207
    // the body shrinks instead and top stays at 25 or 26.
    g.keyBody = height - bodyRoom > 77 ? 38 : (height - bodyRoom) / 2;
    g.top = height - 2 * g.keyBody - columnRise;
    // This is -top shared among the keys, so each step goes upwards: height 300 gives top 119, and
    // 8 keys give -119 / 8 = -14, truncated.
    g.rowStep = n > 0 ? (2 * g.keyBody + columnRise - height) / n : 0;
    return g;
}

juce::Rectangle<int> KelChanterKeyboard::Geometry::keyBounds (int f) const
{
    const int w = (int) (keyWidth * keyShare), h = keyBody + keyExtra;
    // With width 470, height 300 and 8 keys, key 0 starts at (10, 204), key 1 at (32, 136) and key
    // 2 at (110, 176). An odd key uses its even partner's row and column, shifted right by a
    // quarter of the key width.
    if (f % 2 == 0)
        return { pairPitch * f / 2 + sideMargin, top + pairGap + keyBody + rowStep * f + keyTop, w, h };
    return { pairPitch * (f - 1) / 2 + keyWidth / 4 + sideMargin, top + rowStep * (f - 1) + keyTop, w, h };
}

juce::Point<int> KelChanterKeyboard::Geometry::boxCentre (int i) const
{
    const int x = (int) (keyBounds (i).getX() + keyWidth * keyShare * 0.5);
    // Below an even key, above an odd one, each overlapping the key by 10.
    if (i % 2 == 0)
        return { x, top + pairGap + keyBody + rowStep * i + keyBody + belowKey };
    return { x, top + rowStep * (i - 1) + aboveKey };
}

juce::String KelChanterKeyboard::keyText (const KeyNotes& k)
{
    const int o = k.chanterTonality ? k.offset : 0;
    if (k.secondVoiceView)
    {
        // -1 is tested before the offset is added, or a missing harmony would be named as a note.
        const auto harmony = k.harmony == -1 ? juce::String ("-") : name (k.harmony + o);
        return name (k.played + o) + "\n(" + harmony + ")";
    }

    // Compares both in instrument notes. With offset 2, sent 70 and played 68 are the same note,
    // so the item's own text serves. With played 67 the key names 70 and 69 in the chanter's
    // tonality, 68 and 67 otherwise.
    if (k.sent - k.offset == k.played)
        return k.chanterTonality ? k.keyItemText : k.playedItemText;

    // Before the alteration, then after it.
    if (k.chanterTonality)
        return name (k.sent) + "\n>" + name (k.played + k.offset);
    return name (k.sent - k.offset) + "\n>" + name (k.played);
}

//==============================================================================
KelChanterKeyboard::KelChanterKeyboard (KelParameterManager* registry, const juce::String& inListName,
                                        const juce::String& outListName, const juce::String& harmonyListName,
                                        const KelChanterSource* chanterSource)
    : manager (registry), chanter (chanterSource)
{
    inList = find<KelNoteEnumParameter> (manager, inListName);
    outList = find<KelNoteEnumParameter> (manager, outListName);
    harmonyList = find<KelNoteEnumParameter> (manager, harmonyListName);
    chanterNotes = find<KelNoteEnumParameter> (manager, "CHANTER_NOTE");
    chanterOn = find<KelBoolParameter> (manager, "MIDI_CHANTER_ON");
    bb3Equiv = find<KelNoteParameter> (manager, "MIDI_BB3_EQUIV");
    fundamental = manager != nullptr ? manager->findParameter ("FONDAMENTAL") : nullptr;
    alteration = find<KelBoolParameter> (manager, "MIDI_CHANTER_ALTERATION");

    // These lists and the chanter switch set off updates. The alteration switch and bb3Equiv are
    // not listened to: they are read afresh when a box is placed or the keys are rebuilt.
    for (auto* parameter : { inList, outList, harmonyList, chanterNotes })
        listen (parameter);
    listen (chanterOn);

    updateNoteButtons();
}

KelChanterKeyboard::~KelChanterKeyboard()
{
    // The parameters are not owned and must still exist here, so that none keeps a pointer to a
    // keyboard that is gone.
    for (auto* source : { inList, outList, harmonyList, chanterNotes })
        forget (source);
    forget (chanterOn);
    keys.clear();
}

void KelChanterKeyboard::listen (juce::ChangeBroadcaster* source)
{
    if (source != nullptr)
        source->addChangeListener (this);
}

void KelChanterKeyboard::forget (juce::ChangeBroadcaster* source)
{
    if (source != nullptr)
        source->removeChangeListener (this);
}

bool KelChanterKeyboard::isChanterOn() const noexcept
{
    return chanterOn != nullptr && chanterOn->getValue();
}

KelNoteEnumParameter* KelChanterKeyboard::keyList() const noexcept
{
    return isChanterOn() ? inList : chanterNotes;
}

KelNoteEnumParameter* KelChanterKeyboard::playedList() const noexcept
{
    return isChanterOn() ? outList : chanterNotes;
}

int KelChanterKeyboard::getTonalityOffset() const
{
    // With the chanter off the offset is 0 and both lists are one, so outside the second-voice
    // view every key shows its plain text.
    if (! isChanterOn() || bb3Equiv == nullptr || chanter == nullptr)
        return 0;
    return bb3Equiv->getValue() - chanter->getBb3Correspondance();
}

std::unique_ptr<KelSlider> KelChanterKeyboard::makeBox (const char* boxName, const char* parameterName)
{
    auto box = std::make_unique<KelSlider> (boxName);
    box->setParameterName (parameterName, manager);
    box->setSliderStyle (juce::Slider::IncDecButtons);
    box->setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
    box->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (boxFill));
    // Takes its width from geometry, which must therefore be computed before a box is made.
    box->setSize ((int) (geometry.keyWidth * keyShare), boxHeight);
    addChildComponent (box.get());
    box->setVisible (false);
    return box;
}

void KelChanterKeyboard::updateNoteButtons()
{
    // Detaches the old boxes as well as the keys; the boxes themselves live until they are
    // replaced below.
    removeAllChildren();
    keys.clear();

    auto* keysFrom = keyList();
    auto* played = playedList();
    // The two lists may differ in length for a moment while one is refilled.
    const int n =
        keysFrom != nullptr && played != nullptr ? juce::jmin (keysFrom->getNumItems(), played->getNumItems()) : 0;
    geometry = Geometry::compute (getWidth(), getHeight(), n);

    KeyNotes notes;
    notes.offset = getTonalityOffset();
    notes.secondVoiceView = secondVoiceView;
    notes.chanterTonality = chanterTonality;
    for (int f = 0; f < n; ++f)
    {
        auto* key =
            keys.add (std::make_unique<NoteChanterComponent> (this, f, played, manager, keysFrom->getItemId (f)));
        addAndMakeVisible (key);

        notes.played = played->getItemNote (f);
        notes.sent = keysFrom->getItemNote (f);
        notes.harmony = secondVoiceView && chanter != nullptr ? chanter->processSecondVoiceNote (notes.played) : -1;
        notes.keyItemText = keysFrom->getItemValue (f);
        notes.playedItemText = played->getItemValue (f);
        key->setButtonText (keyText (notes));
        key->setBounds (geometry.keyBounds (f));
    }

    // Recorded so that changeListenerCallback can tell a new refill from one already shown.
    if (inList != nullptr)
        inVersion = inList->getListVersion();
    if (outList != nullptr)
        outVersion = outList->getListVersion();
    if (harmonyList != nullptr)
        harmonyVersion = harmonyList->getListVersion();
    if (chanterNotes != nullptr)
        chanterNotesVersion = chanterNotes->getListVersion();

    scaleBox = makeBox ("scaleNoteSlider", "MIDI_CHANTER_DETUNE");
    secondVoiceBox = makeBox ("secondVoiceNoteSlider", "CHANTER_SECOND_DETUNE");
    // The new boxes are hidden and unplaced; the stored index and state bring them back beside the
    // chosen key.
    showNoteIncDecBox (chosenIndex, boxesShown);
}

void KelChanterKeyboard::showNoteIncDecBox (int index, bool show)
{
    // Stored even when no key has this index, so the choice can return after a rebuild with more
    // keys.
    chosenIndex = index;
    boxesShown = show;
    if (scaleBox == nullptr || secondVoiceBox == nullptr)
        return;

    const bool onKey = juce::isPositiveAndBelow (index, keys.size());
    const bool applies = alteration != nullptr && alteration->getValue();
    // The second-voice box does not depend on the alteration switch; the scale box shows only
    // while it is on.
    const bool visible = show && onKey && (applies || secondVoiceView);
    if (onKey)
    {
        const auto centre = geometry.boxCentre (index);
        scaleBox->setCentrePosition (centre);
        secondVoiceBox->setCentrePosition (centre);
    }
    secondVoiceBox->setVisible (visible && secondVoiceView);
    scaleBox->setVisible (visible && ! secondVoiceView);
    // The boxes overlap their keys, so they go on top; false leaves the keyboard focus alone.
    scaleBox->toFront (false);
    secondVoiceBox->toFront (false);
}

void KelChanterKeyboard::showSecondVoice (bool secondVoice)
{
    secondVoiceView = secondVoice;
    updateNoteButtons();
}

void KelChanterKeyboard::displayChanterTona (bool tonality)
{
    chanterTonality = tonality;
    updateNoteButtons();
}

void KelChanterKeyboard::resized()
{
    juce::Component::resized();
    updateNoteButtons();
}

void KelChanterKeyboard::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // An absent list is null too, so a null source would match it below and be dereferenced.
    if (source == nullptr)
        return;

    if (source == inList)
    {
        if (inList->getListVersion() != inVersion)
            updateNoteButtons();
    }
    else if (source == outList)
    {
        // Rebuilds first, so that the box is then placed against the current keys.
        if (outList->getListVersion() != outVersion)
            updateNoteButtons();

        int selected = -1;
        for (int i = 0; i < outList->getNumItems(); ++i)
            if (outList->getItemId (i) == outList->getSelectedId())
                selected = i;
        // With nothing selected the box is hidden and the choice falls back to key 0. If items
        // share the selected id, the last one counts.
        if (selected >= 0)
            showNoteIncDecBox (selected, true);
        else
            showNoteIncDecBox (0, false);
    }
    else if (source == harmonyList)
    {
        if (harmonyList->getListVersion() != harmonyVersion)
            updateNoteButtons();
    }
    else if (source == chanterOn)
    {
        // The switch changes which lists supply the keys without changing their versions, so this
        // rebuild is unconditional.
        updateNoteButtons();
    }
    else if (source == chanterNotes)
    {
        // Another chanter instrument: without a MIDI chanter its notes are the keys.
        if (! isChanterOn() && chanterNotes->getListVersion() != chanterNotesVersion)
            updateNoteButtons();
    }
}
