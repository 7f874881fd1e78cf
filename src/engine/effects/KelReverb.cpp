/*
 * Runs a reverb model behind a crossfaded switch and keeps its settings in step with the
 * parameters. Lists and presets change only the parameters; the next block that is processed
 * compares them with the values last given to the model and passes on the differences. Chanter and
 * drone share this code and differ in their parameter names, preset tag and rows of the room
 * table.
 */
#include "KelReverb.h"

#include "FiniteGuard.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringEnumParameter.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The chanter's rooms, then the drone's, each in the order of their list.
const KelReverb::Room KelReverb::rooms[] = {
    { true, 1, "_concert", 0.27, 0.91, 0.17 },        { true, 2, "_in_the_forest", 0.32, 1.05, 0.17 },
    { true, 3, "_in_the_glen", 0.43, 1.3, 0.72 },     { true, 5, "_in_space", 0.53, 1.6, 0.87 },
    { false, 1, "_rvb_soft", 0.2, 0.81, 0.33 },       { false, 2, "_rvb_tunnel", 0.5, 0.7, 0.42 },
    { false, 3, "_rvb_bumblebee", 0.37, 2.04, 0.81 },
};

KelReverb::KelReverb (KelParameterManager& r, bool isChanter) : KelGenericEffect (r), chanter (isChanter)
{
    const auto name = [this] (const char* suffix) { return juce::String (chanter ? "REV_CHT_" : "REV_DRO_") + suffix; };
    // The temporary string lives until the call returns, so the raw pointer is valid only during
    // the lookup.
    on = own<KelBoolParameter> (name ("ON").toRawUTF8());
    quantity = own<KelDoubleParameter> (name ("QTY").toRawUTF8());
    size = own<KelDoubleParameter> (name ("SIZE").toRawUTF8());
    width = own<KelDoubleParameter> (name ("WIDTH").toRawUTF8());
    list = own<KelStringEnumParameter> (name ("LIST").toRawUTF8());

    list->clear();
    // Both reverbs' rooms sit in one table, so the other's are skipped. No room uses id 4, which
    // belongs to "_custom".
    for (const auto& room : rooms)
        if (room.chanter == chanter)
            list->addItem (room.id, room.key);
    list->addItem (customItem, "_custom");
    list->finalizeList();
    list->setSelectedId (customItem, true);

    using Stage = EffectField::Stage;
    // The amount is read by loadConfig itself: its meaning changed with version 3.
    fields = {
        { "ACTIVE", *on, Stage::first, false },
        { "ROOMSIZE", *size, Stage::custom, true },
        { "DRY", *quantity, Stage::byOwner },
        { "WIDTH", *width, Stage::custom, true },
        { "TYPE", *list, Stage::list, customItem, true },
    };

    // The model and these copies start out equal; applySettings relies on that to pass on later
    // changes only.
    modelWidth = (float) width->getValue();
    modelSize = (float) size->getValue();
    modelQuantity = (float) quantity->getValue();
    model.setwidth (modelWidth);
    model.setroomsize (modelSize);
    model.setdry (1.0f - modelQuantity);
    model.setwet (modelQuantity);
}

void KelReverb::updateParameters()
{
    const int id = list->getSelectedId();
    const bool custom = id == customItem;
    width->setUseless (! custom);
    size->setUseless (! custom);

    // The id alone is ambiguous: 2 is "_in_the_forest" for the chanter but "_rvb_tunnel" for the
    // drone. "_custom" matches no row and leaves the values alone.
    for (const auto& room : rooms)
    {
        if (room.chanter == chanter && room.id == id)
        {
            quantity->setValue (room.quantity, true);
            width->setValue (room.width, true);
            size->setValue (room.size, true);
        }
    }
}

void KelReverb::parameterChanged (KelParameter* parameter)
{
    // The block hands the model the new settings; only the list needs work here.
    if (parameter == list)
        updateParameters();

    markModified();
}

void KelReverb::applySettings() noexcept
{
    // Narrowed to float before comparing: 0.27 as a double never equals its float copy, and the
    // model would be set again on every block.
    const auto q = (float) quantity->getValue();
    const auto z = (float) size->getValue();
    const auto w = (float) width->getValue();

    if (w != modelWidth)
        model.setwidth (modelWidth = w);
    if (z != modelSize)
        model.setroomsize (modelSize = z);
    if (q != modelQuantity)
    {
        modelQuantity = q;
        // Dry and wet add up to 1: a quantity of 0.27 gives 0.73 dry.
        model.setdry (1.0f - q);
        model.setwet (q);
    }
}

void KelReverb::setSampleRate (double rate)
{
    KelGenericEffect::setSampleRate (rate);
    fade.prepare (rate);
}

void KelReverb::processEffect (float* left, float* right, int numSamples)
{
    fade.process (on->getValue(), left, right, numSamples, [this] (float* l, float* r, int n, bool fromSilence) {
        // A tail left from before the switch-off would play as a ghost.
        if (fromSilence)
            model.clear();

        // Taken over before the samples run, so the whole block uses one set of values.
        applySettings();
        model.processreplace (l, r, l, r, n, 1);

        // A NaN or infinity would ring in the lines for good: start again from silence.
        FiniteGuard::silenceIfNotFinite (l, r, n, [this] { model.clear(); });
    });
}

void KelReverb::saveConfig (juce::XmlElement* parent) const
{
    // The "DRY" attribute is written from quantity, the wet amount, despite its name.
    writeFields (parent, getTag());
}

void KelReverb::loadConfig (const juce::XmlElement* element, int presetVersion)
{
    if (element == nullptr || ! element->hasTagName (getTag()))
        return;

    readFields (*element, EffectField::Stage::first);
    readFields (*element, EffectField::Stage::list);
    // A named room writes its own quantity here, and the stored amount then replaces it, so this
    // call must come before that one.
    updateParameters();

    // Version 3 stores the wet amount; older presets stored the dry one.
    const auto stored = (double) (float) EffectFields::readNumber (*element, "DRY", *quantity);
    // An older preset's 0.73 dry becomes a quantity of 0.27; from version 3 on, a stored 0.27 is
    // taken as it is.
    quantity->setValue (presetVersion >= 3 ? stored : 1.0 - stored, true);

    // Under a named room the size and width stay the room's, whatever the element stores.
    if (list->getSelectedId() == customItem)
        readFields (*element, EffectField::Stage::custom);
}
