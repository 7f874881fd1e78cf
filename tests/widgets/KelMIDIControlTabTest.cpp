// The MIDI input list over fake devices: the reports of inputs plugged in,
// pulled out and replaced, new inputs enabled, the clicks and keys that
// switch an input, and how rows and an empty list draw.

#include "widgets/KelMIDIControlTab.h"

#include "MidiDevicesTestSupport.h"
#include "ShownWindow.h"
#include "app/Translation.h"

#include <gtest/gtest.h>

using namespace kel::test;

namespace
{
/** A click on a row at a distance from its left edge, through the row's own component. */
void clickRowAt (juce::ListBox& box, int row, int x, int clicks = 1)
{
    // Looks the row up by its place in the list, so the list must be laid out and the row in view.
    // A failed ASSERT leaves only this helper and not the calling test, which then goes on.
    auto* rowComponent = box.getComponentAt (box.getRowPosition (row, true).getCentre());
    ASSERT_NE (rowComponent, nullptr);
    // The point may also hit the list itself or another row, and the click would then test the
    // wrong thing.
    ASSERT_EQ (box.getRowNumberOfComponent (rowComponent), row);
    const juce::Point<float> at ((float) x, rowComponent->getHeight() * 0.5f);
    const auto now = juce::Time::getCurrentTime();
    // Press and release share one position and the last argument says the mouse was not dragged,
    // so the list takes the pair as a click.
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at,
                              juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure, 0, 0, 0,
                              0, rowComponent, rowComponent, now, at, now, clicks, false);
    rowComponent->mouseDown (e);
    rowComponent->mouseUp (e);
    // JUCE sends the double-click after the release, and so does this. Only one press and release
    // come before it, so the row sees a single plain click first.
    if (clicks == 2)
        rowComponent->mouseDoubleClick (e);
}

// Draws without a window at scale 1, so an image pixel and a component point have the same
// coordinates.
juce::Image render (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
}

// Starts with two inputs already known. They are plugged in and passed to the manager before the
// tab is built, so the first poll has nothing to report. The tab is a member of the derived struct
// and so is destroyed before the fake devices in the base.
struct TabFixture : MidiDevicesFixture
{
    TabFixture()
    {
        inputs().plug ("Chanter");
        inputs().plug ("Keys");
        KelAudioDeviceManager::updateMidi ({});
        tab = std::make_unique<KelMIDIControlTab>();
        tab->setBounds (0, 0, 400, 200);
    }

    std::unique_ptr<KelMIDIControlTab> tab;
};
} // namespace

TEST (KelMIDIControlTab, PollsReportNewInputsFirstThenRemovedOnesAndRefreshTheList)
{
    TabFixture f;
    EXPECT_EQ (f.tab->getItems(), juce::StringArray ({ "Chanter", "Keys" }));
    EXPECT_EQ (f.tab->getNumRows(), 2);
    // A poll that finds no change returns an empty string.
    EXPECT_EQ (f.tab->checkUpdate(), "");

    // The piper switched Keys off; it stays off through the polls.
    f.manager().activateMidiInput ("Keys", false);
    // If Keys were still on here, the later checks that polling leaves it off would mean nothing.
    ASSERT_FALSE (f.manager().isMidiInputEnabled ("Keys"));

    f.inputs().plug ("Pads");
    EXPECT_EQ (f.tab->checkUpdate(), "New MIDI input detected: Pads\n");
    EXPECT_EQ (f.tab->getItems(), juce::StringArray ({ "Chanter", "Keys", "Pads" }));
    // Only the newcomer is switched on; Keys, switched off by hand, is left alone.
    EXPECT_TRUE (f.manager().isMidiInputEnabled ("Pads"));
    EXPECT_FALSE (f.manager().isMidiInputEnabled ("Keys"));

    // Pads is still enabled after this, so the manager has no cause to switch Keys back on yet.
    f.inputs().pull ("Chanter");
    EXPECT_EQ (f.tab->checkUpdate(), "Removed MIDI input: Chanter\n");
    EXPECT_EQ (f.tab->getItems(), juce::StringArray ({ "Keys", "Pads" }));

    // Replaced in one poll, and names compared exactly.
    f.inputs().replace ("Pads", "pads");
    EXPECT_EQ (f.tab->checkUpdate(), "New MIDI input detected: pads\nRemoved MIDI input: Pads\n");
    EXPECT_TRUE (f.manager().isMidiInputEnabled ("pads"));
    // No input was left enabled, so the manager enabled them all.
    EXPECT_TRUE (f.manager().isMidiInputEnabled ("Keys"));
    // A change is reported once: the next poll is silent.
    EXPECT_EQ (f.tab->checkUpdate(), "");
}

TEST (KelMIDIControlTab, TheReportIsInThePipersLanguage)
{
    TabFixture f;
    struct Case
    {
        const char *language, *added, *removed;
    };
    const Case cases[] = {
        { "english", "New MIDI input detected:", "Removed MIDI input:" },
        { "français", "Nouvelle entrée MIDI détectée :", "Entrée MIDI retirée :" },
        { "español", "Nueva entrada MIDI detectada:", "Entrada MIDI retirada:" },
    };
    // Numbers the new names "In 1", "In 2" and "In 3", so no round plugs in a name used before.
    int serial = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.language);
        Translation::setCurrentLanguage (utf8 (c.language));
        // Read afresh each round, because the round before changed the list. The first round swaps
        // Chanter for "In 1".
        const auto oldName = f.tab->getItems()[0];
        const auto newName = "In " + juce::String (++serial);
        f.inputs().replace (oldName, newName);
        const auto added = Translation::translate ("_new_midi_input"),
                   removed = Translation::translate ("_removed_midi_input");
        // French sets a non-breaking space before its colon.
        EXPECT_EQ (added.replaceCharacter (0xa0, ' '), utf8 (c.added));
        EXPECT_EQ (removed.replaceCharacter (0xa0, ' '), utf8 (c.removed));
        // Uses the translations as they stand, non-breaking space included; only the two checks
        // above turn it into a plain space.
        EXPECT_EQ (f.tab->checkUpdate(), added + " " + newName + "\n" + removed + " " + oldName + "\n");
    }
    Translation::setCurrentLanguage ("english");
}

