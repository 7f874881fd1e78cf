// kel_snapshot, run as a user runs it: the pages of the real frame on the
// factory library as PNG files, the data folder left exactly as it was.

#include "support/FactoryLibrary.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iterator>
#include <map>
#include <vector>

namespace
{
constexpr int frameWidth = 1024, frameHeight = 612;
const juce::Rectangle<int> tabStrip { 121, 10, 1017 - 121 + 1, 42 - 10 + 1 }; // the nine tabs' captions

const char* const pages[] = { "home",       "harmony", "effects",     "playrec", "hardware",
                              "finetuning", "midi",    "preferences", "keyboard" };

struct SnapshotRun
{
    int exitCode = -1; // -1 when it did not finish
    juce::String output; // standard output and error together
};

/** A local display number no X server serves here: no socket (named or
    abstract) and no lock file. Leaving DISPLAY unset is not enough, since
    JUCE then tries ":0.0", a real desktop's display. */
juce::String absentDisplay()
{
    const auto sockets = juce::File ("/proc/net/unix").loadFileAsString();
    for (int number = 4000;; ++number)
    {
        const auto name = juce::String (number);
        if (! sockets.contains ("/tmp/.X11-unix/X" + name + "\n")
            && ! sockets.contains ("/tmp/.X11-unix/X" + name + " ") && ! juce::File ("/tmp/.X11-unix/X" + name).exists()
            && ! juce::File ("/tmp/.X" + name + "-lock").exists())
            return "unix:" + name;
    }
}

SnapshotRun runKelSnapshot (const juce::StringArray& arguments, bool withDisplay = true)
{
    // env(1) gives that run only a display that cannot be reached: the
    // refusal must not depend on which X servers this machine runs.
    juce::StringArray command;
    if (! withDisplay)
        command.addArray ({ "/usr/bin/env", "DISPLAY=" + absentDisplay() });
    command.add (KEL_SNAPSHOT_PATH);
    command.addArray (arguments);

    juce::ChildProcess process;
    SnapshotRun run;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        ADD_FAILURE() << "cannot start " << KEL_SNAPSHOT_PATH;
        return run;
    }
    run.output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (60000))
    {
        process.kill();
        ADD_FAILURE() << "kel_snapshot did not finish";
        return run;
    }
    run.exitCode = (int) process.getExitCode();
    return run;
}

/** A 64-bit FNV-1a hash of a file's bytes (no cryptography module here). */
juce::String hashOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return "unreadable";
    juce::uint64 hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < bytes.getSize(); ++i)
        hash = (hash ^ (juce::uint8) bytes[i]) * 0x100000001b3ull;
    return juce::String::toHexString ((juce::int64) hash);
}

/** Every file and folder below the root, hidden ones too: its relative
    path, and for a file its size and a hash of its bytes. */
std::map<juce::String, juce::String> listing (const juce::File& root)
{
    std::map<juce::String, juce::String> entries;
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();
        entries[file.getRelativePathFrom (root)] =
            entry.isDirectory() ? juce::String ("folder") : juce::String (file.getSize()) + " " + hashOf (file);
    }
    return entries;
}

bool isOneColour (const juce::Image& image)
{
    const auto first = image.getPixelAt (0, 0);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != first)
                return false;
    return true;
}

bool sameIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

class KelSnapshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (kel::test::FactoryLibrary::copyTo (data.get()));
        // A first-run state that would cover every page with an overlay, and
        // French on file: the tool must show neither and rewrite nothing.
        ASSERT_TRUE (data.get()
                         .getChildFile ("kel_config.xml")
                         .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                           "<KEL_CONFIG hint_number=\"0\"><LANGUAGE language=\"fran\xc3\xa7"
                                           "ais\"/></KEL_CONFIG>\r\n"));
        ASSERT_TRUE (out.createDirectory());
    }

    void TearDown() override { out.deleteRecursively(); }

    juce::Image picture (const juce::String& name) const
    {
        return juce::ImageFileFormat::loadFrom (out.getChildFile (name + ".png"));
    }

    kel::test::TempDataFolder data;
    const juce::File out { juce::File::createTempFile ("kel-snapshots") };
};
} // namespace

