#include "HintPanel.h"

#include "app/DataFolder.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "app/Translation.h"
#include "ui/main/KMMainFrame.h"
#include "widgets/CompiledImage.h"
#include "widgets/KelColours.h"

namespace
{
constexpr double seenHint = 5.0;
} // namespace

HintPanel::HintPanel (KelParameterManager*)
    : hintNumber (dynamic_cast<KelDoubleParameter*> (KelParameterManager::getCommonParameter ("HINT_NUMBER"))),
      language (KelParameterManager::getCommonParameter ("LANGUAGE")),
      background (KelResources::FOND_BOIS_2048X1224PX_png, KelResources::FOND_BOIS_2048X1224PX_pngSize,
                  KMMainFrame::designWidth, KMMainFrame::designHeight)
{
    if (language != nullptr)
        language->addChangeListener (this);

    title.setFont (juce::Font (55.1f));
    title.setFontNumber (1);
    title.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (title);
    continueButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (KelColours::orange));
    continueButton.addListener (this);
    addAndMakeVisible (continueButton);

    setSize (width, height);
    updateHintContent();
}

HintPanel::~HintPanel()
{
    if (language != nullptr)
        language->removeChangeListener (this);
    cancelPendingUpdate();
    continueButton.removeListener (this);
    view.reset();
    retiredView.reset();
}

bool HintPanel::getNeedToDisplayHint() const
{
    return hintNumber != nullptr && hintNumber->getValue() < seenHint;
}

juce::File HintPanel::getPageFile()
{
    // The dictionary's name is data: only a plain file name is taken from it.
    const auto name = Translation::translate ("_hints").fromLastOccurrenceOf ("/", false, false);
    if (name.isEmpty() || name == "." || name == "..")
        return {};
    return DataFolder::getLocal().getChildFile (name);
}

juce::String HintPanel::getPageAddress()
{
    const auto file = getPageFile();
    return file == juce::File() ? juce::String ("about:blank") : juce::URL (file).toString (false);
}

void HintPanel::updateHintContent()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++hintContentUpdates;
    if (view != nullptr)
        view->showPage (getPageAddress());
}

bool HintPanel::wantsView() const
{
    return view == nullptr && isShowing() && getNeedToDisplayHint();
}

void HintPanel::paint (juce::Graphics& g)
{
    g.drawImageAt (background.get(), 0, 0);
    // The browser starts once the overlay is on screen, never before.
    if (wantsView())
        triggerAsyncUpdate();
}

void HintPanel::handleAsyncUpdate()
{
    if (! wantsView())
        return;
    const auto address = getPageAddress();
    view = HintView::create (address);
    view->setName ("hintBrowser");
    view->setBounds (viewX, viewY, viewWidth, viewHeight);
    addAndMakeVisible (*view);
    view->showPage (address);
}

void HintPanel::resized()
{
    title.setBounds (40, 16, 1008, 80);
    if (view != nullptr)
        view->setBounds (viewX, viewY, viewWidth, viewHeight);
    continueButton.setBounds (840, 560, 136, 48);
}

void HintPanel::buttonClicked (juce::Button* button)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (button != &continueButton)
        return;
    setVisible (false);
    cancelPendingUpdate();
    retireView();
    if (hintNumber != nullptr)
        hintNumber->setValue (seenHint, false);
}

void HintPanel::retireView()
{
    if (view == nullptr)
        return;
    // JUCE's browser blocks its reader thread until the message thread has
    // handled what the page last sent, and its destructor waits for that
    // thread: destroying it with such a message still queued would wait
    // forever. So it goes after the messages already queued.
    view->setVisible (false);
    retiredView = std::move (view);
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<HintPanel> (this)] {
        if (safe != nullptr)
            safe->retiredView.reset(); // ends the browser's processes
    });
}

void HintPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (getNeedToDisplayHint())
        updateHintContent();
}
