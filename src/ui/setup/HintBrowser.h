#pragma once

#include "HintView.h"
#include "WebViewCloser.h"

#include <juce_gui_extra/juce_gui_extra.h>

/** The what's-new page in a web browser. JUCE runs the browser in a child
    process of the program, started when this view is made, so the overlay
    makes it only while the page is due and on screen, and drops it at
    Continue. Message thread only.

    The browser's window is white until its page has loaded, which can take
    seconds while the child process starts: it is kept out of the overlay
    until then, so the overlay's own background shows through this view.
*/
class HintBrowser : public HintView
{
public:
    explicit HintBrowser (const juce::String& pageAddress);
    ~HintBrowser() override;

    void resized() override;

    /** True once the page has loaded and the browser shows it. */
    bool isBrowserShown() const noexcept;

protected:
    void load (const juce::String& address) override;

private:
    void showOnceLoaded (const juce::String& address);

#if JUCE_WEB_BROWSER
    struct Browser : public juce::WebBrowserComponent
    {
        explicit Browser (HintBrowser& owner);
        bool pageAboutToLoad (const juce::String& address) override;
        void pageFinishedLoading (const juce::String& address) override;
        void newWindowAttemptingToLoad (const juce::String& address) override;

        HintBrowser* owner; // none once the view is closing
    };
    std::unique_ptr<Browser> browser;
    WebViewCloser::ControlPipe controlPipe;
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HintBrowser)
};
