/*
 * Checks the built-in dictionaries against a list of keys, then the lookups, language choice,
 * broadcasts and saved configuration that rest on them. The fixture gives a test its own data
 * folder and running services, and reaches the common LANGUAGE parameter, which mirrors the
 * current language. The link works both ways: setting the language through Translation moves the
 * parameter, and selecting an item in the parameter switches Translation. Notifications need the
 * message loop, so the tests settle after a change before they count broadcasts or read the
 * result.
 */
#include "app/Translation.h"

#include "app/DataFolder.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "support/TestSupport.h"

#include <KelResources.h>

#include <gtest/gtest.h>

namespace
{
// Labels keep the order of the document and its duplicates, so whole lists can be compared. Data
// that does not parse gives an empty list, which then fails the comparison with the keys.
juce::StringArray labelsOf (const char* data, int size)
{
    juce::StringArray labels;
    if (auto root = juce::parseXML (juce::String::fromUTF8 (data, size)))
        for (auto* entry : root->getChildIterator())
            labels.add (entry->getStringAttribute ("label"));
    return labels;
}

class TranslationTest : public ::testing::Test
{
protected:
    // Gives null when the parameter is missing or of another type, since dynamic_cast passes a
    // null through.
    KelStringEnumParameter* language() const
    {
        return dynamic_cast<KelStringEnumParameter*> (KelParameterManager::getCommonParameter ("LANGUAGE"));
    }

    // The order of these two members matters: the folder exists before the services start and is
    // removed only after they have stopped.
    kel::test::TempDataFolder folder;
    kel::test::ScopedServices services;
};
} // namespace

TEST (TranslationDictionaries, HoldExactlyTheProgramsKeysInOrder)
{
    juce::StringArray keys;
    // The path is relative to the working directory, so the tests must be started from the folder
    // that contains tests. From elsewhere the file loads as empty text and the size check below
    // stops the test.
    keys.addLines (juce::File::getCurrentWorkingDirectory()
                       .getChildFile ("tests/app/fixtures/dictionary_keys.txt")
                       .loadFileAsString());
    // With false, only lines of no length are dropped; a line of blanks would still count as a
    // key.
    keys.removeEmptyStrings (false);
    // The program's keys, then the texts of JUCE's own that a user meets.
    ASSERT_EQ (keys.size(), 480);

    EXPECT_EQ (labelsOf (KelResources::english_xml, KelResources::english_xmlSize), keys);
    EXPECT_EQ (labelsOf (KelResources::french_xml, KelResources::french_xmlSize), keys);

    // Spanish lacks three keys and holds one twice.
    auto spanishKeys = keys;
    for (const char* absent : { "_bgm", "_ios_info", "_ios_web_page" })
        spanishKeys.removeString (absent);
    // The second copy sits directly after the first, hence the + 1. The count becomes 480 - 3 + 1
    // = 478.
    spanishKeys.insert (spanishKeys.indexOf ("_recorder_last_file") + 1, "_recorder_last_file");
    const auto spanish = labelsOf (KelResources::spanish_xml, KelResources::spanish_xmlSize);
    EXPECT_EQ (spanish.size(), 478);
    EXPECT_EQ (spanish, spanishKeys);
}

TEST_F (TranslationTest, StartsInEnglishWithOneLanguageItemPerDictionary)
{
    EXPECT_EQ (Translation::getLanguages(),
               (juce::StringArray { "english", kel::test::utf8 ("français"), kel::test::utf8 ("español") }));
    EXPECT_EQ (Translation::getCurrentLanguage(), "english");
    ASSERT_NE (language(), nullptr);
    // Selected ids count from 1 but item indexes from 0: français is item 1 here and id 2 when
    // selected.
    EXPECT_EQ (language()->getSelectedId(), 1);
    EXPECT_EQ (language()->getNumItems(), 3);
    EXPECT_EQ (language()->getItemValue (1), kel::test::utf8 ("français"));
    EXPECT_EQ (language()->getParameterOwner(), Translation::singleton);
}

