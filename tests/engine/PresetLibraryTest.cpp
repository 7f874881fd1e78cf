// The preset library as the pages see it: folders, codes, the four lists,
// stepping and queueing, and what a preset element holds.

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/KelStringParameter.h"
#include "input/MidiMapper.h"
#include "support/PresetFixture.h"

#include <gtest/gtest.h>

using kel::test::attributeNames;

using kel::test::EngineFixture;
using kel::test::itemsOf;
using kel::test::presetListText;
using kel::test::presetText;
using Items = std::vector<std::pair<int, juce::String>>;

namespace
{
// User folders "b" (z, y) and "A" (x), an archive's own group "Grouped" (g),
// and two factory files read in the order 1, 2: "Zeta" (f1, dup) then
// "Alpha" (f2, dup).
void writeLibrary (const juce::File& root)
{
    kel::test::writeSmallChanter (root);
    root.getChildFile ("kel_preset.PST").replaceWithText (presetListText ({ { "b", { "z", "y" } }, { "A", { "x" } } }));
    kel::test::writeFactoryArchive (root, "1.KML",
                                    presetListText ({ { "", { "f1", "dup" } }, { "Grouped", { "g" } } }, "Zeta"));
    kel::test::writeFactoryArchive (root, "2.KML", presetListText ({ { "", { "f2", "dup" } } }, "Alpha"));
}

struct LibraryFixture : EngineFixture
{
    LibraryFixture() : EngineFixture (false, writeLibrary) {}
    KelStringEnumParameter& list (const char* name) { return param<KelStringEnumParameter> (name); }
};
} // namespace

TEST (PresetLibrary, FoldersAreShownUserFirstByNameThenFactoryByNameButCodedByReadingOrder)
{
    LibraryFixture f;
    // Folder order: A, b, Grouped (user folders by name, ignoring case), then
    // Zeta and Alpha in reading order; Alpha is shown before Zeta.
    const Items presets { { 1000, "A" },       { 1001, "x" },   { 2000, "b" },     { 2002, "y" },   { 2001, "z" },
                          { 3000, "Grouped" }, { 3001, "g" },   { 5000, "Alpha" }, { 5002, "dup" }, { 5001, "f2" },
                          { 4000, "Zeta" },    { 4002, "dup" }, { 4001, "f1" } };
    EXPECT_EQ (itemsOf (f.list ("PRESET_LIST")), presets);
    EXPECT_EQ (itemsOf (f.list ("PRESET_FOLDER_CHOOSER_LIST")),
               (Items { { 1000, "A" }, { 2000, "b" }, { 3000, "Grouped" }, { 5000, "Alpha" }, { 4000, "Zeta" } }));

    Items presetEntries;
    for (const auto& item : presets)
        if (item.first % 1000 != 0)
            presetEntries.push_back (item);
    EXPECT_EQ (itemsOf (f.list ("PRESET_CHOOSER_LIST")), presetEntries);
    EXPECT_EQ (itemsOf (f.list ("PRESET_LIST_PLUG")), presetEntries);

    // The archive's own group stands with the user folders, read-only still.
    EXPECT_FALSE (f.engine->getIsPresetFactory (2001));
    f.engine->setCurrentPreset (3001);
    EXPECT_FALSE (f.param<KelBoolParameter> ("PRESET_USER").getValue());
    EXPECT_TRUE (f.param<KelBoolParameter> ("PRESET_FACTORY").getValue());

    // The first match in folder order, not in the shown order.
    EXPECT_EQ (f.engine->getPresetCode ("dup"), 4002);
    EXPECT_EQ (f.engine->getPresetCode ("nowhere"), -1);

    // The chooser, for one folder (the engine's own reaction) and for all.
    f.list ("PRESET_FOLDER_CHOOSER_LIST").setSelectedId (2000, false);
    EXPECT_EQ (itemsOf (f.list ("PRESET_CHOOSER_LIST")), (Items { { 2002, "y" }, { 2001, "z" } }));
    f.engine->updatePresetChooser (false);
    EXPECT_EQ (itemsOf (f.list ("PRESET_CHOOSER_LIST")), presetEntries);
}

