#pragma once

#include "widgets/KelLabel.h"
#include "widgets/KelTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A page not built yet: transparent, of the page's size, showing its tab's
    caption, so every tab leads somewhere. Message thread. */
class StandInPage : public juce::Component
{
public:
    StandInPage (const juce::String& captionKey, int width, int height);

    void resized() override;

    const KelLabel& getCaption() const noexcept { return caption; }

private:
    KelLabel caption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandInPage)
};

/** A full-window overlay not built yet: the wood and a Continue button at
    its place. Continue hides the overlay, then does what the frame's
    first-run order depends on. Message thread. */
class StandInOverlay : public juce::Component,
                       public juce::Button::Listener
{
public:
    StandInOverlay (const juce::String& buttonName, juce::Rectangle<int> continueBounds, int width, int height);
    ~StandInOverlay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    KelTextButton& getContinueButton() noexcept { return continueButton; }

protected:
    /** Runs after the overlay has hidden itself. */
    virtual void continued() {}

private:
    juce::Image wood;
    KelTextButton continueButton;
    const juce::Rectangle<int> continueBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandInOverlay)
};
