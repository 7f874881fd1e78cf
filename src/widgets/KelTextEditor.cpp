/*
 * Mirrors a bound parameter's text in an editor: binding and every later change message both run
 * refresh(), which reads visibility and value afresh.
 */
#include "KelTextEditor.h"

#include "app/KelParameter.h"

KelTextEditor::KelTextEditor (const juce::String& name) : juce::TextEditor (name)
{
    setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 17.0f, juce::Font::plain));
}

void KelTextEditor::setVisible (bool shouldBeVisible)
{
    visibility.setWish (*this, shouldBeVisible);
}

void KelTextEditor::setParameterName (const juce::String& name, KelParameterManager* manager)
{
    if (binding.bind (name, manager))
        refresh();
}

void KelTextEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

void KelTextEditor::refresh()
{
    auto* parameter = binding.get();
    if (parameter == nullptr)
        return;

    visibility.followUseless (*this, *parameter);
    clear();
    // The false keeps the editor's listeners from being told, since nobody typed this text.
    setText (parameter->getValueAsString(), false);
}
