#pragma once

#include "KelSlider.h"
#include "NoteChanterComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KelBoolParameter;
class KelNoteEnumParameter;
class KelNoteParameter;
class KelParameterManager;
class KelChanterSource;

/** The on-screen chanter: one key per note of the MIDI chanter (or of the
    chanter instrument without one), in two zig-zag columns climbing from
    bottom left to top right like a chanter's holes. A key shows its note,
    the note the chanter mode turns it into, or the harmony note the second
    voice adds; pressing it plays it and opens a detune box beside it, for
    the scale modification or, in the second-voice view, the harmony offset.

    The keys and boxes are rebuilt on a refill of a list, a change of the
    MIDI chanter switch, a view change or a resize; the chosen key and the
    box's state survive rebuilds. Owned by its page. Message thread.
*/
class KelChanterKeyboard : public juce::Component, public juce::ChangeListener
{
public:
    KelChanterKeyboard (KelParameterManager* manager, const juce::String& inListName, const juce::String& outListName,
                        const juce::String& harmonyListName, const KelChanterSource* chanterSource);
    ~KelChanterKeyboard() override;

    /** Rebuilds the keys and both boxes. */
    void updateNoteButtons();

    /** Places both boxes beside key index; shows the one of the view when
        asked and a box applies. An index outside the keys hides them. */
    void showNoteIncDecBox (int index, bool show);

    void showSecondVoice (bool secondVoice);
    void displayChanterTona (bool chanterTonality);

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Where the keys go for a keyboard size and a key count. */
    struct Geometry
    {
        int rowStep = 0, keyBody = 0, top = 0, keyWidth = 0, pairPitch = 0;

        static Geometry compute (int width, int height, int keyCount);
        juce::Rectangle<int> keyBounds (int index) const;
        juce::Point<int> boxCentre (int index) const;
    };

    /** What a key shows. Plain keys take their item's text; others are
        built from note names. */
    struct KeyNotes
    {
        int played = 0; // u: the note of the played list
        int sent = 0; // v: the note of the key list
        int offset = 0; // o: the tonality offset
        int harmony = -1; // h: the harmony note of u, -1 for none
        bool secondVoiceView = false;
        bool chanterTonality = false;
        juce::String keyItemText, playedItemText;
    };
    static juce::String keyText (const KeyNotes& notes);

    /** The offset from instrument notes to the notes the chanter sends. */
    int getTonalityOffset() const;

    int getNumKeys() const noexcept { return keys.size(); }
    NoteChanterComponent* getKey (int index) const noexcept { return keys[index]; }
    int getChosenIndex() const noexcept { return chosenIndex; }
    bool areBoxesShown() const noexcept { return boxesShown; }
    const Geometry& getGeometry() const noexcept { return geometry; }
    KelSlider* getScaleBox() const noexcept { return scaleBox.get(); }
    KelSlider* getSecondVoiceBox() const noexcept { return secondVoiceBox.get(); }

    static constexpr int widestKey = 90;
    static constexpr juce::uint32 boxFill = 0xffff0000;

private:
    KelNoteEnumParameter* keyList() const noexcept;
    KelNoteEnumParameter* playedList() const noexcept;
    bool isChanterOn() const noexcept;
    std::unique_ptr<KelSlider> makeBox (const char* name, const char* parameterName);
    void listen (juce::ChangeBroadcaster* source);
    void forget (juce::ChangeBroadcaster* source);

    juce::OwnedArray<NoteChanterComponent> keys;
    KelNoteEnumParameter* inList = nullptr;
    KelNoteEnumParameter* outList = nullptr;
    KelNoteEnumParameter* harmonyList = nullptr;
    KelNoteEnumParameter* chanterNotes = nullptr;
    KelBoolParameter* chanterOn = nullptr;
    KelNoteParameter* bb3Equiv = nullptr;
    KelParameter* fundamental = nullptr;
    KelBoolParameter* alteration = nullptr;
    std::unique_ptr<KelSlider> scaleBox, secondVoiceBox;
    bool boxesShown = false;
    int chosenIndex = -1;
    KelParameterManager* manager = nullptr;
    const KelChanterSource* chanter = nullptr; // its reference note and harmony
    int inVersion = -1, outVersion = -1, harmonyVersion = -1, chanterNotesVersion = -1;
    bool secondVoiceView = false;
    bool chanterTonality = false;
    Geometry geometry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelChanterKeyboard)
};
