// The preferences on their own: a registry of parameters, no engine.

#include "engine/KelPreferences.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringParameter.h"
#include "app/SafeXmlReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Members are built top to bottom and destroyed in reverse, so the registry exists before prefs is
// built on it and is still there when prefs goes. Each test or case makes its own fixture,
// starting again from a new folder and registry.
struct PreferencesFixture
{
    kel::test::TempDataFolder folder;
    kel::test::ScopedServices services;
    KelParameterManager registry { false };
    KelPreferences prefs { registry };

    // The lookup result is dereferenced unchecked, so the name must exist in the registry and be
    // of the given Kind.
    template <typename Kind> Kind& param (const char* name) { return *registry.findParameterAs<Kind> (name); }
};

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    return juce::parseXML (text);
}
} // namespace

TEST (KelPreferences, AppliedValuesComeBackInTheirOrderWithTheDeviceSetupAsRead)
{
    PreferencesFixture f;
    // The odd attribute, the padded value and the loose text are there to show that the device
    // setup is carried through untouched, not rebuilt from fields someone understands.
    const juce::String device = "<DEVICESETUP deviceType=\"ALSA\" odd=\" x \"><INPUT name=\"in\"/>text</DEVICESETUP>";
    const auto root =
        parse ("<KEL_CONFIG Volume=\"0.25\" Tempered=\"1\" recordAutoOnOff=\"1\" recordLastFile=\"/r/a.wav\""
               " presetLastImportExport=\"/p\" midiLastImportExport=\"/m\" background=\"1\">"
               + device + "<MUSICREADER/></KEL_CONFIG>");
    // The XML has no LastPresetName, so the "b" expected from build() can only come from this
    // parameter, which apply() must leave alone.
    f.param<KelStringParameter> ("PRESET_NAME").setValue ("b", false);

    EXPECT_FALSE (f.prefs.apply (*root).has_value()) << "A3 not overridden: the preset's pitch stands";

    const auto built = f.prefs.build();
    EXPECT_EQ (built->getTagName(), "KEL_CONFIG");
    // This compares order as well as names. LastPresetName, OverrideA3, La440 and A3 were not in
    // the input, yet build() writes them.
    EXPECT_EQ (
        kel::test::attributeNames (*built),
        juce::StringArray ({ "LastPresetName", "Volume", "OverrideA3", "La440", "Tempered", "A3", "recordAutoOnOff",
                             "recordLastFile", "presetLastImportExport", "midiLastImportExport", "background" }));
    EXPECT_EQ (built->getStringAttribute ("LastPresetName"), "b");
    EXPECT_DOUBLE_EQ (built->getDoubleAttribute ("Volume"), 0.25);
    EXPECT_TRUE (built->getBoolAttribute ("Tempered"));
    EXPECT_TRUE (built->getBoolAttribute ("recordAutoOnOff"));
    EXPECT_EQ (built->getStringAttribute ("recordLastFile"), "/r/a.wav");
    EXPECT_EQ (built->getStringAttribute ("presetLastImportExport"), "/p");
    EXPECT_EQ (built->getStringAttribute ("midiLastImportExport"), "/m");
    EXPECT_TRUE (built->getBoolAttribute ("background"));

    // Only the device setup is kept: what the engine's parts read is theirs to write.
    ASSERT_EQ (built->getNumChildElements(), 1);
    // The false means attribute order counts too. The size check before it keeps getChildElement
    // (0) from being null.
    EXPECT_TRUE (built->getChildElement (0)->isEquivalentTo (parse (device).get(), false));
}

TEST (KelPreferences, AnOverriddenA3GivesThePitchItsFrequencyWithinTheParametersRange)
{
    struct Case
    {
        const char* a3;
        double heard;
    };
    // One value inside the range and one beyond each end: 432.5 passes through, 400 is raised to
    // 410 and 500 is lowered to 470.
    const Case cases[] = { { "432.5", 432.5 }, { "400", 410.0 }, { "500", 470.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.a3);
        PreferencesFixture f;
        const auto root = parse (juce::String ("<KEL_CONFIG OverrideA3=\"1\" A3=\"") + c.a3 + "\"/>");

        const auto heard = f.prefs.apply (*root);
        // Fatal, because the next line dereferences the optional.
        ASSERT_TRUE (heard.has_value());
        EXPECT_DOUBLE_EQ (*heard, c.heard);
        EXPECT_TRUE (f.param<KelBoolParameter> ("OVERRIDE").getValue());
    }
}

TEST (KelPreferences, ReadTakesThePreferencesFileElseTheConfiguration)
{
    PreferencesFixture f;
    EXPECT_EQ (KelPreferences::read(), nullptr);

    ASSERT_TRUE (KelParameterManager::getConfigFile().replaceWithText ("<KEL_CONFIG hint_number=\"3\"/>"));
    auto root = KelPreferences::read();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getIntAttribute ("hint_number"), 3);

    ASSERT_TRUE (KelPreferences::getFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (KelPreferences::getFile().replaceWithText ("<KEL_CONFIG Volume=\"0.5\"/>"));
    root = KelPreferences::read();
    ASSERT_NE (root, nullptr);
    // The preferences file replaces the configuration and is not merged with it: hint_number is
    // still in the other file but must not show up here.
    EXPECT_FALSE (root->hasAttribute ("hint_number"));
    EXPECT_DOUBLE_EQ (root->getDoubleAttribute ("Volume"), 0.5);
}

TEST (KelPreferences, SavesWriteTheGivenRootOnlyOnceSavingStarted)
{
    PreferencesFixture f;
    const auto file = KelPreferences::getFile();

    f.prefs.requestSave();
    EXPECT_EQ (f.prefs.getSaver(), nullptr);

    // Each root carries the number of the build that made it, so the saved file tells which call
    // produced it.
    int builds = 0;
    f.prefs.startSaving ([&] {
        ++builds;
        auto root = std::make_unique<juce::XmlElement> ("KEL_CONFIG");
        root->setAttribute ("build", builds);
        return root;
    });
    ASSERT_NE (f.prefs.getSaver(), nullptr);
    EXPECT_FALSE (file.exists()) << "a request before saving started is dropped";

    f.prefs.requestSave();
    f.prefs.requestSave();
    // Two requests in a row end in one write of build 1. The write comes later, so the test pumps
    // until the saver has counted it.
    ASSERT_TRUE (kel::test::pumpUntil ([&] { return f.prefs.getSaver()->getNumWrites() == 1; }));
    EXPECT_EQ (SafeXmlReader::parseFile (file)->getIntAttribute ("build"), 1);

    f.prefs.stopSaving();
    EXPECT_EQ (f.prefs.getSaver(), nullptr);
    EXPECT_EQ (builds, 2) << "stopping writes a last save";
    // Read straight after stopSaving() with no pumping, so the last write must be finished when
    // that call returns.
    EXPECT_EQ (SafeXmlReader::parseFile (file)->getIntAttribute ("build"), 2);
}
