#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KelNoteEnumParameter;
class KelNoteParameter;
class KelParameterManager;

/** One key of the note keyboard: shows a note of a note list, lights while
    that note is the list's selected item, and on a press selects it (the
    list's owner told) and asks the engine to play it once through NEXT_NOTE,
    or to release the chanter when it is the note sounding now.

    The fundamental's name is orange, a marked note's teal and italic; both
    are fixed when the key is made. Owned by its keyboard. Message thread.
*/
class NoteComponent : public juce::TextButton, public juce::ChangeListener
{
public:
    NoteComponent (KelNoteEnumParameter* list, KelParameterManager* manager, int itemId);
    ~NoteComponent() override;

    void clicked() override;
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    void colourChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    int getItemId() const noexcept { return itemId; }
    bool isFundamentalNote() const noexcept { return isFundamental; }
    bool isMarkedNote() const noexcept { return isMarked; }
    int getTextStyle() const noexcept { return textStyle; }

    /** The note of the key's item; 0 when the list no longer has it. */
    int getNote() const;

    /** The colour of the key's text now. */
    juce::Colour getTextColour() const noexcept;

    /** The font of the key's text at a key height. */
    juce::Font getKeyFont (int height) const;

    static constexpr juce::uint32 keyColour = 0xfff5f5f5; // whitesmoke
    static constexpr juce::uint32 keyOnColour = 0xff008000; // green
    static constexpr juce::uint32 fundamentalText = 0xffff8d10;
    static constexpr juce::uint32 markedText = 0xff7ec1c1;
    static constexpr juce::uint32 plainText = 0xffcdc8c3;

    /** The note of an id in a note list, or 0 when it has no such id. */
    static int noteOfId (const KelNoteEnumParameter& list, int id);

protected:
    /** For keys whose mark shows only under a condition, and whose one-line
        text is capped at another height. */
    NoteComponent (KelNoteEnumParameter* list, KelParameterManager* manager, int itemId, bool showMark,
                   float largestFontHeight);

    /** Selects the key's item, the list's owner told; answers whether the
        key's note is the one sounding now. */
    bool selectAndCheckSounding();

    /** Writes a request to NEXT_NOTE, its owner (the engine) told. */
    void requestNote (int note);

private:
    int textStyle = juce::Font::plain;
    KelNoteEnumParameter* list = nullptr;
    KelNoteParameter* nextNote = nullptr;
    KelParameterManager* manager = nullptr;
    int itemId = -1;
    bool isFundamental = false;
    bool isMarked = false;
    const float largestFontHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteComponent)
};
