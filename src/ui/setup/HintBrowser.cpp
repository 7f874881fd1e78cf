#include "HintBrowser.h"

#if JUCE_WEB_BROWSER
#include <dlfcn.h>

namespace
{
// The framework loads WebKit and GTK for the view and unloads them at
// shutdown, while threads their libraries started can still be running in
// them: the program then crashed on its way out. Pinned, they stay mapped
// until the process ends. The handles are kept on purpose.
void pinWebViewLibraries()
{
    static const bool pinned = [] {
        for (const char* name : { "libwebkit2gtk-4.0.so", "libgtk-3.so" })
            dlopen (name, RTLD_LAZY | RTLD_NODELETE);
        return true;
    }();
    juce::ignoreUnused (pinned);
}
} // namespace
#endif

HintBrowser::HintBrowser (const juce::String& address) : HintView (address)
{
#if JUCE_WEB_BROWSER
    pinWebViewLibraries();
    const WebViewCloser::PipeWatch pipes;
    // Kept out of the window until its page has loaded (see pageFinishedLoading).
    browser = std::make_unique<Browser> (*this);
    controlPipe = pipes.findControlPipe();
#endif
}

HintBrowser::~HintBrowser()
{
#if JUCE_WEB_BROWSER
    // What the page sent last may still reach the browser while it closes.
    browser->owner = nullptr;
    removeChildComponent (browser.get());
    WebViewCloser::close (std::move (browser), controlPipe);
#endif
}

void HintBrowser::resized()
{
#if JUCE_WEB_BROWSER
    browser->setBounds (getLocalBounds());
#endif
}

bool HintBrowser::isBrowserShown() const noexcept
{
#if JUCE_WEB_BROWSER
    return browser != nullptr && browser->getParentComponent() == this;
#else
    return false;
#endif
}

void HintBrowser::showOnceLoaded (const juce::String& address)
{
#if JUCE_WEB_BROWSER
    // The view starts on "about:blank" before it is given the page: that
    // blank page must not show either.
    if (isBrowserShown() || (address == "about:blank" && getPageAddress() != address)
        || ! loadsInPlace (address, getPageAddress()))
        return;
    browser->setBounds (getLocalBounds());
    addAndMakeVisible (*browser);
#else
    juce::ignoreUnused (address);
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
HintBrowser::Browser::Browser (HintBrowser& o) : juce::WebBrowserComponent (Options {}), owner (&o) {}

bool HintBrowser::Browser::pageAboutToLoad (const juce::String& address)
{
    return owner != nullptr && owner->navigationRequested (address);
}

void HintBrowser::Browser::pageFinishedLoading (const juce::String& address)
{
    if (owner == nullptr)
        return;
    owner->finishedLoading (address);
    owner->showOnceLoaded (address);
}

void HintBrowser::Browser::newWindowAttemptingToLoad (const juce::String& address)
{
    if (owner != nullptr)
        owner->newWindowRequested (address);
}
#endif
