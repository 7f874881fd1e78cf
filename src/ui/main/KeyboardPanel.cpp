/*
 * Shows one piano over a fixed area of the page and ties it to the engine's keyboard state, which
 * makes an engine a precondition. Showing or hiding the page switches the piano's key following.
 */
#include "KeyboardPanel.h"

#include "engine/KelSource.h"
#include "widgets/KelPianoComponent.h"

namespace
{
const juce::Rectangle<int> pianoArea { 0, 16, 1024, 478 };
} // namespace

KeyboardPanel::KeyboardPanel (KelParameterManager* manager, KelSource* engine)
{
    jassert (engine != nullptr);
    piano = std::make_unique<KelPianoComponent> (engine->getKeyboardState(),
                                                 juce::MidiKeyboardComponent::horizontalKeyboard, false);
    addAndMakeVisible (*piano);
    piano->setName ("upperKeyboard");
    piano->setParameterName ("CHANTER_NOTE", manager);
    piano->setVisible (true);
    setSize (width, height);
    // Its first layout remembered the area; this one centres it in the page.
    piano->resized();
    // Called by hand because a new component starts hidden without any visibility change, so
    // following begins switched off.
    visibilityChanged();
}

void KeyboardPanel::visibilityChanged()
{
    piano->setFollowingKeys (isVisible());
}

KeyboardPanel::~KeyboardPanel() = default;

void KeyboardPanel::resized()
{
    piano->setBounds (pianoArea);
}
