#pragma once

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/KelStringParameter.h"
#include "app/SafeXmlReader.h"
#include "app/Translation.h"
#include "support/PresetFixture.h"
#include "widgets/KelLookAndFeel.h"
#include "widgets/ShownWindow.h"

#include <utility>
#include <vector>

namespace kel::test
{
using PresetFolders = std::vector<std::pair<juce::String, juce::StringArray>>;

/** Mine (a, b) and Other (c, d, e) are the user's; Factory (f, g) is a
    read-only archive's. "a" and "c" differ in chanter mode, delay time,
    gain and valve, so that what a copy takes shows. */
inline void writeDialogLibrary (const juce::File& root)
{
    writeSmallChanter (root);
    root.getChildFile ("kel_preset.PST")
        .replaceWithText (
            presetListText ({ { "Mine",
                                { presetText ("a", "GAIN=\"0.5\" VALVEON=\"0\" VALVEVOLUME=\"0.8\"",
                                              "<DELAY ACTIVE=\"1\" TIME=\"0.3\"/>"),
                                  "b" } },
                              { "Other",
                                { presetText ("c", "MODE=\"3\" GAIN=\"0.25\" VALVEON=\"1\" VALVEVOLUME=\"0.3\"",
                                              "<DELAY ACTIVE=\"1\" TIME=\"1.5\"/>"),
                                  "d", "e" } } }));
    writeFactoryArchive (root, "F.KML", presetListText ({ { "", { "f", "g" } } }, "Factory"));
}

/** The folders and preset names of the user's preset file. */
inline PresetFolders userFileFolders()
{
    PresetFolders folders;
    const auto root = SafeXmlReader::parseFile (KelSource::getUserPresetFile());
    if (root == nullptr)
        return folders;
    for (auto* group : root->getChildIterator())
    {
        juce::StringArray names;
        for (auto* preset : group->getChildIterator())
            names.add (PresetList::nameOf (*preset));
        folders.emplace_back (group->getStringAttribute ("NAME"), names);
    }
    return folders;
}

/** An engine on that library with "a" current, the program's look-and-feel,
    and a page in a window on screen, where the frame would hold the dialog. */
struct PresetDialogFixture : EngineFixture
{
    PresetDialogFixture() : EngineFixture (false, writeDialogLibrary)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (KelLookAndFeel::singleton);
        engine->setCurrentPreset (1001);
        page.setBounds (window.getLocalBounds());
        window.addAndMakeVisible (page);
        window.waitUntilShowing();
    }

    ~PresetDialogFixture()
    {
        touch().setValue (false, true);
        Translation::setCurrentLanguage ("english");
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    KelParameterManager* registry() { return engine->getParameterManager(); }

    static KelBoolParameter& touch()
    {
        return *dynamic_cast<KelBoolParameter*> (KelParameterManager::getCommonParameter ("TOUCH_SCREEN"));
    }

    /** Delivers the change and command messages sent so far. */
    static void deliver() { settle(); }

    ShownWindow window { 1024, 768 };
    juce::Component page;
};
} // namespace kel::test