TEST (PresetLibrary, AUserPresetShadowsTheFactoryOneAndOfTwoFactoryPresetsTheLaterStays)
{
    EngineFixture f (false, [] (const juce::File& root) {
        kel::test::writeSmallChanter (root);
        root.getChildFile ("kel_preset.PST")
            .replaceWithText (presetListText ({ { "Shared", { presetText ("P", "GAIN=\"0.5\"") } } }));
        kel::test::writeFactoryArchive (root, "1.KML", presetListText ({ { "", { "P", "Q", "R" } } }, "Shared"));
        kel::test::writeFactoryArchive (root, "2.KML",
                                        presetListText ({ { "", { presetText ("R", "GAIN=\"0.25\"") } } }, "Shared"));
    });

    // One folder, factory: the user's P, the factory Q and the later R.
    EXPECT_EQ (itemsOf (f.param<KelStringEnumParameter> ("PRESET_LIST")),
               (Items { { 1000, "Shared" }, { 1001, "P" }, { 1002, "Q" }, { 1003, "R" } }));
    EXPECT_FALSE (f.engine->getIsPresetFactory (1001));
    EXPECT_TRUE (f.engine->getIsPresetFactory (1002));
    f.engine->setCurrentPreset (1003);
    EXPECT_DOUBLE_EQ (f.param<KelDoubleParameter> ("GAIN").getValue(), 0.25);

    const auto& hidden = f.engine->getHiddenPresets();
    ASSERT_EQ (hidden.size(), 2);
    EXPECT_EQ (PresetList::nameOf (*hidden.getPreset (0)), "P");
    EXPECT_EQ (PresetList::nameOf (*hidden.getPreset (1)), "R");
}