TEST (KelMIDIControlTab, TheTickColumnDoubleClickAndReturnSwitchAnInputAndElsewhereOnlySelects)
{
    TabFixture f;
    ShownWindow window (400, 200);
    window.addAndMakeVisible (*f.tab);
    // Clicks look for the rows' components by position, so nothing is clicked until the window is
    // up.
    ASSERT_TRUE (window.waitUntilShowing());
    ASSERT_TRUE (f.manager().isMidiInputEnabled ("Keys"));

    // x = 200 is far right of the tick column, so the row is selected and the input stays on.
    clickRowAt (*f.tab, 1, 200);
    EXPECT_EQ (f.tab->getSelectedRow(), 1);
    EXPECT_TRUE (f.manager().isMidiInputEnabled ("Keys"));

    clickRowAt (*f.tab, 1, 20); // the tick column is as wide as a row is high
    EXPECT_FALSE (f.manager().isMidiInputEnabled ("Keys"));
    // 30 is still inside the 36-wide column, so this click both selects the row and switches the
    // input off.
    clickRowAt (*f.tab, 0, 30);
    EXPECT_EQ (f.tab->getSelectedRow(), 0);
    EXPECT_FALSE (f.manager().isMidiInputEnabled ("Chanter"));

    // Return acts on the selected row, which the last click left at 0, and so switches Chanter
    // back on.
    f.tab->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (f.manager().isMidiInputEnabled ("Chanter"));

    // Outside the tick column the plain click only selects; the double-click then switches once,
    // from off to on. Two switches would leave Keys off.
    clickRowAt (*f.tab, 1, 200, 2);
    EXPECT_TRUE (f.manager().isMidiInputEnabled ("Keys"));
    EXPECT_EQ (f.tab->getSelectedRow(), 1);
}

TEST (KelMIDIControlTab, ADisabledInputShowsARedTickAndAGreyedName)
{
    TabFixture f;
    f.manager().activateMidiInput ("Keys", false);
    const auto image = render (*f.tab);
    const int h = KelMIDIControlTab::rowHeight;
    // The tick's side: 27 for rows 36 high. Its centre is then at x = 22 (36 less 13.5, cut to a
    // whole pixel), with y = 19 in row 0 and 55 in row 1.
    const float t = 0.75f * h;

    // The tick's sphere, centred in its square left of x = 36.
    const auto tickOf = [&] (int row) { return image.getPixelAt ((int) (h - t * 0.5f), row * h + h / 2 + 1); };
    // An enabled tick may lean to yellow: green may trail red by less than 40 if it is above 120.
    // A disabled one needs red more than 60 ahead.
    EXPECT_GT (tickOf (0).getGreen(), tickOf (0).getRed() - 40);
    EXPECT_GT (tickOf (0).getGreen(), 120);
    EXPECT_GT (tickOf (1).getRed(), tickOf (1).getGreen() + 60);

    // The name: its strongest ink is weaker when disabled.
    const auto background = image.getPixelAt (390, 100);
    // Finds the greatest difference in brightness from the background within the name's area, x
    // from 38 to 155, keeping four pixels off the row's edges. The absolute value makes it work
    // for light or dark text.
    const auto strongest = [&] (int row) {
        float most = 0;
        for (int y = row * h + 4; y < row * h + h - 4; ++y)
            for (int x = h + 2; x < h + 120; ++x)
                most = std::max (most, std::abs (image.getPixelAt (x, y).getBrightness() - background.getBrightness()));
        return most;
    };
    // The floor of 0.3 proves that a name was drawn at all. If it reaches 0.5, the disabled name
    // must stay under 0.4.
    EXPECT_GT (strongest (0), 0.3f);
    EXPECT_LT (strongest (1), strongest (0) * 0.8f);
}

TEST (KelMIDIControlTab, AnEmptyListSaysNoDeviceInItsUpperHalf)
{
    // The base fixture alone, with nothing plugged in, so the tab starts empty.
    MidiDevicesFixture f;
    KelMIDIControlTab tab;
    tab.setBounds (0, 0, 300, 200);
    EXPECT_EQ (tab.getNumRows(), 0);
    const auto image = render (tab);
    const auto grey = juce::Colour (KelMIDIControlTab::noItemsColour);
    // Counts pixels that could belong to the message: red above 100 and less than 40 from the
    // message colour's, and red equal to blue as in a neutral grey. The margin lets in softened
    // letter edges; the outermost pixels are skipped so that a border does not count.
    int upper = 0, lower = 0;
    for (int y = 1; y < 199; ++y)
        for (int x = 1; x < 299; ++x)
            if (image.getPixelAt (x, y).getRed() > 100
                && std::abs (image.getPixelAt (x, y).getRed() - grey.getRed()) < 40
                && image.getPixelAt (x, y).getRed() == image.getPixelAt (x, y).getBlue())
                (y < 100 ? upper : lower) += 1;
    EXPECT_GT (upper, 10);
    EXPECT_EQ (lower, 0);

    // Plugged in: the message goes.
    f.inputs().plug ("Chanter");
    EXPECT_EQ (tab.checkUpdate(), "New MIDI input detected: Chanter\n");
    EXPECT_TRUE (f.manager().isMidiInputEnabled ("Chanter"));
    EXPECT_EQ (tab.getNumRows(), 1);
}
