#include "HintBrowser.h"

HintBrowser::HintBrowser (const juce::String& address) : HintView (address)
{
#if JUCE_WEB_BROWSER
    browser = std::make_unique<Browser> (*this);
    addAndMakeVisible (*browser);
#endif
}

HintBrowser::~HintBrowser() = default;

void HintBrowser::resized()
{
#if JUCE_WEB_BROWSER
    browser->setBounds (getLocalBounds());
#endif
}

void HintBrowser::load (const juce::String& address)
{
#if JUCE_WEB_BROWSER
    browser->goToURL (address);
#else
    juce::ignoreUnused (address);
#endif
}

#if JUCE_WEB_BROWSER
// JUCE ignores the unload-when-hidden choice on Linux; the overlay drops the
// whole view at Continue instead.
HintBrowser::Browser::Browser (HintBrowser& o) : juce::WebBrowserComponent (Options {}), owner (o)
{
}

bool HintBrowser::Browser::pageAboutToLoad (const juce::String& address)
{
    return owner.navigationRequested (address);
}

void HintBrowser::Browser::pageFinishedLoading (const juce::String& address)
{
    owner.finishedLoading (address);
}

void HintBrowser::Browser::newWindowAttemptingToLoad (const juce::String& address)
{
    owner.newWindowRequested (address);
}
#endif
