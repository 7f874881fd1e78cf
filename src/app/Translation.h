#pragma once

#include "KelParameterOwner.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <map>
#include <vector>

class KelStringEnumParameter;

/** Turns translation keys ("_volume") into the text of the current language.

    Holds the three dictionaries compiled into the program and owns LANGUAGE.
    One instance, acquired first at start-up and released last; its change
    message tells that the language changed. translate() may be called from
    any thread; everything else runs on the message thread.
*/
class Translation : public juce::ChangeBroadcaster, public KelParameterOwner
{
public:
    static Translation* singleton;
    static int nbInstance;

    /** Acquires the service (see CountedSingleton). */
    static void create();

    /** Releases the service. */
    static void destroy();

    /** Gives LANGUAGE one item per language and takes ownership of it. */
    static void initParameter();

    /** The text of a key in the current language; the key itself when the
        language has none, so names that are no keys pass unchanged. */
    static juce::String translate (const juce::String& key);

    /** Switches to a language by name; broadcasts unless it is already
        current, even when no dictionary has that name. */
    static void setCurrentLanguage (const juce::String& name);

    static juce::String getCurrentLanguage();
    static int getCurrentIndex();

    /** The current language's user manual below the data folder; "" if none. */
    static juce::String getCurrentUserManual();

    /** Appends the LANGUAGE element to the configuration's root. */
    static void saveConfig (juce::XmlElement* root);

    /** Restores the language from the configuration's LANGUAGE element. */
    static void loadConfig (const juce::XmlElement* languageElement);

    /** The language names, in load order. */
    static juce::StringArray getLanguages();

    /** Adds a dictionary given as XML text; ignored unless it names its
        language. */
    void loadDictionary (const juce::String& xmlText);

    void parameterChanged (KelParameter* p) override;

    Translation();
    ~Translation() override;

private:
    struct Language
    {
        juce::String name, userManual;
        std::map<juce::String, juce::String> texts; // label -> text; the first entry of a label wins
    };

    void select (int index);

    /** Gives JUCE's translation of its own texts (TRANS) the current
        language's entries for them. */
    void installFrameworkTexts() const;

    std::vector<Language> languages;
    juce::String currentLanguage;
    std::atomic<int> currentIndex { 0 };
    KelStringEnumParameter* languageParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Translation)
};
