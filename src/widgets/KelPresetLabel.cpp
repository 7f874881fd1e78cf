/*
 * Colours a preset name by a flag parameter that says whether the preset was modified. The
 * constructor looks the flag up and listens to it, and its change messages lead through
 * updateColour() to the text colour that paint() draws with. The destructor stops listening.
 */
#include "KelPresetLabel.h"

#include "CompiledImage.h"
#include "app/KelBoolParameter.h"
#include "app/KelParameterManager.h"

#include <KelResources.h>

namespace
{
constexpr juce::uint32 modifiedColour = 0xdcffae27;
} // namespace

KelPresetLabel::KelPresetLabel (KelParameterManager* manager, const juce::String& labelName,
                                const juce::String& labelKey)
    : KelLabel (labelName, labelKey), screenImage (KEL_IMAGE (ECRAN))
{
    // Without a manager, or without the parameter, the pointer stays null and the label simply
    // remains cyan.
    if (manager != nullptr)
        presetModified = manager->findParameterAs<KelBoolParameter> ("PRESET_MODIFIED");
    if (presetModified != nullptr)
        presetModified->addChangeListener (this);
}

KelPresetLabel::~KelPresetLabel()
{
    if (presetModified != nullptr)
        presetModified->removeChangeListener (this);
}

void KelPresetLabel::updateColour()
{
    const auto* modified = dynamic_cast<KelBoolParameter*> (presetModified);
    forceColour (juce::Label::textColourId,
                 juce::Colour (modified != nullptr && modified->getValue() ? modifiedColour : lcdCyan));
}

void KelPresetLabel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == presetModified)
        updateColour();
    // The base class gets every message, the flag's own included.
    KelLabel::changeListenerCallback (source);
}

void KelPresetLabel::paint (juce::Graphics& g)
{
    // Change messages only report later changes, so the first paint has to fetch the colour for
    // the flag's present state.
    if (firstPaint)
    {
        updateColour();
        firstPaint = false;
    }
    if (getWidth() <= widestScreen)
        g.drawImage (screenImage, getLocalBounds().toFloat());
    getLookAndFeel().drawLabel (g, *this);
}