TEST_F (TranslationTest, TranslatesKeysInEachLanguage)
{
    struct Case
    {
        const char* language;
        const char* key;
        const char* expected; // nullptr: any text but the key
    };
    // A key without an entry comes back unchanged, which is how "_bgm" reads in Spanish, whose
    // dictionary lacks it. There is no fall-back to the English text.
    const Case cases[] = {
        { "english", "_stereo", "Stereo" },
        { "english", "_mono", "Mono (same sound left and right)" },
        { "english", "_1/2_tone", "1/2 tone" },
        { "english", "_hints", "evolutions_en.html" },
        { "english", "_player", "SCORE PLAYER & RECORDER" }, // as the PLAY/REC page's title reads
        { "english", "_no_such_key", "_no_such_key" },
        { "english", "Preset name", "Preset name" },
        { "english", "", "" },
        { "français", "_hints", "evolutions_fr.html" },
        { "français", "_volume", nullptr },
        { "français", "_bgm", nullptr },
        { "español", "_hints", "evolutions_en.html" },
        { "español", "_volume", nullptr },
        { "español", "_bgm", "_bgm" },
        { "español", "_recorder_last_file", "_recorder_last_file" },
        { "english", "_sample_file_unreadable", "Sample File Unreadable" },
        { "français", "_sample_file_unreadable", nullptr },
        { "español", "_sample_file_unreadable", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (kel::test::utf8 (c.language) + " " + c.key);
        // The accented names are UTF-8 bytes, which juce::String's plain char constructor does not
        // decode, so they pass through the helper first.
        Translation::setCurrentLanguage (kel::test::utf8 (c.language));
        const auto text = Translation::translate (c.key);
        if (c.expected != nullptr)
            EXPECT_EQ (text, juce::String (c.expected));
        else
            EXPECT_TRUE (text.isNotEmpty() && text != c.key) << text;
    }
}

TEST_F (TranslationTest, JuceOwnTextsFollowTheLanguage)
{
    const std::pair<const char*, juce::StringArray> cases[] = {
        { "english", { "No Device", "file:", "(no choices)", "Home folder", "Not a key" } },
        { "français", { "Aucun appareil", "fichier :", "(aucun choix)", "Dossier personnel", "Not a key" } },
        { "español",
          { kel::test::utf8 ("Ningún dispositivo"), "archivo:", "(sin opciones)", "Carpeta personal", "Not a key" } },
    };
    for (const auto& [name, expected] : cases)
    {
        // This must also replace JUCE's global mapping, because TRANS looks there and not in
        // Translation. A text absent from the mapping, such as "Not a key", comes back as it is.
        Translation::setCurrentLanguage (kel::test::utf8 (name));
        juce::StringArray shown;
        for (const char* text : { "No Device", "file:", "(no choices)", "Home folder", "Not a key" })
            shown.add (TRANS (text));
        EXPECT_EQ (shown, expected) << name;
        // Our keys stay ours: JUCE's mapping holds only its own texts.
        EXPECT_EQ (TRANS ("_volume"), "_volume") << name;
    }
}

// A real change broadcasts and so does an unknown name, but asking for the current language again
// does not. The listener's count therefore runs 1, 2, 2, 3 over the four steps.
TEST_F (TranslationTest, SetCurrentLanguageSelectsSilentlyAndAlwaysBroadcasts)
{
    kel::test::CountingListener listener;
    Translation::singleton->addChangeListener (&listener);

    Translation::setCurrentLanguage (kel::test::utf8 ("français"));
    // JUCE's asynchronous change messages merge while they are pending, so settling after each
    // step keeps two steps from being counted as one.
    kel::test::settle();
    EXPECT_EQ (language()->getSelectedId(), 2);
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (Translation::getCurrentUserManual(), DataFolder::get().getFullPathName() + "/manuals/manuel_fr.pdf");

    Translation::setCurrentLanguage ("deutsch"); // unknown: nothing changes, still broadcast
    kel::test::settle();
    EXPECT_EQ (Translation::getCurrentLanguage(), kel::test::utf8 ("français"));
    EXPECT_EQ (listener.calls, 2);

    Translation::setCurrentLanguage (kel::test::utf8 ("français")); // already current: nothing at all
    kel::test::settle();
    EXPECT_EQ (listener.calls, 2);

    // The user's choice through LANGUAGE.
    language()->setSelectedId (3, false);
    kel::test::settle();
    EXPECT_EQ (Translation::getCurrentLanguage(), kel::test::utf8 ("español"));
    EXPECT_EQ (listener.calls, 3);
    // The listener is a local variable, so it must be detached before it goes out of scope.
    Translation::singleton->removeChangeListener (&listener);
}

TEST_F (TranslationTest, TheLanguageRoundTripsThroughTheConfigurationElement)
{
    Translation::setCurrentLanguage (kel::test::utf8 ("français"));
    juce::XmlElement root ("KEL_CONFIG");
    Translation::saveConfig (&root);
    // The child still belongs to root. loadConfig takes this LANGUAGE element itself, whereas
    // saveConfig takes the parent and adds the element to it.
    auto* element = root.getChildByName ("LANGUAGE");
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("language"), kel::test::utf8 ("français"));

    // Moving away first proves that the French found afterwards came from the element and was not
    // simply left over.
    Translation::setCurrentLanguage ("english");
    Translation::loadConfig (element);
    EXPECT_EQ (Translation::getCurrentLanguage(), kel::test::utf8 ("français"));
}
