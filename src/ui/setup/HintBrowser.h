#pragma once

#include "HintView.h"

#include <juce_gui_extra/juce_gui_extra.h>

/** The what's-new page in a web browser. JUCE runs the browser in a child
    process of the program, started when this view is made, so the overlay
    makes it only while the page is due and on screen, and drops it at
    Continue. Message thread only.
*/
class HintBrowser : public HintView
{
public:
    explicit HintBrowser (const juce::String& pageAddress);
    ~HintBrowser() override;

    void resized() override;

protected:
    void load (const juce::String& address) override;

private:
#if JUCE_WEB_BROWSER
    struct Browser : public juce::WebBrowserComponent
    {
        explicit Browser (HintBrowser& owner);
        bool pageAboutToLoad (const juce::String& address) override;
        void pageFinishedLoading (const juce::String& address) override;
        void newWindowAttemptingToLoad (const juce::String& address) override;

        HintBrowser& owner;
    };
    std::unique_ptr<Browser> browser;
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HintBrowser)
};
