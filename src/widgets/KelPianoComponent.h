#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

class KelNoteEnumParameter;
class KelParameter;
class KelParameterManager;

/** The clickable piano of the KEYBOARD page. Its range is the bound note
    list's compass widened to white keys at both ends, its keys as wide as
    the area its owner first gave it allows (at most 80), and it stays centred
    in its parent. Mouse presses go as note-on and note-off on channel 16 into
    the engine's keyboard state, which is never transposed. Only the C keys
    are named, in the chosen notation.

    An empty list keeps the range it had; before any, the octave C3 to C4.
    Owned by its page. Message thread (the keyboard state is thread-safe).
*/
class KelPianoComponent : public juce::MidiKeyboardComponent, public juce::ChangeListener
{
public:
    /** The third argument is not used. */
    KelPianoComponent (juce::MidiKeyboardState& state, juce::MidiKeyboardComponent::Orientation orientation, bool);
    ~KelPianoComponent() override;

    /** Binds to the note list of that exact name; "" unbinds. */
    void setParameterName (const juce::String& name, KelParameterManager* manager);

    /** Takes the range from the list when its version changed. */
    void updateTab();

    /** Starts or stops the timer on which the keys follow the keyboard
        state: its owner runs it only while the piano shows. Keys that
        changed meanwhile are redrawn at the next tick. */
    void setFollowingKeys (bool shouldFollow);
    bool isFollowingKeys() const noexcept;

    void resized() override;
    juce::String getWhiteNoteText (int midiNoteNumber) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    int getWhiteKeyCount() const noexcept { return whiteKeyCount; }
    bool isSized() const noexcept { return sized; }
    juce::Rectangle<int> getArea() const noexcept { return area; }
    const juce::String& getListName() const noexcept { return listName; }

    static constexpr int channel = 16;
    static constexpr int followHz = 20; // the rate the base class polls at
    static constexpr int widestKey = 80;
    static constexpr int defaultLowest = 60, defaultHighest = 72; // C3 to C4

    static bool isBlackKey (int note) noexcept;

    /** The white keys from lowest to highest inclusive. */
    static int countWhiteKeys (int lowest, int highest) noexcept;

private:
    void applyRange (int lowest, int highest);
    void unbind();

    KelNoteEnumParameter* list = nullptr;
    KelParameter* notation = nullptr;
    juce::String listName;
    bool sized = false;
    juce::Rectangle<int> area;
    int whiteKeyCount = -1;
    int seenVersion = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelPianoComponent)
};
