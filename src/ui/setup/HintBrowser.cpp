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
