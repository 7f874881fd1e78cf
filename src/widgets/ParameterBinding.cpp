/*
 * Ties controls to parameters and to the translation service through change listeners. A bind by
 * name looks the parameter up and hands it to the bind by reference, which checks its kind, stores
 * it and registers the control's listener; both unbind first, so one parameter at most is listened
 * to. BoundVisibility keeps the flags it last applied and touches the control when they differ. It
 * needs takeOver at binding, then follow or followUseless on later changes. Parameters and the
 * service are held as plain pointers and must outlive their listeners here.
 */
#include "ParameterBinding.h"

#include "app/DiagnosticLog.h"
#include "app/KelBoolParameter.h"
#include "app/KelEnumParameter.h"
#include "app/KelNumericalParameter.h"
#include "app/KelParameterManager.h"
#include "app/Translation.h"

namespace
{
// One list shared by all bindings, made on first use. The reference lets refuse and
// clearUnresolvedNames change it in place, while getUnresolvedNames hands out a copy.
juce::StringArray& unresolved()
{
    static juce::StringArray names;
    return names;
}
} // namespace

ParameterBinding::ParameterBinding (juce::ChangeListener& l, Accepts a) : listener (l), accepted (a) {}

ParameterBinding::~ParameterBinding()
{
    unbind();
}

bool ParameterBinding::accepts (KelParameter& p) const
{
    switch (accepted)
    {
        case Accepts::switches: return dynamic_cast<KelBoolParameter*> (&p) != nullptr;
        case Accepts::lists: return dynamic_cast<KelEnumParameter*> (&p) != nullptr;
        case Accepts::numbers: return dynamic_cast<KelNumericalParameter*> (&p) != nullptr;
        case Accepts::anyKind: break;
    }
    return true;
}

void ParameterBinding::unbind()
{
    if (parameter != nullptr)
        parameter->removeChangeListener (&listener);
    // Clearing the pointer makes a repeated unbind harmless: a bind by name unbinds here and again
    // in the bind by reference.
    parameter = nullptr;
    name = {};
}

void ParameterBinding::refuse (const char* why, const juce::String& refusedName)
{
    DiagnosticLog::printf ("control not bound: %s \"%s\"\n", why, refusedName.toRawUTF8());
    unresolved().add (refusedName);
}

bool ParameterBinding::bind (const juce::String& newName, KelParameterManager* manager)
{
    JUCE_ASSERT_MESSAGE_THREAD
    unbind();
    // An empty name is a request to unbind, not a failure, so nothing is logged or added to the
    // unresolved names.
    if (newName.isEmpty())
        return false;

    auto* found =
        manager != nullptr ? manager->findParameter (newName) : KelParameterManager::getCommonParameter (newName);
    if (found == nullptr)
    {
        refuse ("no parameter", newName);
        return false;
    }
    return bind (*found);
}

bool ParameterBinding::bind (KelParameter& found)
{
    JUCE_ASSERT_MESSAGE_THREAD
    unbind();
    // The check comes before anything is stored, so a refused parameter leaves the binding empty,
    // its name included.
    if (! accepts (found))
    {
        refuse ("wrong kind of parameter", found.getName());
        return false;
    }

    name = found.getName();
    parameter = &found;
    parameter->addChangeListener (&listener);
    return true;
}

void ParameterBinding::startGesture()
{
    if (parameter != nullptr)
        parameter->startGesture();
}

// The cast gives null for an unbound control as well as for a parameter that is not a switch, and
// both do nothing.
void ParameterBinding::flipSwitch()
{
    // The control's toggle state follows the change message, never the click.
    if (auto* toggle = dynamic_cast<KelBoolParameter*> (parameter))
        toggle->setMMIValue (! toggle->getValue());
}

juce::StringArray ParameterBinding::getUnresolvedNames()
{
    return unresolved();
}

void ParameterBinding::clearUnresolvedNames()
{
    unresolved().clear();
}

//==============================================================================
void BoundVisibility::show (juce::Component& control) const
{
    // The qualified call skips a control's own setVisible; an override that passed its wish to
    // setWish would otherwise call itself without end.
    control.juce::Component::setVisible (visibleWish && ! lastUseless); // the base's, not the control's own
}

void BoundVisibility::setWish (juce::Component& control, bool visible)
{
    visibleWish = visible;
    show (control);
}

// Applies both flags without comparing, because the remembered ones may belong to an earlier
// parameter or be the defaults.
void BoundVisibility::takeOver (juce::Component& control, const KelParameter& parameter)
{
    lastEditable = parameter.isEditable();
    control.setEnabled (lastEditable);
    lastUseless = parameter.isUseless();
    show (control);
}

void BoundVisibility::followUseless (juce::Component& control, const KelParameter& parameter)
{
    // Comparing first means that a change message for the value alone leaves the control's
    // visibility untouched.
    if (parameter.isUseless() != lastUseless)
    {
        lastUseless = parameter.isUseless();
        show (control);
    }
}

void BoundVisibility::follow (juce::Component& control, const KelParameter& parameter)
{
    followUseless (control, parameter);
    if (parameter.isEditable() != lastEditable)
    {
        lastEditable = parameter.isEditable();
        control.setEnabled (lastEditable);
    }
}

//==============================================================================
LanguageListening::LanguageListening (juce::ChangeListener& l) : listener (l), service (Translation::singleton)
{
    // The service is remembered from construction, so the destructor leaves the same one. If there
    // was none then, this object never listens.
    if (service != nullptr)
        service->addChangeListener (&listener);
}

LanguageListening::~LanguageListening()
{
    if (service != nullptr)
        service->removeChangeListener (&listener);
}
