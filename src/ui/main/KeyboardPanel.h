#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KelParameterManager;
class KelPianoComponent;
class KelSource;

/** KEYBOARD: a piano spanning exactly the chanter instrument's notes, its
    keys played into the engine's keyboard state on channel 16. The piano
    follows CHANTER_NOTE by itself, re-ranging and recentring while the page
    shows; its keys follow the keyboard state only while the page shows. Paints nothing: the frame's background shows through. Message
    thread. */
class KeyboardPanel : public juce::Component
{
public:
    static constexpr int width = 1024, height = 494;

    KeyboardPanel (KelParameterManager* manager, KelSource* engine);
    ~KeyboardPanel() override;

    void resized() override;
    void visibilityChanged() override;

    KelPianoComponent& getPiano() const noexcept { return *piano; }

private:
    std::unique_ptr<KelPianoComponent> piano;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardPanel)
};
