/*
 * These tests export a four-note MIDI tune to ABC text, hand that text to a typesetter program and
 * check that the PostScript it makes gets opened. Most build an AbcFixture, which loads the tune
 * and narrows PATH; the test then writes a shell script in place of the typesetter and calls
 * convert. The script's log shows the arguments it was run with, the opener records what was
 * shown, and the fixture's warnings show what the user was told. The program is looked for in the
 * local data folder first and on PATH after that. The recording test builds its own engine
 * fixture, and the last test runs whatever real typesetter it can find.
 */
#include "app/DataFolder.h"
#include "app/KelBoolParameter.h"
#include "app/MessageThreadPoller.h"
#include "app/ProgramRunner.h"
#include "input/AbcTypesetter.h"
#include "input/BWWFixture.h"
#include "support/RecordingDocumentOpener.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using kel::test::writeScript;

namespace
{
constexpr int ticksPerQuarter = 96;

// A MIDI tune at 120 quarter notes a minute: C D E F, a quarter each.
juce::File writeTune (const juce::File& target, bool sixEight = false)
{
    // 500000 is the length of a quarter in microseconds, which gives 120 quarters a minute. Each
    // note ends on the tick where the next begins (0, 96, 192, 288), so the tune has no rests and
    // ends at tick 384.
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    if (sixEight)
        track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (6, 8), 0);
    int tick = 0;
    for (int note : { 72, 74, 76, 77 })
    {
        track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), tick);
        track.addEvent (juce::MidiMessage::noteOff (1, note), tick + ticksPerQuarter);
        tick += ticksPerQuarter;
    }
    track.sort();
    track.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (track);
    // FileOutputStream appends to a file that exists, so the old one has to go first. The
    // six-eight test writes over a tune this way.
    target.deleteFile();
    juce::FileOutputStream out (target);
    EXPECT_TRUE (out.openedOk() && file.writeTo (out));
    return target;
}

// The unit is a sixteenth, so a quarter is written as 4. The key of E flat has E flat in its
// signature, so the tune's E natural needs the = sign.
const char* const expectedAbc =
    "X:1\nT:Reel\nC:Me\nR:unknown rythm\nM:4/4\nL:1/16\nQ:1/4=120\nK:Eb\n|: C4 D4=E4F4 |  :| \n";

// A player holding a MIDI tune, with a fake typesetter that logs its
// arguments (one a line) and writes what it is told to, and a recording
// opener. PATH holds only a folder of our own and the system's.
struct AbcFixture : kel::test::BWWFixture
{
    // The folder belongs to the base class, so it is ready when the path member is initialised
    // from bin(). With systemPrograms false PATH holds only that folder, and a typesetter
    // installed on the machine cannot be found through it.
    explicit AbcFixture (const juce::String& tuneName = "tune.MID", bool systemPrograms = true)
        : path ("PATH", bin().getFullPathName() + (systemPrograms ? ":/usr/bin:/bin" : ""))
    {
        bin().createDirectory();
        tune = writeTune (folder.get().getChildFile (tuneName));
        loadFile (tune);
        // Set after the load, and again by the six-eight test once it has reloaded, so the letters
        // in the ABC text are the MIDI notes' own names.
        set ({ { "PLAYER_DETUNE", 0 } }); // the MIDI transposition
    }

    // The limit is static and outlives the fixture, so a test that shortens it would otherwise
    // affect the ones after it.
    ~AbcFixture() { AbcTypesetter::setTimeLimitMs (ProgramRunner::defaultTimeLimitMs); }

    juce::File bin() const { return folder.get().getChildFile ("bin"); }
    juce::File log() const { return folder.get().getChildFile ("typesetter.log"); }
    juce::File abc() const { return juce::File (tune.getFullPathName() + ".abc"); }
    juce::File postScript() const { return juce::File (tune.getFullPathName() + ".ps"); }

