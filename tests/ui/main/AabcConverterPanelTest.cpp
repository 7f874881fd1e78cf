// The ABC export dialog, shown by the test over the PLAY/REC page: its
// layout, its entries and what Convert does.

#include "PlayerPageFixture.h"

#include "app/DataFolder.h"
#include "app/KelDoubleParameter.h"
#include "support/RecordingDocumentOpener.h"
#include "ui/main/AabcConverterPanel.h"
#include "widgets/KelLabel.h"
#include "widgets/KelTextButton.h"

#include <gtest/gtest.h>

using kel::test::PlayerPageFixture;
using kel::test::pumpFor;
using kel::test::settle;

namespace
{
// Builds on the player page fixture and has the dialog already on show when a test body begins,
// without going through the control that opens it.
struct AbcFixture : PlayerPageFixture
{
    AbcFixture()
    {
        // False leaves the keyboard focus where it is. The call to settle comes last, so the tests
        // look at the dialog after the change has been worked through.
        dialog().toFront (false);
        dialog().setVisible (true);
        settle();
    }

    // The page owns the dialog, so the reference is good only as long as the fixture lives.
    AabcConverterPanel& dialog() const { return page().getAbcDialog(); }
};
} // namespace

TEST (AabcConverterPanel, ItsControlsAreLaidOutAsDrawnUp)
{
    AbcFixture f;
    auto& d = f.dialog();
    // The rows stand in child order, which is also the drawing order from back to front. A control
    // inserted in the middle shifts every row after it.
    const struct
    {
        const char* name;
        const char* key; // a label's or a button's caption key
        juce::Rectangle<int> bounds;
    } expected[] = {
        { "new KelLabel", "_tune_title", { 200, 80, 160, 24 } },
        { "tuneTitleEditor", "", { 376, 80, 328, 24 } },
        { "new KelLabel", "_author", { 200, 128, 160, 24 } },
        { "authorEditor", "", { 376, 128, 328, 24 } },
        { "new KelLabel", "_measure", { 200, 176, 160, 24 } },
        { "closeButton", "_close", { 552, 270, 150, 44 } },
        { "convertButton", "_convert", { 376, 270, 150, 44 } },
        { "new KelLabel", "_grace_note_threshold", { 200, 224, 184, 24 } },
        { "graceNoteSlider", "", { 416, 224, 150, 24 } },
        { "new KelLabel", "_1_quadruple_croche_2_triple_croche_3_double_croche", { 592, 216, 184, 24 } },
        { "measureComboBox", "", { 376, 176, 150, 24 } },
    };
    // Must stop the test on a mismatch, since the loop indexes the table by child number and an
    // extra child would read past its end.
    ASSERT_EQ (d.getNumChildComponents(), (int) std::size (expected));
    for (int i = 0; i < d.getNumChildComponents(); ++i)
    {
        const auto& e = expected[i];
        auto* c = d.getChildComponent (i);
        SCOPED_TRACE (juce::String (i) + " " + e.name);
        EXPECT_EQ (c->getName(), e.name);
        EXPECT_EQ (c->getBounds(), e.bounds);
        // Editors, the slider and the combo box match neither cast, so their empty key is not
        // compared.
        if (auto* label = dynamic_cast<KelLabel*> (c))
        {
            EXPECT_EQ (label->getTextKey(), e.key);
            // A null parameter means the caption comes from its text key alone and is not tied to
            // a registry value.
            EXPECT_EQ (label->getParameter(), nullptr);
        }
        else if (auto* button = dynamic_cast<KelTextButton*> (c))
        {
            EXPECT_EQ (button->getTextKey(), e.key);
            EXPECT_EQ (button->getParameter(), nullptr);
        }
    }
    // The key is resolved to its shown text here. The cast to a reference throws if the first
    // child is no longer a label.
    EXPECT_EQ (dynamic_cast<juce::Label&> (*d.getChildComponent (0)).getText(), "Title");
    EXPECT_EQ (d.getConvertButton().getButtonText(), "Convert");

    // A veil over the page and the dark panel.
    const auto image = d.createComponentSnapshot (d.getLocalBounds(), true, 1.0f);
    // This point lies outside the panel, where only the veil is drawn: alpha 0xa0 is 160 of 255,
    // so about 63 percent opaque. The next point is on the panel, which is fully opaque.
    EXPECT_EQ (image.getPixelAt (20, 20).getAlpha(), 0xa0);
    EXPECT_EQ (image.getPixelAt (196, 320), juce::Colour (0xff232323));
}

