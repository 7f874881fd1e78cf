#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The what's-new page's view inside its overlay. The program's view is a
    web browser (see HintBrowser); tests put a recording one in its place.

    The page may only replace itself (or go blank): every other address, the
    manual's included, goes to the desktop's opener and the page stays, so a
    piper is never stranded on a foreign page. Message thread only.
*/
class HintView : public juce::Component
{
public:
    explicit HintView (const juce::String& pageAddress);

    /** Shows the page at that address (a file URL), which becomes the page
        this view may show in place. */
    void showPage (const juce::String& address);

    /** The last address the view reported as loaded; "" until then. */
    const juce::String& getFinishedAddress() const noexcept { return finishedAddress; }

    /** The page this view may show in place. */
    const juce::String& getPageAddress() const noexcept { return pageAddress; }

    /** Decides where an address the page asks for goes: true to load it in
        place ("about:blank", or the page itself with or without a
        fragment); otherwise the opener gets it and the answer is false. */
    bool navigationRequested (const juce::String& address);

    /** The page asked for a new window: the opener gets the address. */
    void newWindowRequested (const juce::String& address);

    /** Whether an address is the page itself (or "about:blank"). */
    static bool loadsInPlace (const juce::String& address, const juce::String& pageAddress);

    /** Makes the view the program shows: a web browser. */
    using Factory = std::function<std::unique_ptr<HintView> (const juce::String& pageAddress)>;
    static std::unique_ptr<HintView> create (const juce::String& pageAddress);

    /** Tests put their own view in place of the browser; an empty factory
        restores it. */
    static void setFactory (Factory factory);

protected:
    virtual void load (const juce::String& address) = 0;
    void finishedLoading (const juce::String& address) { finishedAddress = address; }

private:
    juce::String pageAddress, finishedAddress;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HintView)
};