TEST_F (KelSnapshotTest, DrawsEveryPageAndFrenchTabsWithoutTouchingTheDataFolder)
{
    const auto before = listing (data.get());
    const auto here = data.get().getFullPathName(), there = out.getFullPathName();

    const auto english = runKelSnapshot ({ "--data", here, "--out", there });
    ASSERT_EQ (english.exitCode, 0) << english.output;
    const auto french = runKelSnapshot ({ "--data", here, "--out", there, "--page", "home", "--language", "french" });
    ASSERT_EQ (french.exitCode, 0) << french.output;

    std::vector<juce::Image> shown;
    for (const auto* page : pages)
    {
        SCOPED_TRACE (page);
        const auto image = picture (juce::String (page) + "-english");
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (frameWidth, frameHeight));
        EXPECT_FALSE (isOneColour (image));
        // Alike pictures would mean a tab that led nowhere, or an overlay over all.
        for (size_t other = 0; other < shown.size(); ++other)
            EXPECT_FALSE (sameIn (image, shown[other], image.getBounds())) << "same as " << pages[other];
        shown.push_back (image);
    }

    const auto frenchHome = picture ("home-french");
    ASSERT_TRUE (frenchHome.isValid());
    EXPECT_EQ (frenchHome.getBounds(), juce::Rectangle<int> (frameWidth, frameHeight));
    EXPECT_FALSE (isOneColour (frenchHome));
    EXPECT_FALSE (sameIn (frenchHome, shown.front(), tabStrip)) << "the tabs did not change language";

    EXPECT_EQ (listing (data.get()), before);
    EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFilesAndDirectories), (int) std::size (pages) + 1);
}

TEST_F (KelSnapshotTest, RefusesWhatItCannotDoWithAMessageAndNoPicture)
{
    const auto here = data.get().getFullPathName(), there = out.getFullPathName();
    const auto aFile = out.getSiblingFile (out.getFileName() + ".txt");
    ASSERT_TRUE (aFile.replaceWithText ("not a folder"));

    const struct
    {
        const char* what;
        juce::StringArray arguments;
        bool withDisplay;
        int exitCode;
        juce::String mentions;
    } cases[] = {
        { "missing data folder", { "--data", here + "/nowhere", "--out", there }, true, 1, "nowhere" },
        { "output is a file", { "--data", here, "--out", aFile.getFullPathName() }, true, 1, aFile.getFullPathName() },
        { "unknown page", { "--data", here, "--out", there, "--page", "attic" }, true, 2, "usage:" },
        { "missing tune", { "--data", here, "--out", there, "--tune", here + "/none.bww" }, true, 1, "none.bww" },
        { "no X display", { "--data", here, "--out", there }, false, 1, "X display" },
    };

    const auto before = listing (data.get());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto run = runKelSnapshot (c.arguments, c.withDisplay);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE (run.output.contains (c.mentions)) << run.output;
        EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
    EXPECT_EQ (listing (data.get()), before);
    aFile.deleteFile();
}

TEST_F (KelSnapshotTest, PlayRecShowsATuneGivenAndTheShotsStayInTheBuildTree)
{
    // A BWW tune with a title and two comment lines.
    const auto tune = out.getSiblingFile (out.getFileName() + "-Fair Wind.bww");
    ASSERT_TRUE (
        tune.replaceWithText ("Bagpipe Reader:1.0\r\n\"Fair Wind\",(T,L,0,0,Times New Roman,16,700,0,0,18,0,0,0)\r\n"
                              "\"Retreat March\",(Y,C,0,0,Times New Roman,14,400,0,0,18,0,0,0)\r\n"
                              "\"Kelmara Pipers\",(M,R,0,0,Times New Roman,14,400,0,0,18,0,0,0)\r\n"
                              "& sharpf sharpc 4_4 LA_4 B_4 C_4 D_4 !I\r\n"));
    const auto here = data.get().getFullPathName();
    const auto shots = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("snapshots");
    const auto plain = runKelSnapshot ({ "--data", here, "--out", out.getFullPathName(), "--page", "playrec" });
    ASSERT_EQ (plain.exitCode, 0) << plain.output;
    const auto loaded = runKelSnapshot (
        { "--data", here, "--out", shots.getFullPathName(), "--page", "playrec", "--tune", tune.getFullPathName() });
    ASSERT_EQ (loaded.exitCode, 0) << loaded.output;
    const auto keyboard = runKelSnapshot ({ "--data", here, "--out", shots.getFullPathName(), "--page", "keyboard" });
    ASSERT_EQ (keyboard.exitCode, 0) << keyboard.output;
    tune.deleteFile();

    const auto withTune = juce::ImageFileFormat::loadFrom (shots.getChildFile ("playrec-english.png"));
    ASSERT_TRUE (withTune.isValid());
    EXPECT_TRUE (shots.getChildFile ("keyboard-english.png").existsAsFile());
    // The screen's title and comments show; the rest of the page is as without.
    const juce::Rectangle<int> titleAndComments { 40, 114 + 80, 392, 120 };
    EXPECT_FALSE (sameIn (withTune, picture ("playrec-english"), titleAndComments));
    EXPECT_TRUE (sameIn (withTune, picture ("playrec-english"), { 672, 114 + 8, 328, 344 })); // the metronome
}