TEST (AabcConverterPanel, EntriesStartAsGivenAreClampedAndSurviveClose)
{
    AbcFixture f;
    auto& d = f.dialog();
    EXPECT_EQ (d.getMeasureList().getText(), "4:4");
    // Item ids start at 1, as JUCE keeps 0 for no selection: 1 is 2:4, 2 is 3:4 and 3 is 4:4.
    EXPECT_EQ (d.getMeasureList().getSelectedId(), 3);
    EXPECT_DOUBLE_EQ (d.getThresholdSlider().getValue(), 3.0);
    EXPECT_EQ (d.getTitleEditor().getText(), "");

    // A threshold typed above the range is held at its top.
    d.getThresholdSlider().setValue (d.getThresholdSlider().getValueFromText ("7"), juce::sendNotificationSync);
    // The text "7" goes through the slider's own parsing, as typed input does, and comes out as 5.
    EXPECT_DOUBLE_EQ (d.getThresholdSlider().getValue(), 5.0);

    d.getTitleEditor().setText ("Morning Tune");
    d.getAuthorEditor().setText ("A. Piper");
    d.getMeasureList().setSelectedId (2);
    // Close only hides the panel. The same object is shown again below, which is why the entries
    // are still there, the clamped 5 included.
    PlayerPageFixture::click (d.getCloseButton());
    EXPECT_FALSE (d.isVisible());
    d.setVisible (true);
    EXPECT_EQ (d.getTitleEditor().getText(), "Morning Tune");
    EXPECT_EQ (d.getAuthorEditor().getText(), "A. Piper");
    EXPECT_EQ (d.getMeasureList().getText(), "3:4");
    EXPECT_DOUBLE_EQ (d.getThresholdSlider().getValue(), 5.0);
}

// Covers the two states in which there is nothing to convert: no tune at all, and a tune of
// another format. In both, Convert does nothing and says nothing: no file, no warning, and the
// dialog stays up.
TEST (AabcConverterPanel, WithoutAMidiTuneConvertWritesNothing)
{
    AbcFixture f;
    auto& d = f.dialog();
    PlayerPageFixture::click (d.getConvertButton()); // nothing loaded
    f.open (f.bww);
    PlayerPageFixture::click (d.getConvertButton()); // a BWW tune
    EXPECT_TRUE (d.isVisible());
    EXPECT_TRUE (f.tunes.findChildFiles (juce::File::findFiles, false, "*.abc").isEmpty());
    EXPECT_TRUE (f.tunes.findChildFiles (juce::File::findFiles, false, "*.ps").isEmpty());
    EXPECT_TRUE (f.warnings.warnings.empty());
}

TEST (AabcConverterPanel, ConvertTypesetsTheMidiTuneWithTheEntriesAsTyped)
{
    AbcFixture f;
    auto& d = f.dialog();
    kel::test::RecordingDocumentOpener opener;
    const auto log = f.folder.get().getChildFile ("typesetter.log");
    // A shell script takes the typesetter's place. It writes each argument on a line of its own to
    // the log, then a PostScript header to its third argument, the output path. The log is
    // overwritten on each run, so it holds the arguments of the latest conversion only. The
    // doubled percent signs are printf's escape for one.
    kel::test::writeScript (DataFolder::getLocal().getChildFile ("abcm2ps"),
                            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + log.getFullPathName()
                                + "\"\nprintf '%%!PS-Adobe-3.0\\n' > \"$3\"");
    f.open (f.midi);

    // The list shows a meter with a colon, as 3:4, while the ABC file needs a slash, as M:3/4.
    const struct
    {
        int measure;
        const char* meter;
    } measures[] = { { 1, "M:2/4" }, { 2, "M:3/4" }, { 3, "M:4/4" } };
    // All three rounds write to the same two file names, so a conversion that failed to replace
    // the earlier file would show the previous meter.
    for (const auto& m : measures)
    {
        SCOPED_TRACE (m.meter);
        // A pasted line break must not start an ABC line of its own.
        d.getTitleEditor().setText ("Morning\nTune");
        d.getAuthorEditor().setText ("A. Piper");
        d.getMeasureList().setSelectedId (m.measure);
        // Emptied each round, so the comparison below also proves that the document was opened
        // exactly once.
        opener.opened.clear();
        PlayerPageFixture::click (d.getConvertButton());

        // The new extensions are added to the full name, not put in place of the old one: x.mid
        // gives x.mid.abc and x.mid.ps.
        const juce::File abc (f.midi.getFullPathName() + ".abc"), ps (f.midi.getFullPathName() + ".ps");
        const auto lines = juce::StringArray::fromLines (abc.loadFileAsString());
        // Eight header lines are indexed below, and at least one more must follow them.
        ASSERT_GE (lines.size(), 9);
        EXPECT_EQ (lines[0], "X:1");
        // The line break in the typed title has become a space, which keeps the title within its
        // one field.
        EXPECT_EQ (lines[1], "T:Morning Tune");
        EXPECT_EQ (lines[2], "C:A. Piper");
        EXPECT_EQ (lines[3], "R:unknown rythm");
        EXPECT_EQ (lines[4], m.meter);
        EXPECT_EQ (lines[5], "L:1/16");
        // The tempo is read from the registry, not from the dialog, and its fraction is cut off,
        // not rounded: 92.7 would be written as 92.
        EXPECT_EQ (lines[6], "Q:1/4="
                                 + juce::String ((int) f.engine->getParameterManager()
                                                     ->findParameterAs<KelDoubleParameter> ("PLAYER_TEMPO")
                                                     ->getValue()));
        EXPECT_EQ (lines[7], "K:Eb");
        // Fixes the order of the arguments and shows that each path arrives whole as a single
        // argument.
        EXPECT_EQ (log.loadFileAsString(), abc.getFullPathName() + "\n-O\n" + ps.getFullPathName() + "\n");
        EXPECT_EQ (opener.opened, juce::StringArray { ps.getFullPathName() });
        EXPECT_TRUE (d.isVisible()) << "the dialog stays open";
    }
    EXPECT_TRUE (f.warnings.warnings.empty());
}
