#pragma once

#include "HintView.h"
#include "widgets/KelLabel.h"
#include "widgets/KelTextButton.h"

#include "widgets/CompiledPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KelDoubleParameter;
class KelParameterManager;

/** The what's-new overlay: the data folder's page of what this version
    brings, in the interface language, until the piper presses Continue.
    It is due while HINT_NUMBER is below 5; Continue sets it to 5.

    The page's view (a web browser, costly to start) exists only while the
    overlay shows with its page due: it is made on the message loop's turn
    after the overlay's first paint, so the overlay is already on screen, and
    dropped at Continue. Owned by the frame; message thread only.
*/
class HintPanel : public juce::Component,
                  public juce::ChangeListener,
                  public juce::Button::Listener,
                  private juce::AsyncUpdater
{
public:
    static constexpr int width = 1018, height = 650;

    explicit HintPanel (KelParameterManager* manager);
    ~HintPanel() override;

    /** True while HINT_NUMBER is below 5. */
    bool getNeedToDisplayHint() const;

    /** Points the view at the page of the current language. */
    void updateHintContent();
    int getHintContentUpdates() const noexcept { return hintContentUpdates; }

    /** The page's file: the data folder's "local" folder and the
        dictionary's "_hints" name. */
    static juce::File getPageFile();
    /** The address the view is given: that file as a file URL. */
    static juce::String getPageAddress();

    /** The view, while the overlay shows it. */
    HintView* getView() const noexcept { return view.get(); }
    /** True while a view, shown or retired, still exists. */
    bool hasAnyView() const noexcept { return view != nullptr || retiredView != nullptr; }
    juce::Button& getContinueButton() noexcept { return continueButton; }
    const KelLabel& getTitle() const noexcept { return title; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    static constexpr int viewX = 64, viewY = 112, viewWidth = 880, viewHeight = 432;

private:
    void handleAsyncUpdate() override;
    bool wantsView() const;
    void retireView();

    KelDoubleParameter* hintNumber = nullptr;
    juce::ChangeBroadcaster* language = nullptr;
    CompiledPicture background;
    KelLabel title { "new KelLabel", "_whats_new" };
    KelTextButton continueButton { "continueButton", "_continue" };
    std::unique_ptr<HintView> view;
    std::unique_ptr<HintView> retiredView; // until the messages it already sent are handled
    int hintContentUpdates = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HintPanel)
};