    // A typesetter that logs its arguments, then runs the rest of the body.
    juce::File writeTypesetter (const juce::File& file,
                                const juce::String& rest = "printf '%%!PS-Adobe-3.0\\n' > \"$3\"")
    {
        // The log's first line is $0, the program's own path, and each argument follows on its own
        // line. The default body writes to $3 because the arguments are the ABC file, -O and the
        // PostScript file. The doubled %% is printf's way to print one percent sign.
        return writeScript (file, "for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                                      + log().getFullPathName() + "\"\n" + rest);
    }

    juce::File localTypesetter() const { return DataFolder::getLocal().getChildFile ("abcm2ps"); }

    bool convert() { return player.convertToABC ("Reel", "Me", 3, 3.0f); }

    kel::test::ScopedEnvironmentVariable path;
    // It is never handed to the player, so it has to exist while convert runs in order to catch
    // the document.
    kel::test::RecordingDocumentOpener opener;
    juce::File tune;
};

// Takes the bytes as they are, since loadFileAsString would drop a byte order mark and hide it
// from the comparison.
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return std::string ((const char*) block.getData(), block.getSize());
}
} // namespace

TEST (ConvertToAbc, WritesTheTextBesideTheTuneTypesetsItAndOpensThePostScript)
{
    AbcFixture f;
    // The typesetter takes its time: the export must wait for it.
    f.writeTypesetter (f.localTypesetter(), "sleep 0.3\nprintf '%%!PS-Adobe-3.0\\n' > \"$3\"");

    ASSERT_TRUE (f.convert());

    EXPECT_EQ (f.abc().getFileName(), "tune.MID.abc");
    EXPECT_EQ (f.postScript().getFileName(), "tune.MID.ps");
    EXPECT_EQ (bytesOf (f.abc()), expectedAbc);
    EXPECT_EQ (f.log().loadFileAsString(), f.localTypesetter().getFullPathName() + "\n" + f.abc().getFullPathName()
                                               + "\n-O\n" + f.postScript().getFullPathName() + "\n");
    EXPECT_TRUE (f.postScript().loadFileAsString().startsWith ("%!PS-Adobe"));
    EXPECT_EQ (f.opener.opened, juce::StringArray { f.postScript().getFullPathName() });
    EXPECT_TRUE (f.warnings.warnings.empty());
}

