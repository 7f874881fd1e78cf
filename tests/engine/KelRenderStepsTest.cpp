// kel_render's steps that render nothing, run as a user runs them: the ABC
// export of a MIDI tune and the program-change list steps.
#include "support/FactoryLibrary.h"
#include "support/KelRender.h"
#include "support/RecordingDocumentOpener.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using kel::test::runKelRender;

namespace
{
// The fixture gives each test a scratch folder of its own, with a data folder inside it holding
// the factory library. The scratch folder itself takes the tunes, lists and log. Tests call
// runKelRender and judge it by its exit code, its output and the files it leaves. There is no
// typesetter until a test calls writeTypesetter, so a test chooses whether one can be found.
struct KelRenderSteps : ::testing::Test
{
    void SetUp() override
    {
        // Creating local also creates its parent, the data folder, so both exist before the
        // library is copied and a script is written.
        data.getChildFile ("local").createDirectory();
        ASSERT_TRUE (kel::test::FactoryLibrary::copyTo (data));
    }

    juce::File writeTune (const juce::String& name) const
    {
        return kel::test::writeLegatoMidi (work.getChildFile (name), { 72, 74, 76, 77 }, 1, 0.0, 0.5);
    }

    // A typesetter in the data folder that logs its arguments and writes
    // the PostScript file.
    juce::File writeTypesetter() const
    {
        // The script logs its own path, then one argument per line; quoting "$@" keeps a name with
        // spaces on one line. It writes to its third argument, so it relies on the order: ABC
        // file, -O, PostScript file.
        return kel::test::writeScript (data.getChildFile ("local/abcm2ps"),
                                       "for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                                           + log().getFullPathName() + "\"\nprintf '%%!PS-Adobe-3.0\\n' > \"$3\"");
    }

    juce::File log() const { return work.getChildFile ("typesetter.log"); }

    // This must stay above data and work, which are initialised from it in declaration order.
    kel::test::TempDataFolder scratch;
    juce::File data = scratch.get().getChildFile ("data"), work = scratch.get();
};
} // namespace

TEST_F (KelRenderSteps, AbcWritesTheTuneTypesetsItAndSaysWhatItWouldOpen)
{
    writeTypesetter();
    // The name holds spaces, quotes, a semicolon and two command substitutions. If a shell parsed
    // it, the logged arguments would come out split or changed.
    const auto tune = writeTune ("reel $(touch pwned) `x` \"q\" 'a;b'.mid");
    // The endings are appended, not swapped: a tune x.mid gives x.mid.abc and x.mid.ps.
    const juce::File abc (tune.getFullPathName() + ".abc"), postScript (tune.getFullPathName() + ".ps");

    const auto run = runKelRender ({ "--data", data.getFullPathName(), "--tune", tune.getFullPathName(), "--set",
                                     "PLAYER_DETUNE=0", "--abc", "2", "--author", "Me", "--threshold", "2.5" });

    EXPECT_EQ (run.exitCode, 0) << run.output;
    // The whole output is compared, so one extra warning line fails the test.
    EXPECT_EQ (run.output, "open: " + postScript.getFullPathName() + "\n");
    const auto text = abc.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("X:1\nT:" + tune.getFileNameWithoutExtension() + "\nC:Me\nR:unknown rythm\nM:3/4\n"))
        << text;
    EXPECT_EQ (log().loadFileAsString(), data.getChildFile ("local/abcm2ps").getFullPathName() + "\n"
                                             + abc.getFullPathName() + "\n-O\n" + postScript.getFullPathName() + "\n");
    EXPECT_FALSE (work.getChildFile ("pwned").exists());
}

TEST_F (KelRenderSteps, AbcFailsWithTheWarningWhenNothingIsTypesetOrTheTuneIsNoMidiTune)
{
    // This replaces PATH until the test ends, and writeTypesetter has not run yet, so neither
    // place holds a typesetter for the first run.
    kel::test::ScopedEnvironmentVariable path ("PATH", work.getFullPathName()); // no abcm2ps anywhere
    const auto tune = writeTune ("tune.mid");

    // The notes are unknown here (transposed an octave up), which only prints.
    auto run = runKelRender ({ "--data", data.getFullPathName(), "--tune", tune.getFullPathName(), "--abc", "3" });
    EXPECT_NE (run.exitCode, 0);
    EXPECT_TRUE (run.output.contains ("ABC typesetting failed")) << run.output;
    EXPECT_FALSE (run.output.contains ("open: "));

    const auto bww = work.getChildFile ("air.bww");
    bww.replaceWithText (
        "\"Air\",(T,L,0,0,Times New Roman,16,700,0,0,18,0,0,0)\r\n& sharpf sharpc 4_4 I! LA_4 B_4 !I\r\n");
    // With a typesetter now in place, its absence can't explain the second failure. The first run
    // had no script to write a log, so a log found below could come from this run alone.
    writeTypesetter();
    run = runKelRender ({ "--data", data.getFullPathName(), "--tune", bww.getFullPathName(), "--abc", "3" });
    EXPECT_NE (run.exitCode, 0);
    EXPECT_FALSE (log().exists());
}

TEST_F (KelRenderSteps, ProgramChangeStepsRunInTheirOrder)
{
    const auto before = work.getChildFile ("before.csv"), after = work.getChildFile ("after.csv"),
               list = work.getChildFile ("in.csv");
    // The middle field differs from the library's on purpose: after the import the export still
    // shows Highland Bagpipe, so the number is taken and the x is not.
    list.replaceWithText ("presetpardefaut2016;x;7\n");
    // Dropping the zero bytes lets a 16-bit export of plain ASCII text be searched like 8-bit
    // text. The string is built with its length, as a zero byte would otherwise end it early.
    const auto linesOf = [] (const juce::File& file) {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        std::string text ((const char*) bytes.getData(), bytes.getSize());
        text.erase (std::remove (text.begin(), text.end(), '\0'), text.end());
        return juce::String (text);
    };

    // One run does all three steps, so the two exports differ by what the import between them
    // changed.
    auto run = runKelRender ({ "--data", data.getFullPathName(), "--export-pc", before.getFullPathName(), "--import-pc",
                               list.getFullPathName(), "--export-pc", after.getFullPathName() });
    EXPECT_EQ (run.exitCode, 0) << run.output;
    // The number field is empty here, and the closing newline in both patterns pins the field's
    // end, so 7 can't match 70.
    EXPECT_TRUE (linesOf (before).contains ("\npresetpardefaut2016;Highland Bagpipe;\n"));
    EXPECT_TRUE (linesOf (after).contains ("\npresetpardefaut2016;Highland Bagpipe;7\n"));

    run = runKelRender ({ "--data", data.getFullPathName(), "--import-pc",
                          work.getChildFile ("none.csv").getFullPathName(), "--export-pc", after.getFullPathName() });
    EXPECT_NE (run.exitCode, 0);
    EXPECT_TRUE (run.output.contains ("File not read")) << run.output;
}
