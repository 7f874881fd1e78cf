/*
 * Keeps the loaded dictionaries in a list and looks keys up in the one at currentIndex. The
 * language changes by name through setCurrentLanguage() or by item id through parameterChanged();
 * both switch through select(), which keeps index, name and JUCE's own texts in step, and then
 * send a change message. translate() takes no lock: only the index is atomic, so no dictionary may
 * be added while another thread translates. Call create(), then initParameter() once LANGUAGE
 * exists, then loadConfig().
 */
#include "Translation.h"

#include "CountedSingleton.h"
#include "DataFolder.h"
#include "KelParameterManager.h"
#include "KelStringEnumParameter.h"

#include <KelResources.h>

Translation* Translation::singleton = nullptr;
int Translation::nbInstance = 0;

Translation::Translation()
{
    // Load order fixes the LANGUAGE ids: 1 English, 2 French, 3 Spanish.
    const std::pair<const char*, int> dictionaries[] = {
        { KelResources::english_xml, KelResources::english_xmlSize },
        { KelResources::french_xml, KelResources::french_xmlSize },
        { KelResources::spanish_xml, KelResources::spanish_xmlSize },
    };

    for (const auto& [data, size] : dictionaries)
        loadDictionary (juce::String::fromUTF8 (data, size));

    installFrameworkTexts();
}

Translation::~Translation()
{
    // Drops the mappings installed here, so JUCE's texts appear in their English wording again.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

void Translation::installFrameworkTexts() const
{
    // A negative index becomes huge as size_t, so this one test covers both ends and an empty
    // list.
    const auto index = (size_t) currentIndex.load();
    if (index >= languages.size())
        return;

    // JUCE's own texts are keyed by their English wording, ours by a leading "_".
    const auto quoted = [] (const juce::String& text) { return "\"" + text.replace ("\"", "\\\"") + "\""; };
    // One line per entry, in the form JUCE parses: a label OK with the text Bien gives "OK" =
    // "Bien".
    juce::String mappings;
    for (const auto& [label, text] : languages[index].texts)
        if (! label.startsWithChar ('_'))
            mappings << quoted (label) << " = " << quoted (text) << "\n";

    // JUCE owns the mappings it is given.
    juce::LocalisedStrings::setCurrentMappings (std::make_unique<juce::LocalisedStrings> (mappings, false).release());
}

void Translation::loadDictionary (const juce::String& xmlText)
{
    const auto root = juce::parseXML (xmlText);
    // A rejected dictionary takes no place in the list, so later ones move down: without French,
    // Spanish would get id 2.
    if (root == nullptr)
        return;

    Language language;
    language.name = root->getStringAttribute ("language");
    if (language.name.isEmpty())
        return;

    language.userManual = root->getStringAttribute ("user_manual");

    for (const auto* entry : root->getChildIterator())
    {
        const auto label = entry->getStringAttribute ("label");
        const auto text = entry->getStringAttribute ("translation");
        // An entry without text is left out, so translate() falls back to the key instead of
        // showing a blank.
        if (label.isNotEmpty() && text.isNotEmpty())
            language.texts.emplace (label, text);
    }

    // The first dictionary stored becomes current, matching currentIndex at 0.
    if (currentLanguage.isEmpty())
        currentLanguage = language.name;

    languages.push_back (std::move (language));
}

void Translation::create()
{
    CountedSingleton::acquire (singleton, nbInstance);
}

void Translation::destroy()
{
    CountedSingleton::release (singleton, nbInstance);
}

void Translation::initParameter()
{
    if (singleton == nullptr)
        return;

    auto* parameter = dynamic_cast<KelStringEnumParameter*> (KelParameterManager::getCommonParameter ("LANGUAGE"));
    if (parameter == nullptr)
        return;

    singleton->languageParameter = parameter;
    parameter->setParameterOwner (singleton);
    // Ids are the list index plus 1; parameterChanged() takes the 1 off again.
    for (size_t i = 0; i < singleton->languages.size(); ++i)
        parameter->addItem ((int) i + 1, singleton->languages[i].name);
    parameter->setSelectedId (1, false);
}

juce::String Translation::translate (const juce::String& key)
{
    const auto* service = singleton;
    if (service == nullptr)
        return key;

    const auto index = (size_t) service->currentIndex.load();
    if (index >= service->languages.size())
        return key;

    const auto& texts = service->languages[index].texts;
    const auto found = texts.find (key);
    return found != texts.end() ? found->second : key;
}

// Does not check the index: callers must pass one inside languages. It sends no change message
// either; that is left to them.
void Translation::select (int index)
{
    currentIndex = index;
    currentLanguage = languages[(size_t) index].name;
    installFrameworkTexts();
}

void Translation::setCurrentLanguage (const juce::String& name)
{
    auto* service = singleton;
    if (service == nullptr || name == service->currentLanguage)
        return;

    for (size_t i = 0; i < service->languages.size(); ++i)
    {
        if (service->languages[i].name == name)
        {
            // select() comes before the parameter is set: if setting it calls parameterChanged(),
            // the name already matches and that method returns without a second switch or message.
            service->select ((int) i);
            if (service->languageParameter != nullptr)
                service->languageParameter->setSelectedId ((int) i + 1, true);
        }
    }

    service->sendChangeMessage();
}

juce::String Translation::getCurrentLanguage()
{
    return singleton != nullptr ? singleton->currentLanguage : juce::String();
}

int Translation::getCurrentIndex()
{
    return singleton != nullptr ? singleton->currentIndex.load() : 0;
}

juce::StringArray Translation::getLanguages()
{
    juce::StringArray names;
    if (singleton != nullptr)
        for (const auto& language : singleton->languages)
            names.add (language.name);
    return names;
}

juce::String Translation::getCurrentUserManual()
{
    if (singleton == nullptr)
        return {};

    const auto index = (size_t) singleton->currentIndex.load();
    if (index >= singleton->languages.size() || singleton->languages[index].userManual.isEmpty())
        return {};

    // Whether the file exists is not checked here.
    return DataFolder::get().getFullPathName() + "/" + singleton->languages[index].userManual;
}

void Translation::saveConfig (juce::XmlElement* root)
{
    if (root != nullptr)
        root->createNewChildElement ("LANGUAGE")->setAttribute ("language", getCurrentLanguage());
}

void Translation::loadConfig (const juce::XmlElement* languageElement)
{
    // A missing attribute reads as an empty name, which no stored dictionary can have, so the
    // language stays as it is.
    if (languageElement != nullptr)
        setCurrentLanguage (languageElement->getStringAttribute ("language"));
}

void Translation::parameterChanged (KelParameter* p)
{
    if (p == nullptr || p != languageParameter)
        return;

    const int id = languageParameter->getSelectedId();
    // Ids run from 1 to the number of languages; with three, 0 and 4 are ignored.
    if (id < 1 || id > (int) languages.size())
        return;

    if (languages[(size_t) id - 1].name == currentLanguage)
        return;

    select (id - 1);
    sendChangeMessage();
}