TEST (ConvertToAbc, TypesetterFailuresWarnAndOpenNothing)
{
    struct Case
    {
        const char* what;
        // Every body but the null one runs with the system folders on PATH, because the script
        // needs sleep from there. The test's own folder comes first, so its script is found before
        // an installed typesetter.
        const char* body; // the PATH typesetter's; null: none anywhere
        const char* found; // in the warning
    };
    // An exit code of 0 is not enough for success when no file appears. In the last case exec
    // makes the shell become sleep, so the process that is stopped is the sleeping one and no
    // child is left behind.
    const Case cases[] = {
        { "missing", nullptr, "abcm2ps not found" },
        { "no file", "exit 0", "no file written" },
        { "warnings only, no file", "exit 1", "ended with code 1" },
        { "never ends", "exec sleep 60", "stopped after 0.3 s" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AbcFixture f ("tune.MID", c.body != nullptr);
        if (c.body != nullptr)
            f.writeTypesetter (f.bin().getChildFile ("abcm2ps"), c.body);
        // The stale output must be gone after a failure, or it could pass for the new result.
        f.postScript().replaceWithText ("an old file that must not be shown");
        AbcTypesetter::setTimeLimitMs (300);

        EXPECT_FALSE (f.convert());
        // The ABC text is complete even though typesetting failed, since it is written before the
        // typesetter runs.
        EXPECT_EQ (bytesOf (f.abc()), expectedAbc);
        EXPECT_FALSE (f.postScript().exists());
        EXPECT_TRUE (f.opener.opened.isEmpty());
        ASSERT_EQ (f.warnings.warnings.size(), 1u);
        EXPECT_EQ (f.warnings.warnings[0].title, "ABC typesetting failed");
        EXPECT_TRUE (f.warnings.warnings[0].message.startsWith (f.postScript().getFullPathName() + "\n"));
        EXPECT_TRUE (f.warnings.warnings[0].message.contains (c.found)) << f.warnings.warnings[0].message;
    }
}

TEST (ConvertToAbc, PassesOverALocalTypesetterOthersCanWrite)
{
    AbcFixture f;
    const auto onPath = f.writeTypesetter (f.bin().getChildFile ("abcm2ps"));
    const auto local = f.writeTypesetter (f.localTypesetter());

    // Others may write to the file in each of these modes, and its owner may still run it, so
    // write permission is the only ground for passing it over. The trace prints the mode in
    // decimal: 0722 shows as 466.
    for (const int mode : { 0722, 0702, 0777 })
    {
        SCOPED_TRACE (mode);
        ::chmod (local.getFullPathName().toRawUTF8(), (mode_t) mode);
        EXPECT_EQ (AbcTypesetter::find(), onPath);
    }
    ::chmod (local.getFullPathName().toRawUTF8(), 0755);
    EXPECT_EQ (AbcTypesetter::find(), local);
    ::chmod (local.getFullPathName().toRawUTF8(), 0644); // not executable
    EXPECT_EQ (AbcTypesetter::find(), onPath);

    // Another user's program, even one only they may write.
    ::chmod (local.getFullPathName().toRawUTF8(), 0755);
    constexpr uid_t someoneElse = 65534;
    // Only root may give a file away, so for other users this last check is left out. A group of
    // -1 leaves the group as it is.
    if (::getuid() == 0 && ::chown (local.getFullPathName().toRawUTF8(), someoneElse, (gid_t) -1) == 0)
    {
        EXPECT_EQ (AbcTypesetter::find(), onPath);
    }
}

TEST (ConvertToAbc, AnAbcFileThatCannotBeWrittenRunsNoTypesetter)
{
    AbcFixture f;
    f.writeTypesetter (f.bin().getChildFile ("abcm2ps"));
    f.abc().replaceWithText ("an earlier export");
    {
        // The limit is far below the length of the ABC text, so writing it fails. The inner braces
        // end the limit before the results are read.
        kel::test::ScopedFileSizeLimit fullDisk (8);
        EXPECT_FALSE (f.convert());
    }
    // The earlier export survives whole, neither emptied nor cut short.
    EXPECT_EQ (f.abc().loadFileAsString(), "an earlier export");
    EXPECT_FALSE (f.log().exists());
    EXPECT_TRUE (f.opener.opened.isEmpty());
    ASSERT_EQ (f.warnings.warnings.size(), 1u);
    EXPECT_EQ (f.warnings.warnings[0].title, "File not written");
    EXPECT_EQ (f.warnings.warnings[0].message, f.abc().getFullPathName());
}

TEST (ConvertToAbc, ATuneNamedLikeACommandIsTakenLiterally)
{
    // The name holds a command substitution in both spellings, both kinds of quotes, spaces and a
    // semicolon, each of which a shell would act on if the name reached it unquoted.
    AbcFixture f ("reel $(touch pwned) `touch pwned` \"q\" 'a;b' x.MID");
    f.writeTypesetter (f.bin().getChildFile ("abcm2ps"));
    const juce::File cwd = juce::File::getCurrentWorkingDirectory();
    // A relative touch would create its file in the working directory, so the test moves to the
    // folder where its last line looks for it.
    f.folder.get().setAsCurrentWorkingDirectory();

    // This is an EXPECT because an ASSERT would leave the function before the working directory is
    // put back.
    EXPECT_TRUE (f.convert());
    cwd.setAsCurrentWorkingDirectory();

    EXPECT_EQ (bytesOf (f.abc()), expectedAbc);
    EXPECT_TRUE (f.log().loadFileAsString().endsWith ("\n" + f.abc().getFullPathName() + "\n-O\n"
                                                      + f.postScript().getFullPathName() + "\n"));
    EXPECT_TRUE (f.postScript().existsAsFile());
    EXPECT_EQ (f.opener.opened, juce::StringArray { f.postScript().getFullPathName() });
    EXPECT_FALSE (f.folder.get().getChildFile ("pwned").exists());
}

TEST (ConvertToAbc, DoesNothingWithoutAMidiTune)
{
    AbcFixture f;
    f.writeTypesetter (f.bin().getChildFile ("abcm2ps"));
    f.loadText (juce::String (kel::test::bwwHeader)
                    + "\"Air\",(T,L,0,0,Times New Roman,16,700,0,0,18,0,0,0)\r\n"
                      "& sharpf sharpc 4_4 I! LA_4 B_4 !I\r\n",
                "air.bww");
    // If the text had failed to replace the MIDI tune, the checks below would be testing the wrong
    // tune.
    ASSERT_FALSE (f.player.isMidiTune());

    EXPECT_FALSE (f.convert());
    EXPECT_FALSE (f.folder.get().getChildFile ("air.bww.abc").exists());
    EXPECT_FALSE (f.log().exists());
}

TEST (ConvertToAbc, ASixEightFileCountsBeatsOfTwoQuarters)
{
    AbcFixture f;
    f.writeTypesetter (f.bin().getChildFile ("abcm2ps"));
    // Writes over the fixture's own tune file, so abc() and postScript() still name the right
    // outputs.
    f.loadFile (writeTune (f.tune, true));
    f.set ({ { "PLAYER_DETUNE", 0 } });

    ASSERT_TRUE (f.convert());
    // With two quarters to the beat, 120 quarters a minute become 60 beats, and each quarter
    // shrinks from 4 units to 2. All four notes then fit in half the space they take in
    // expectedAbc.
    EXPECT_TRUE (f.abc().loadFileAsString().endsWith ("Q:1/4=60\nK:Eb\n|: C2D2 =E2F2 :| \n"));
}

TEST (ConvertToAbc, ATakesFilesLieBesideItInThePrivateFolder)
{
    kel::test::EngineFixture f;
    kel::test::RecordingDocumentOpener opener;
    writeScript (DataFolder::getLocal().getChildFile ("abcm2ps"), "printf '%%!PS-Adobe-3.0\\n' > \"$3\"");

    // A note struck a second into the take, as after a count-in.
    constexpr int tenMs = 441;
    auto& take = f.param<KelBoolParameter> ("PLAYER_ISRECORDING");
    take.setValue (true, false);
    // 200 blocks of 10 ms make a take of two seconds, with the note sounding from 1 s to 1.5 s.
    // The poll after every 50th block does the message thread's work, and the last one comes after
    // the note has ended.
    for (int i = 0; i < 200; ++i)
    {
        if (i == 100)
            f.block ({ juce::MidiMessage::noteOn (16, 72, (juce::uint8) 100) }, tenMs);
        else if (i == 150)
            f.block ({ juce::MidiMessage::noteOff (16, 72) }, tenMs);
        else
            f.block ({}, tenMs);
        if (i % 50 == 49)
            MessageThreadPoller::pollNow();
    }
    take.setValue (false, false);
    ASSERT_TRUE (f.engine->isTemporaryMidiRecording());

    ASSERT_TRUE (f.engine->getTunePlayer()->convertToABC ("Take", "", 3, 3.0f));
    const auto folder = DataFolder::getTemporary();
    EXPECT_EQ (KelSource::getTemporaryMidiFile().getParentDirectory(), folder);
    EXPECT_TRUE (folder.getChildFile ("tempo.MID.abc").existsAsFile());
    EXPECT_EQ (opener.opened, juce::StringArray { folder.getChildFile ("tempo.MID.ps").getFullPathName() });
    EXPECT_TRUE (f.warnings.warnings.empty());
}

TEST (ConvertToAbc, TheRealTypesetterMakesPostScript)
{
    AbcFixture f;
    // find returns an empty File when there is no typesetter. The fixture's PATH reaches only
    // /usr/bin and /bin, so a program installed elsewhere on the machine's PATH counts as missing.
    if (AbcTypesetter::find() == juce::File())
        GTEST_SKIP() << "abcm2ps is not installed";

    ASSERT_TRUE (f.convert());
    EXPECT_TRUE (f.postScript().loadFileAsString().startsWith ("%!PS-Adobe"));
    EXPECT_EQ (f.opener.opened.size(), 1);
}
