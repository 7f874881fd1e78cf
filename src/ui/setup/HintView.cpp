/*
 * Keeps a view on one page: showPage records the address and loads it, and later navigations are
 * compared with that record, mismatches going to the desktop's opener. create asks the installed
 * factory first and falls back to the browser when there is none.
 */
#include "HintView.h"

#include "HintBrowser.h"
#include "app/DocumentOpener.h"

namespace
{
HintView::Factory& factory()
{
    static HintView::Factory f;
    return f;
}

juce::String withoutFragment (const juce::String& address)
{
    return address.upToFirstOccurrenceOf ("#", false, false);
}
} // namespace

HintView::HintView (const juce::String& address) : pageAddress (address) {}

void HintView::showPage (const juce::String& address)
{
    // Recorded before load, because the navigation check that loading can trigger compares against
    // it.
    pageAddress = address;
    load (address);
}

bool HintView::loadsInPlace (const juce::String& address, const juce::String& page)
{
    if (address == "about:blank")
        return true;
    if (page.isEmpty())
        return false;
    // The browser may report the path escaped or not.
    const auto wanted = withoutFragment (address);
    return wanted == page || juce::URL::removeEscapeChars (wanted) == juce::URL::removeEscapeChars (page);
}

bool HintView::navigationRequested (const juce::String& address)
{
    if (loadsInPlace (address, pageAddress))
        return true;
    DocumentOpener::open (address);
    return false;
}

void HintView::newWindowRequested (const juce::String& address)
{
    if (address.isNotEmpty())
        DocumentOpener::open (address);
}

std::unique_ptr<HintView> HintView::create (const juce::String& address)
{
    if (factory())
        return factory() (address);
    return std::make_unique<HintBrowser> (address);
}

void HintView::setFactory (Factory f)
{
    factory() = std::move (f);
}