TEST (PresetLibrary, SteppingCrossesFoldersAndWrapsBothWays)
{
    LibraryFixture f;
    auto& engine = *f.engine;
    const auto stepFrom = [&] (int code, bool forward) {
        engine.setCurrentPreset (code);
        engine.setNextPresetCode (-1, true);
        forward ? engine.incPreset() : engine.decPreset();
        return engine.getNextPresetCode();
    };

    const struct
    {
        int from;
        bool forward;
        int queued;
    } cases[] = {
        { 1001, true, 2002 }, // over folder b's entry
        { 2001, true, 3001 }, // z, the last of b as shown
        { 4001, true, 1001 }, // the last preset shown wraps to the first
        { 1001, false, 4001 }, // and back
        { 2002, false, 1001 }, // y back over b's entry
        { 5002, false, 3001 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (stepFrom (c.from, c.forward), c.queued) << c.from << (c.forward ? " forward" : " back");

    engine.setCurrentPreset (1001);
    engine.setNextPresetCode (-1, true);
    engine.setNextPresetCode (1001, false);
    EXPECT_EQ (engine.getNextPresetCode(), -1);
    engine.resetPreset();
    EXPECT_EQ (engine.getNextPresetCode(), 1001);
}

TEST (PresetLibrary, AFailedLoadKeepsThePresetBeforeAndACodeOfNothingChangesNothing)
{
    EngineFixture f (false, [] (const juce::File& root) {
        kel::test::writeSmallChanter (root);
        root.getChildFile ("kel_preset.PST")
            .replaceWithText (
                presetListText ({ { "Good", { "fine" } }, { "Lost", { presetText ("broken", {}, {}, "Gone") } } }));
    });
    auto& engine = *f.engine;
    ASSERT_EQ (engine.getCurrentPresetCode(), 1001);

    engine.setCurrentPreset (2001);
    EXPECT_EQ (engine.getCurrentPresetCode(), 1001);
    EXPECT_EQ (f.param<KelStringParameter> ("PRESET_NAME").getValue(), "fine");
    EXPECT_EQ (f.param<KelStringParameter> ("PRESET_FOLDER").getValue(), "Good");
    EXPECT_EQ (f.param<KelStringEnumParameter> ("PRESET_LIST").getSelectedId(), 1001);
    EXPECT_FALSE (f.warnings.warnings.empty());

    // Codes that designate no preset: nothing reloads, nothing changes.
    auto& modified = f.param<KelBoolParameter> ("PRESET_MODIFIED");
    modified.setValue (true, true);
    for (const int code : { 1000, 1002, 3001, 9999, -1, 0 })
    {
        engine.setCurrentPreset (code);
        engine.duplicateTuning (code);
        engine.duplicateEffects (code);
        EXPECT_EQ (engine.getCurrentPresetCode(), 1001) << code;
        EXPECT_TRUE (modified.getValue()) << code;
    }
}

//==============================================================================
namespace
{
const juce::String keptChildren = "<MORVIN fingering=\"\" glissando_threshold=\"150\" glissando_rate=\"0\"/>"
                                  "<DELAY ACTIVE=\"1\" TIME=\"0.3\"/><FLANGER ACTIVE=\"0\"/>"
                                  "<MIDI PitchBend=\"1\" Glissando=\"0\"><Transposer name=\"_custom\"/></MIDI>";

void writeContentLibrary (const juce::File& root)
{
    kel::test::writeSmallChanter (root);
    for (const char* name : { "Gaita galega", "uil and musette", "BINIOU bras" })
        kel::test::writeSmallChanter (root, name);
    root.getChildFile ("kel_preset.PST")
        .replaceWithText (presetListText (
            { { "Mine",
                { presetText ("full",
                              "GLOBALPITCH=\"1.01\" GLOBALTRANSPOSITION=\"2\" BOURDONPRESENCE=\"0.7\" "
                              "IMAGE=\"x.png\" GAIN=\"0.8\" VALVEON=\"1\" VALVEVOLUME=\"0.4\" MODE=\"3\"",
                              keptChildren),
                  presetText ("bare", "CHANTERGAIN=\"0.4\""),
                  presetText ("other", {}, "<DELAY ACTIVE=\"0\" TIME=\"1.5\"/><GAIN/>") } } }));
}

juce::StringArray tagsOf (const juce::XmlElement& e)
{
    juce::StringArray tags;
    for (auto* child : e.getChildIterator())
        tags.add (child->getTagName());
    return tags;
}

} // namespace

TEST (PresetContent, BuildLoadBuildGivesTheSameElement)
{
    EngineFixture f (false, writeContentLibrary);
    auto& engine = *f.engine;
    ASSERT_EQ (engine.getPresetName (1001), "full");
    engine.setCurrentPreset (1001);

    const auto built = engine.buildCurrentPresetContent();
    EXPECT_EQ (attributeNames (*built),
               juce::StringArray ({ "VERSION", "NAME", "GLOBALPITCH", "GLOBALTRANSPOSITION", "BOURDONPRESENCE", "IMAGE",
                                    "GAIN", "VALVEON", "VALVEVOLUME", "MODE" }));
    // Every effect writes its element, in list order, whatever the preset had.
    EXPECT_EQ (tagsOf (*built), juce::StringArray ({ "VOICE", "SECOND_VOICE", "VOICE", "MORVIN", "REVERB_CHANTER",
                                                     "REVERB_DRONE", "EQ_CHANTER", "EQ_DRONE", "SPREADER", "DELAY",
                                                     "FLANGER", "VIBRATO", "HUMANIZE", "MIDI" }));
    EXPECT_NEAR (built->getDoubleAttribute ("GAIN"), 0.8, 1e-6);
    EXPECT_EQ (built->getIntAttribute ("MODE"), 3);
    const auto source = juce::parseXML ("<ROOT>" + keptChildren + "</ROOT>");
    EXPECT_TRUE (built->getChildByName ("MORVIN")->isEquivalentTo (source->getChildByName ("MORVIN"), false));
    EXPECT_TRUE (built->getChildByName ("DELAY")->getBoolAttribute ("ACTIVE"));
    EXPECT_DOUBLE_EQ (built->getChildByName ("DELAY")->getDoubleAttribute ("TIME"), 0.3);
    EXPECT_FALSE (built->getChildByName ("FLANGER")->getBoolAttribute ("ACTIVE"));
    // The mapper writes its own element, last; the custom table only while it is the mode.
    EXPECT_EQ (
        built->getChildByName ("MIDI")->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
        "<MIDI controlerType=\"-1\" PitchBend=\"1\" PitchbendEmphasizer=\"0\" Glissando=\"0\" AlterationMidi=\"1\"/>");

    ASSERT_TRUE (engine.loadCurrentPresetContent (*built, false));
    const auto again = engine.buildCurrentPresetContent();
    ASSERT_EQ (again->getNumChildElements(), built->getNumChildElements());
    for (int i = 0; i < built->getNumChildElements(); ++i)
        EXPECT_TRUE (kel::test::sameElement (*again->getChildElement (i), *built->getChildElement (i)))
            << again->getChildElement (i)->toString() << built->getChildElement (i)->toString();

    // A preset without them writes the sensor chanter's, the effects' and the MIDI settings all the same.
    engine.setCurrentPreset (1002);
    EXPECT_EQ (
        tagsOf (*engine.buildCurrentPresetContent()),
        juce::StringArray ({ "VOICE", "SECOND_VOICE", "VOICE", "MORVIN", "REVERB_CHANTER", "REVERB_DRONE", "EQ_CHANTER",
                             "EQ_DRONE", "SPREADER", "DELAY", "FLANGER", "VIBRATO", "HUMANIZE", "MIDI" }));
}

TEST (PresetContent, OlderPresetsReadTheirDefaults)
{
    EngineFixture f (false, writeContentLibrary);
    f.engine->setCurrentPreset (1002); // "bare": CHANTERGAIN 0.4, no VALVEVOLUME
    EXPECT_NEAR (f.param<KelDoubleParameter> ("BALANCE").getValue(), 0.8, 1e-6);
    EXPECT_DOUBLE_EQ (f.param<KelDoubleParameter> ("VALVE_VOLUME").getValue(), 1.0);
    EXPECT_FALSE (f.param<KelBoolParameter> ("PRESET_MODIFIED").getValue());
}

TEST (PresetContent, ThePictureFollowsTheImageOrTheChanterName)
{
    EngineFixture f (false, writeContentLibrary);
    const struct
    {
        const char* image;
        const char* instrument;
        const char* picture;
    } cases[] = {
        { "", "T", "ghb.png" },
        { "", "Gaita galega", "gaita.png" },
        { "", "uil and musette", "cornemuse_centre.png" }, // the later match wins
        { "", "BINIOU bras", "biniou_koz.png" },
        { "own.png", "Gaita galega", "own.png" },
        { "../../../etc/secret.png", "T", "secret.png" }, // a file name, never a path
        { "sub/dir/deep.png", "T", "deep.png" },
    };
    for (const auto& c : cases)
    {
        const auto text = presetText ("p", juce::String ("IMAGE=\"") + c.image + "\"", {}, c.instrument);
        ASSERT_TRUE (f.engine->loadCurrentPresetContent (*juce::parseXML (text), false)) << c.instrument;
        EXPECT_EQ (f.param<KelStringParameter> ("PRESET_IMAGE").getValue(), c.picture)
            << c.image << " " << c.instrument;
    }
}

TEST (PresetContent, CopiesTakeOnlyWhatTheyCopy)
{
    EngineFixture f (false, writeContentLibrary);
    auto& engine = *f.engine;
    engine.setCurrentPreset (1001); // "full": DELAY, FLANGER and the rest

    // The other preset's DELAY replaces ours; our FLANGER stays; gain and valve are not effects.
    engine.duplicateEffects (1003);
    const auto afterEffects = engine.buildCurrentPresetContent();
    EXPECT_DOUBLE_EQ (afterEffects->getChildByName ("DELAY")->getDoubleAttribute ("TIME"), 1.5);
    EXPECT_FALSE (afterEffects->getChildByName ("DELAY")->getBoolAttribute ("ACTIVE"));
    EXPECT_NEAR (afterEffects->getDoubleAttribute ("GAIN"), 0.8, 1e-6);
    EXPECT_TRUE (f.param<KelBoolParameter> ("VALVE_ON").getValue());

    // The tuning copy takes the other preset's chanter mode, and nothing of the sound.
    engine.duplicateTuning (1002);
    EXPECT_EQ (engine.getMapper()->getCurrentModeId(), 0);
    const auto afterTuning = engine.buildCurrentPresetContent();
    EXPECT_DOUBLE_EQ (afterTuning->getChildByName ("DELAY")->getDoubleAttribute ("TIME"), 1.5);
    EXPECT_EQ (afterTuning->getStringAttribute ("GAIN"), afterEffects->getStringAttribute ("GAIN"));
    EXPECT_EQ (afterTuning->getStringAttribute ("BOURDONPRESENCE"),
               afterEffects->getStringAttribute ("BOURDONPRESENCE"));
}
