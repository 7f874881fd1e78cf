/*
 * Builds a strip of keys from a note list, with a second list read in step for the names in
 * parentheses. The lists are looked up once, in the constructor, and listened to until the
 * destructor, so they must outlive the keyboard. A change message leads to a rebuild when the
 * list's version differs from the one noted at the last build.
 */
#include "KelKeyboard.h"

#include "app/KelNoteEnumParameter.h"
#include "app/KelParameterManager.h"

namespace
{
KelNoteEnumParameter* findNoteList (KelParameterManager* manager, const juce::String& name)
{
    if (manager == nullptr || name.isEmpty())
        return nullptr;
    return manager->findParameterAs<KelNoteEnumParameter> (name);
}
} // namespace

KelKeyboard::KelKeyboard (KelParameterManager* registry, const juce::String& listName,
                          const juce::String& secondListName)
    : list (findNoteList (registry, listName)), secondList (findNoteList (registry, secondListName)),
      manager (registry), hasSecondList (secondList != nullptr)
{
    if (list != nullptr)
        list->addChangeListener (this);
    if (secondList != nullptr)
        secondList->addChangeListener (this);
    updateNoteButtons();
}

KelKeyboard::~KelKeyboard()
{
    if (list != nullptr)
        list->removeChangeListener (this);
    if (secondList != nullptr)
        secondList->removeChangeListener (this);
    keys.clear();
}

// With 7 keys the step is 900 / 8 = 112. Key 3 is odd, so it goes to the lower row at x = 336, y =
// 50, with a width of 224 * 0.9 + 8, cut to 209. The last key ends at 672 + 209 = 881, inside the
// strip.
juce::Rectangle<int> KelKeyboard::keyBounds (int index, int count, bool withSecondList)
{
    const int d = stripWidth / (count + 1);
    const int y = index % 2 == 0 ? 0 : (withSecondList ? lowerRowYWithSecond : lowerRowY);
    // Each key spans 0.9 of a two-step pitch, plus a little overlap.
    return { index * d, y, (int) (2 * d * 0.9 + 8), withSecondList ? keyHeightWithSecond : keyHeight };
}

void KelKeyboard::updateNoteButtons()
{
    removeAllChildren();
    keys.clear();
    if (list == nullptr)
        return;

    const int n = list->getNumItems();
    for (int i = 0; i < n; ++i)
    {
        auto* key = keys.add (std::make_unique<NoteComponent> (list, manager, list->getItemId (i)));
        addAndMakeVisible (key);

        auto text = list->getItemValue (i);
        // Names are paired by position: item i of the second list belongs to item i of the first.
        if (hasSecondList)
            text << "\n(" << secondList->getItemValue (i) << ")";
        key->setButtonText (text);
        key->setBounds (keyBounds (i, n, hasSecondList));
    }

    // Noted after the keys are built, so later messages about the same items cause no rebuild.
    seenVersion = list->getListVersion();
    if (secondList != nullptr)
        seenSecondVersion = secondList->getListVersion();
}

void KelKeyboard::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if ((source == list && list->getListVersion() != seenVersion)
        || (secondList != nullptr && source == secondList && secondList->getListVersion() != seenSecondVersion))
        updateNoteButtons();
}
