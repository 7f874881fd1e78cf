#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KelParameter;
class KelParameterManager;

/** A control's link to the parameter it shows, shared by every bound control:
    an exact lookup by name, a check of the parameter's kind, and the change
    listener registered while bound and removed when it goes.

    A name that matches nothing, or a parameter of a kind the control cannot
    show, leaves the control unbound with a diagnostic line, and the name is
    kept for tests. Message thread.
*/
class ParameterBinding
{
public:
    enum class Accepts
    {
        anyKind,
        switches,
        lists,
        numbers // numbers and notes
    };

    ParameterBinding (juce::ChangeListener& listener, Accepts accepted);
    ~ParameterBinding();

    /** Unbinds, then binds to the parameter of that exact name, looked up in
        the registry (or among the application-wide ones without one). ""
        only unbinds. True when bound. */
    bool bind (const juce::String& name, KelParameterManager* manager);

    /** Unbinds, then binds to that parameter when the control can show its
        kind. True when bound. */
    bool bind (KelParameter& parameter);
    void unbind();

    KelParameter* get() const noexcept { return parameter; }
    const juce::String& getName() const noexcept { return name; }
    bool isBound() const noexcept { return parameter != nullptr; }

    /** A press on a bound switch starts the parameter's gesture; the click
        that follows flips it, its owner told. Nothing while unbound. */
    void startGesture();
    void flipSwitch();

    /** The names that failed to bind since the last clear, in order. */
    static juce::StringArray getUnresolvedNames();
    static void clearUnresolvedNames();

private:
    bool accepts (KelParameter& p) const;
    static void refuse (const char* why, const juce::String& name);

    juce::ChangeListener& listener;
    const Accepts accepted;
    juce::String name;
    KelParameter* parameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ParameterBinding)
};

/** How buttons and lists show: while the page wishes it and their parameter
    is of use; enabled while the parameter is editable. Message thread. */
class BoundVisibility
{
public:
    /** The page's wish, applied at once. */
    void setWish (juce::Component& control, bool visible);

    /** Takes the parameter's flags as they are now (at binding). */
    void takeOver (juce::Component& control, const KelParameter& parameter);

    /** Applies the flags that changed since last time. */
    void follow (juce::Component& control, const KelParameter& parameter);

    /** Applies the useless flag alone when it changed, for controls whose
        editable flag is handled otherwise or not at all. */
    void followUseless (juce::Component& control, const KelParameter& parameter);

private:
    void show (juce::Component& control) const;

    bool visibleWish = true;
    bool lastUseless = false;
    bool lastEditable = true;
};

/** Hears the language changes of the translation service while it lives,
    for controls whose captions are translation keys. Message thread. */
class LanguageListening
{
public:
    explicit LanguageListening (juce::ChangeListener& listener);
    ~LanguageListening();

    /** True when a change message comes from the translation service. */
    bool isSource (const juce::ChangeBroadcaster* source) const noexcept
    {
        return source != nullptr && source == service;
    }

private:
    juce::ChangeListener& listener;
    juce::ChangeBroadcaster* const service;

    JUCE_DECLARE_NON_COPYABLE (LanguageListening)
};
