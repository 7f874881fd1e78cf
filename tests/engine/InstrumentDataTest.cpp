/*
 * Writes small sound files and instrument XML into a temporary folder, or a zip held in memory,
 * loads them through InstrumentData and checks what each SampleData makes of them. Names and
 * numbers are read when the instrument is built; audio is decoded when addUser takes the first
 * user and freed when removeUser gives back the last, so the tests pair the two calls. Loop points
 * are checked after decoding, as they depend on the audio's length. A change of held rate takes
 * two steps, prepareHeldRate and then applyHeldRate. Refusals show up as entries in a recording
 * warning presenter.
 */
#include "engine/InstrumentData.h"

#include "app/DirectoryManagerGroup.h"
#include "support/TestSupport.h"
#include "support/WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <unistd.h>

namespace
{
class InstrumentDataTest : public ::testing::Test
{
protected:
    // Runs after the members below are built, so the temporary folder exists, and the catalogue
    // has been made from it before these files are written.
    InstrumentDataTest()
    {
        // A 5000-frame mono ramp and a stereo file, beside the instrument files.
        kel::test::writeSoundFile (root().getChildFile ("mono.wav"), 5000, 1, 44100, kel::test::rampValue);
        kel::test::writeSoundFile (root().getChildFile ("stereo.WAV"), 5000, 2, 48000, kel::test::rampValue);
        // The next two files differ in name only, so a different outcome for them can come only
        // from the extension.
        kel::test::writeSoundFile (root().getChildFile ("tone.aiff"), 5000, 1, 44100, kel::test::rampValue);
        kel::test::writeSoundFile (root().getChildFile ("tone.aif"), 5000, 1, 44100, kel::test::rampValue);
    }

    juce::File root() const { return folder.get(); }

    // Each call overwrites the same test.CHT, so a test can build one instrument after another
    // without leaving files to tidy up.
    std::unique_ptr<InstrumentData> instrument (const juce::String& xml)
    {
        root().getChildFile ("test.CHT").replaceWithText (xml);
        return std::make_unique<InstrumentData> ("test.CHT", entry());
    }

    // One sample from a SAMPLE element's inner fields.
    std::unique_ptr<InstrumentData> sample (const juce::String& fields)
    {
        return instrument ("<KEL_INSTRUMENT NAME=\"T\"><SAMPLE>" + fields + "</SAMPLE></KEL_INSTRUMENT>");
    }

    DirectoryManager* entry() { return catalogue.getCorrespondingManager (root().getFullPathName()); }

    // The sample is refused: nothing decoded, one warning.
    void expectRefused (SampleData& s, const juce::String& title, const juce::String& message)
    {
        // Needs an empty warning list on entry, since exactly one warning is expected; callers
        // that loop clear it first. A refused sample still counts its user, so the removal at the
        // end must bring the count back to 0.
        s.addUser();
        EXPECT_FALSE (s.isLoaded());
        EXPECT_EQ (s.getAudio().getNumSamples(), 0);
        ASSERT_EQ (warnings.warnings.size(), 1u);
        EXPECT_EQ (warnings.warnings[0].title, title);
        EXPECT_EQ (warnings.warnings[0].message, message);
        s.removeUser();
        EXPECT_EQ (s.getUsers(), 0);
    }

    // Declaration order matters: catalogue is initialised from this folder's path, so folder has
    // to come first.
    kel::test::TempDataFolder folder;
    kel::test::RecordingWarningPresenter warnings;
    DirectoryManagerGroup catalogue { folder.get().getFullPathName() };
};
} // namespace

TEST_F (InstrumentDataTest, ReadsNamesNumbersAndDefaults)
{
    // Neither the root's tag nor the children's tags are checked: OTHER_TAG yields a second sample
    // just as SAMPLE does, and the missing NAME attribute gives "DEFAULT".
    auto bare = instrument ("<ANY_ROOT><SAMPLE/><OTHER_TAG><NAME>second</NAME></OTHER_TAG></ANY_ROOT>");
    EXPECT_EQ (bare->getName(), "DEFAULT");
    EXPECT_EQ (bare->getBb3(), 70);
    ASSERT_EQ (bare->getNumSamples(), 2);
    EXPECT_EQ (bare->getSampleDataByName ("second"), 1);
    // Names are matched with case, and -1 stands for no match.
    EXPECT_EQ (bare->getSampleDataByName ("SECOND"), -1);
    EXPECT_EQ (bare->getSampleDataName (1), "second");

    const auto* d = bare->getSample (0);
    EXPECT_EQ (d->getName(), "");
    EXPECT_EQ (d->getFileName(), "");
    EXPECT_EQ (d->getFrequency(), 0.0);
    EXPECT_EQ (d->getPitch(), 1.0);
    EXPECT_EQ (d->getGain(), 1.0);
    EXPECT_EQ (d->getNote(), 0);
    EXPECT_EQ (d->getLoopStart(), 0);
    EXPECT_EQ (d->getCrossfade(), 0);

    // Numbers are read from the front of the text and the rest is dropped: "440.5Hz" gives 440.5
    // and "12abc" gives 12, while "abc" has no leading digits and gives 0.
    auto full = instrument ("<KEL_INSTRUMENT NAME=\"GHB\" Bb3=\"72\"><SAMPLE><NAME>A</NAME><FILE>mono.wav</FILE>"
                            "<FREQ>440.5Hz</FREQ><PITCH>1.01</PITCH><GAIN>0.5</GAIN><NOTE>12abc</NOTE>"
                            "<START>100</START><END>900</END><CROSS>50</CROSS><SEARCHMAX>TRUE</SEARCHMAX></SAMPLE>"
                            "<SAMPLE><NOTE>abc</NOTE><SEARCHMAX>1</SEARCHMAX></SAMPLE></KEL_INSTRUMENT>");
    EXPECT_EQ (full->getName(), "GHB");
    EXPECT_EQ (full->getBb3(), 72);
    const auto* a = full->getSample (0);
    EXPECT_DOUBLE_EQ (a->getFrequency(), 440.5);
    EXPECT_DOUBLE_EQ (a->getPitch(), 1.01);
    EXPECT_DOUBLE_EQ (a->getGain(), 0.5);
    EXPECT_EQ (a->getNote(), 12);
    EXPECT_EQ (a->getLoopStart(), 100);
    EXPECT_EQ (a->getLoopEnd(), 900);
    EXPECT_EQ (a->getCrossfade(), 50);
    EXPECT_FALSE (a->getSearchMax()); // the word reads as a number: 0
    EXPECT_EQ (full->getSample (1)->getNote(), 0);
    EXPECT_TRUE (full->getSample (1)->getSearchMax());
}

TEST_F (InstrumentDataTest, AMissingOrUnreadableFileGivesAnEmptyInstrument)
{
    // The elements are never closed, so the XML does not parse. The name is then empty, not the
    // "DEFAULT" of a readable file without one, and no warning is shown.
    auto broken = instrument ("<KEL_INSTRUMENT NAME=\"x\"><SAMPLE>");
    EXPECT_EQ (broken->getName(), "");
    EXPECT_EQ (broken->getBb3(), 70);
    EXPECT_EQ (broken->getNumSamples(), 0);
    EXPECT_TRUE (warnings.warnings.empty());

    // An absent file leaves the same empty instrument, but unlike the unparsable one it is
    // reported.
    InstrumentData missing ("absent.CHT", entry());
    EXPECT_EQ (missing.getName(), "");
    EXPECT_EQ (missing.getNumSamples(), 0);
    ASSERT_EQ (warnings.warnings.size(), 1u);
    EXPECT_EQ (warnings.warnings[0].title, "Sample File No Found");
}

TEST_F (InstrumentDataTest, KeepsTheAudioUpToTwoFramesAfterTheLoop)
{
    struct Case
    {
        const char* end;
        int loopEnd, framesKept;
    };
    // The file has 5000 frames and two must remain after the loop, so the loop ends at 4998 at the
    // latest. An end that is absent, zero, negative or beyond that becomes 4998; an end of 1000 is
    // kept, and with it 1002 frames.
    const Case cases[] = { { nullptr, 4998, 5000 }, { "0", 4998, 5000 },    { "4999", 4998, 5000 },
                           { "5000", 4998, 5000 },  { "1000", 1000, 1002 }, { "-5", 4998, 5000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.end != nullptr ? c.end : "absent");
        const juce::String end = c.end != nullptr ? "<END>" + juce::String (c.end) + "</END>" : "";
        auto inst = sample ("<FILE>mono.wav</FILE><FREQ>440</FREQ><START>200</START>" + end);
        auto* s = inst->getSample (0);
        s->addUser();
        ASSERT_TRUE (s->isLoaded());
        EXPECT_EQ (s->getLoopEnd(), c.loopEnd);
        EXPECT_EQ (s->getFramesKept(), c.framesKept);
        EXPECT_EQ (s->getAudio().getNumSamples(), c.framesKept);
        // The second frame after the loop is a copy of the loop's first frame, here frame 200, and
        // not what the file holds at that place.
        EXPECT_EQ (s->getAudio().getSample (0, c.loopEnd + 1), s->getAudio().getSample (0, 200));
        EXPECT_EQ (s->getFileSampleRate(), 44100.0);
        s->removeUser();
    }
}

TEST_F (InstrumentDataTest, DecodesByExtensionAndChannelCount)
{
    struct Case
    {
        const char* file;
        bool loads;
        bool stereo;
    };
    // Upper-case WAV is accepted, whereas .aif is refused although its content matches the .aiff.
    // No mono.flac exists in the folder, so that row fails in any case.
    const Case cases[] = { { "mono.wav", true, false },
                           { "stereo.WAV", true, true },
                           { "tone.aiff", true, false },
                           { "tone.aif", false, false },
                           { "mono.flac", false, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        auto inst = sample ("<FILE>" + juce::String (c.file) + "</FILE><FREQ>440</FREQ>");
        auto* s = inst->getSample (0);
        s->addUser();
        EXPECT_EQ (s->isLoaded(), c.loads);
        if (c.loads)
        {
            const auto& audio = s->getAudio();
            // Two channels are held even for a mono file, whose single channel then appears in
            // both.
            const float left = audio.getSample (0, 10), right = audio.getSample (1, 10);
            EXPECT_NEAR (left, kel::test::rampValue (0, 10), 1e-3);
            EXPECT_NEAR (right, c.stereo ? kel::test::rampValue (1, 10) : left, 1e-3);
        }
        s->removeUser();
        EXPECT_EQ (s->getUsers(), 0);
    }
}

TEST_F (InstrumentDataTest, UsersShareOneDecodeAndTheLastOneFreesIt)
{
    auto inst = sample ("<FILE>mono.wav</FILE><FREQ>440</FREQ>");
    auto* s = inst->getSample (0);
    s->addUser();
    ASSERT_TRUE (s->isLoaded());

    // With the file gone, only a new decode could fail.
    root().getChildFile ("mono.wav").deleteFile();
    s->addUser();
    EXPECT_TRUE (s->isLoaded());
    EXPECT_EQ (s->getUsers(), 2);

    // The first removal leaves one user and the audio stays; the second brings the count to 0 and
    // empties the buffer.
    s->removeUser();
    EXPECT_TRUE (s->isLoaded());
    s->removeUser();
    EXPECT_FALSE (s->isLoaded());
    EXPECT_EQ (s->getAudio().getNumSamples(), 0);

    // Taking it again decodes again: the missing file is reported, the count still balances.
    s->addUser();
    EXPECT_FALSE (s->isLoaded());
    // A failed decode still counts its user. Callers can therefore pair addUser and removeUser
    // without looking at isLoaded first.
    EXPECT_EQ (s->getUsers(), 1);
    ASSERT_EQ (warnings.warnings.size(), 1u);
    EXPECT_EQ (warnings.warnings[0].message, root().getChildFile ("mono.wav").getFullPathName());
    s->removeUser();
    EXPECT_EQ (s->getUsers(), 0);
}

TEST_F (InstrumentDataTest, BadValuesAreMendedOrRefusedAtLoad)
{
    struct Case
    {
        const char* fields;
        bool loads;
        double pitch;
        int start, end, cross;
    };
    // A frequency that is absent, zero or negative refuses the sample; other bad values are
    // mended. A start of 3000 past an end of 1000 goes back to 0, and a crossfade of 5000 is cut
    // to the loop's length, 1000 - 200 = 800.
    const Case cases[] = {
        { "<FREQ>0</FREQ>", false, 1, 0, 0, 0 },
        { "<FREQ>-440</FREQ>", false, 1, 0, 0, 0 },
        { "", false, 1, 0, 0, 0 }, // no frequency at all
        { "<FREQ>440</FREQ><PITCH>0</PITCH>", true, 1, 0, 4998, 0 },
        { "<FREQ>440</FREQ><PITCH>-2</PITCH>", true, 1, 0, 4998, 0 },
        { "<FREQ>440</FREQ><START>-10</START><CROSS>-3</CROSS>", true, 1, 0, 4998, 0 },
        { "<FREQ>440</FREQ><START>3000</START><END>1000</END>", true, 1, 0, 1000, 0 },
        { "<FREQ>440</FREQ><START>200</START><END>1000</END><CROSS>5000</CROSS>", true, 1, 200, 1000, 800 },
        { "<FREQ>440</FREQ><START>200</START><END>1000</END><CROSS>100</CROSS>", true, 1, 200, 1000, 100 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fields);
        auto inst = sample ("<FILE>mono.wav</FILE>" + juce::String (c.fields));
        auto* s = inst->getSample (0);
        // Whether the sample can be used is known from its fields alone, before any audio is
        // decoded.
        EXPECT_EQ (s->isUsable(), c.loads);
        EXPECT_EQ (s->getPitch(), c.pitch);
        s->addUser();
        EXPECT_EQ (s->isLoaded(), c.loads);
        if (c.loads)
        {
            EXPECT_EQ (s->getLoopStart(), c.start);
            EXPECT_EQ (s->getLoopEnd(), c.end);
            EXPECT_EQ (s->getCrossfade(), c.cross);
            // The crossfade never reaches past the loop's end, whatever the fields said.
            EXPECT_LE (s->getLoopStart() + s->getCrossfade(), s->getLoopEnd());
        }
        s->removeUser();
    }
}

namespace
{
// A 100-frame mono sample whose header fields are overwritten by patch.
juce::File writePatchedSample (const juce::File& file, const std::function<void (juce::MemoryBlock&)>& patch)
{
    kel::test::writeSoundFile (file, 100, 1, 44100, kel::test::rampValue);
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    // The patch edits the bytes of a valid file in place, so the header can be made to contradict
    // audio that is really there.
    patch (bytes);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}
} // namespace

TEST_F (InstrumentDataTest, AHeaderClaimingMoreThanTheFileHoldsDecodesOnlyWhatIsThere)
{
    using kel::test::findChunk;
    using kel::test::patchField;
    // Each row is a file of 100 real frames whose header claims far more audio.
    struct Case
    {
        const char* file;
        juce::uint32 claimedAudioBytes;
    };
    // 0xfffffff0 is the 4 GB claim that used to abort with bad_alloc; 512 MB passed 6 GB across a library.
    const Case cases[] = { { "bomb4g.wav", 0xfffffff0u },
                           { "bomb512m.wav", 512u * 1024 * 1024 },
                           { "bomb.aiff", 0x7ffffff0u } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto file = writePatchedSample (root().getChildFile (c.file), [&] (juce::MemoryBlock& b) {
            if (juce::String (c.file).endsWith (".wav"))
            {
                // RIFF numbers are little-endian, AIFF ones big-endian, hence the extra true in
                // the other branch. A chunk starts with a 4-byte id and a 4-byte size, so its size
                // field lies 4 bytes in.
                patchField (b, 4, c.claimedAudioBytes, 4); // RIFF size
                patchField (b, findChunk (b, "data") + 4, c.claimedAudioBytes, 4); // data size
            }
            else
            {
                patchField (b, 4, c.claimedAudioBytes, 4, true); // FORM size
                // The frame count follows the id, the size and the 2-byte channel count, so it
                // lies 10 bytes into COMM. Half the claimed bytes, as a 16-bit mono frame takes
                // two.
                patchField (b, findChunk (b, "COMM") + 10, c.claimedAudioBytes / 2, 4, true); // frames
                patchField (b, findChunk (b, "SSND") + 4, c.claimedAudioBytes, 4, true); // data size
            }
        });
        ASSERT_LT (file.getSize(), 400);

        auto inst = sample ("<FILE>" + juce::String (c.file) + "</FILE><FREQ>440</FREQ>");
        auto* s = inst->getSample (0);
        s->addUser();
        ASSERT_TRUE (s->isLoaded());
        // The length comes from the audio present: 100 frames kept, and a loop ending at 100 - 2 =
        // 98.
        EXPECT_EQ (s->getFramesKept(), 100);
        EXPECT_EQ (s->getAudio().getNumSamples(), 100);
        EXPECT_EQ (s->getLoopEnd(), 98);
        EXPECT_NEAR (s->getAudio().getSample (0, 98), kel::test::rampValue (0, 98), 1e-3); // the last frame played
        s->removeUser();
    }
    EXPECT_TRUE (warnings.warnings.empty());
}

TEST_F (InstrumentDataTest, ASampleTheReaderCannotUseIsRefusedAsUnreadable)
{
    using kel::test::findChunk;
    using kel::test::patchField;
    struct Case
    {
        const char* what;
        // Counted from the chunk's id: the channel count lies at 10, the sample rate at 12 and the
        // bits per sample at 22. An offset of -1 means that nothing is patched.
        int offsetInFmt, width; // the field of the "fmt " chunk overwritten
        juce::uint32 value;
    };
    const Case cases[] = {
        { "rate 0", 12, 4, 0 },    { "no channels", 10, 2, 0 },      { "12-bit", 22, 2, 12 },
        { "7-bit", 22, 2, 7 },     { "3000 channels", 10, 2, 3000 }, // a frame wider than JUCE's read buffer: its reader used to spin forever
        { "too short", -1, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        warnings.warnings.clear();
        const auto file = root().getChildFile ("bad.wav");
        // The short file is well formed but has only two frames, which leaves nothing for a loop
        // once two frames are set aside after it.
        if (c.offsetInFmt < 0)
            kel::test::writeSoundFile (file, 2, 1, 44100, kel::test::rampValue);
        else
            writePatchedSample (file, [&] (juce::MemoryBlock& b) {
                patchField (b, findChunk (b, "fmt ") + c.offsetInFmt, c.value, c.width);
            });

        auto inst = sample ("<FILE>bad.wav</FILE><FREQ>440</FREQ>");
        expectRefused (*inst->getSample (0), SampleData::unreadableTitle, file.getFullPathName());
    }
}

TEST_F (InstrumentDataTest, ASampleLongerThanTheLimitIsRefused)
{
    // 8-bit mono, one frame past the limit; the file is sparse, so it costs no disk.
    const auto file = root().getChildFile ("long.wav");
    juce::int64 dataStart = 0;
    writePatchedSample (file, [&] (juce::MemoryBlock& b) {
        // Remembers where the audio begins, past the chunk's id and size, so that the file can be
        // stretched to the right length below.
        dataStart = kel::test::findChunk (b, "data") + 8;
        const int fmt = kel::test::findChunk (b, "fmt ");
        // Turns the 16-bit header into an 8-bit one: bytes per second, bytes per frame and bits
        // per sample have to agree. With one byte per frame, the data size equals the number of
        // frames.
        kel::test::patchField (b, fmt + 16, 44100, 4);
        kel::test::patchField (b, fmt + 20, 1, 2);
        kel::test::patchField (b, fmt + 22, 8, 2);
        kel::test::patchField (b, kel::test::findChunk (b, "data") + 4, SampleData::maxFrames + 1u, 4);
    });
    // Here truncate lengthens the file. The claim has to be backed by real length, because a
    // header that merely claims too much is decoded for the frames that are there.
    ASSERT_EQ (truncate (file.getFullPathName().toRawUTF8(), (off_t) (dataStart + SampleData::maxFrames + 1)), 0);

    auto inst = sample ("<FILE>long.wav</FILE><FREQ>440</FREQ>");
    expectRefused (*inst->getSample (0), SampleData::unreadableTitle, file.getFullPathName());
}

TEST_F (InstrumentDataTest, ASampleInAnArchiveIsRefusedAsUnreadableByItsEntryName)
{
    // Uses the 12-bit header that is refused in a folder as well, so the archive changes only the
    // name in the warning: the entry's, not a path on disk.
    const auto wav = writePatchedSample (root().getChildFile ("src.wav"), [] (juce::MemoryBlock& b) {
        kel::test::patchField (b, kel::test::findChunk (b, "fmt ") + 22, 12, 2);
    });
    const juce::String xml = "<KEL_INSTRUMENT NAME=\"T\"><SAMPLE><FILE>s/bad.wav</FILE><FREQ>440</FREQ></SAMPLE>"
                             "</KEL_INSTRUMENT>";
    juce::ZipFile::Builder builder;
    // The builder takes ownership of the stream, and the stream keeps its own copy of the text
    // because of the true argument.
    builder.addEntry (new juce::MemoryInputStream (xml.toRawUTF8(), xml.getNumBytesAsUTF8(), true), 9, "i.CHT",
                      juce::Time (2020, 0, 1, 0, 0));
    builder.addFile (wav, 9, "s/bad.wav");
    juce::MemoryOutputStream zip;
    builder.writeToStream (zip, nullptr);

    // Reads the zip from memory. The zip stream is declared earlier and so outlives both the
    // archive and the instrument.
    DirectoryManager archive (zip.getData(), zip.getDataSize());
    InstrumentData inst ("i.CHT", &archive);
    ASSERT_NE (inst.getSample (0), nullptr);
    expectRefused (*inst.getSample (0), SampleData::unreadableTitle, "s/bad.wav");
}

TEST_F (InstrumentDataTest, AnUndecodableSampleIsToldApartFromAMissingOne)
{
    // The table rows hold these very pointers, and the comparisons further down compare addresses,
    // not text. A row with its own string literal might not match either of them.
    const char* const unreadable = SampleData::unreadableTitle;
    const char* const missing = "missing";
    struct Case
    {
        const char* file;
        int formatTag, bits; // formatTag 0: no file at all
        const char* warning; // nullptr: none
        juce::uint32 claim = 0; // a chunk before the audio saying it holds this many bytes
    };
    // The format tags are those of the WAV standard: 1 is PCM, 3 floating point, 6 and 7 A-law and
    // mu-law, 2 and 0x11 two kinds of ADPCM. Only the plain 16-bit PCM row is expected to load.
    const Case cases[] = {
        { "good.wav", 1, 16, nullptr },
        { "absent.wav", 0, 0, missing },
        { "alaw.wav", 6, 8, unreadable },
        { "mulaw.wav", 7, 8, unreadable },
        { "adpcm.wav", 2, 4, unreadable },
        { "ima.wav", 0x11, 4, unreadable },
        { "double.wav", 3, 64, unreadable },
        { "claims_4_GB.wav", 1, 16, unreadable, 0xfffffff0u }, // read at its claim, it took gigabytes
    };

    for (const bool inArchive : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.file) + (inArchive ? " in an archive" : " in a folder"));
            warnings.warnings.clear();
            const auto file = root().getChildFile (c.file);
            // The second pass uses the same names, so what the folder pass left is removed first;
            // the absent row then really has no file.
            file.deleteFile();
            if (c.formatTag != 0)
            {
                ASSERT_TRUE (kel::test::writeWavWithFormat (file, c.formatTag, 1, c.bits, 400, 44100, c.claim));
            }

            const juce::String entryName = inArchive ? "s/" + juce::String (c.file) : juce::String (c.file);
            const juce::String xml = "<KEL_INSTRUMENT NAME=\"T\"><SAMPLE><FILE>" + entryName
                                     + "</FILE><FREQ>440</FREQ></SAMPLE></KEL_INSTRUMENT>";
            // Declared outside the branch so that its bytes last as long as the archive that reads
            // them.
            juce::MemoryOutputStream zip;
            if (inArchive)
            {
                juce::ZipFile::Builder builder;
                builder.addEntry (new juce::MemoryInputStream (xml.toRawUTF8(), xml.getNumBytesAsUTF8(), true), 9,
                                  "i.CHT", juce::Time (2020, 0, 1, 0, 0));
                if (c.formatTag != 0)
                    builder.addFile (file, 9, entryName);
                builder.writeToStream (zip, nullptr);
            }
            root().getChildFile ("i.CHT").replaceWithText (xml);
            const auto archive =
                inArchive ? std::make_unique<DirectoryManager> (zip.getData(), zip.getDataSize()) : nullptr;
            InstrumentData inst ("i.CHT", inArchive ? archive.get() : entry());
            auto* s = inst.getSample (0);
            ASSERT_NE (s, nullptr);

            // Captures only what addUser prints, so the diagnostic line looked for below must come
            // from this one decode.
            testing::internal::CaptureStdout();
            s->addUser();
            const auto lines = juce::String (testing::internal::GetCapturedStdout());
            EXPECT_EQ (s->isLoaded(), c.warning == nullptr);

            const auto named = inArchive ? entryName : file.getFullPathName();
            // Title and message are compared as a complete list, so a second or duplicate warning
            // fails too. The title for a missing sample differs between archive and folder, down
            // to a leading space.
            std::vector<std::pair<juce::String, juce::String>> expected;
            if (c.warning == unreadable)
                expected.emplace_back (unreadable, named);
            else if (c.warning == missing)
                expected.emplace_back (inArchive ? " File No Found" : "Sample File No Found", named);
            std::vector<std::pair<juce::String, juce::String>> shown;
            for (const auto& w : warnings.warnings)
                shown.emplace_back (w.title, w.message);
            EXPECT_EQ (shown, expected);
            // Its own diagnostic line names the file too.
            EXPECT_EQ (lines.contains ("cannot be decoded") && lines.contains (named), c.warning == unreadable)
                << lines;
            s->removeUser();
        }
    }
}

TEST_F (InstrumentDataTest, NumbersTooLargeForTheAudioAreHeldToTheirLimits)
{
    struct Case
    {
        // The rows show the limits: gain 0 to 16, frequency 1 to 100000, pitch 1/16 to 16, note 0
        // to 127. A gain of 1e999 ends at the default of 1, not at the upper limit.
        const char* fields;
        double frequency, pitch, gain;
        // Loop points expected once decoded. An end of 4294968296 gives 4998, where a wrapped
        // value would have given 1000; a huge crossfade with start 200 gives 4998 - 200 = 4798.
        int note, start, end, cross;
    };
    // 99999999999 wraps to 1215752191 through getIntValue, 4294968296 to 1000.
    const Case cases[] = {
        { "<GAIN>1e30</GAIN>", 440, 1, 16, 0, 0, 4998, 0 },
        { "<GAIN>1e300</GAIN>", 440, 1, 16, 0, 0, 4998, 0 },
        { "<GAIN>1e999</GAIN>", 440, 1, 1, 0, 0, 4998, 0 },
        { "<GAIN>-3</GAIN>", 440, 1, 0, 0, 0, 4998, 0 },
        { "<GAIN>16</GAIN><NOTE>127</NOTE>", 440, 1, 16, 127, 0, 4998, 0 },
        { "<FREQ>1e300</FREQ>", 100000, 1, 1, 0, 0, 4998, 0 },
        { "<FREQ>1e-300</FREQ>", 1, 1, 1, 0, 0, 4998, 0 },
        { "<PITCH>1e300</PITCH>", 440, 16, 1, 0, 0, 4998, 0 },
        { "<PITCH>1e-300</PITCH>", 440, 1.0 / 16, 1, 0, 0, 4998, 0 },
        { "<NOTE>99999999999</NOTE>", 440, 1, 1, 127, 0, 4998, 0 },
        { "<NOTE>-99999999999</NOTE>", 440, 1, 1, 0, 0, 4998, 0 },
        { "<START>99999999999</START><END>1000</END>", 440, 1, 1, 0, 0, 1000, 0 },
        { "<END>4294968296</END>", 440, 1, 1, 0, 0, 4998, 0 },
        { "<START>200</START><END>99999999999</END><CROSS>99999999999</CROSS>", 440, 1, 1, 0, 200, 4998, 4798 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fields);
        // A usable frequency is added unless the row sets its own, as a sample without one would
        // be refused before its other fields could be checked.
        const juce::String freq = juce::String (c.fields).contains ("FREQ") ? "" : "<FREQ>440</FREQ>";
        auto inst = sample ("<FILE>mono.wav</FILE>" + freq + juce::String (c.fields));
        auto* s = inst->getSample (0);
        EXPECT_DOUBLE_EQ (s->getFrequency(), c.frequency);
        EXPECT_DOUBLE_EQ (s->getPitch(), c.pitch);
        EXPECT_DOUBLE_EQ (s->getGain(), c.gain);
        EXPECT_EQ (s->getNote(), c.note);
        s->addUser();
        ASSERT_TRUE (s->isLoaded());
        EXPECT_EQ (s->getLoopStart(), c.start);
        EXPECT_EQ (s->getLoopEnd(), c.end);
        EXPECT_EQ (s->getCrossfade(), c.cross);
        s->removeUser();
    }
}

TEST_F (InstrumentDataTest, FloatingPointLevelsThatCannotPlayAreTamed)
{
    // Values that are not finite become silence, while finite ones that are too large are held to
    // the maximum level with their sign kept. Ordinary levels pass unchanged.
    const float levels[] = {
        0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0e30f, 1.0e30f, -0.25f
    };
    const float expected[] = { 0.5f, 0.0f, 0.0f, -SampleData::maxLevel, SampleData::maxLevel, -0.25f };
    ASSERT_TRUE (kel::test::writeSoundFile (
        root().getChildFile ("float.wav"), 600, 1, 44100, [&] (int, int i) { return levels[i % 6]; }, 32));

    auto inst = sample ("<FILE>float.wav</FILE><FREQ>440</FREQ>");
    auto* s = inst->getSample (0);
    s->addUser();
    ASSERT_TRUE (s->isLoaded());
    // Twelve frames go twice through the six levels, in both channels, since the mono file fills
    // each.
    for (int i = 0; i < 12; ++i)
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (s->getAudio().getSample (ch, i), expected[i % 6]) << "frame " << i;
    s->removeUser();
}

TEST_F (InstrumentDataTest, HeldAtTheDeviceRateTheLoopStaysWholeAndItsSeamExact)
{
    // Two partials with whole periods in the loop's 4000 frames at 44.1 kHz.
    constexpr double fileRate = 44100.0;
    // The loop is 4000 frames long, so 441 Hz fits 40 periods into it and 1323 Hz fits 120. The
    // tone therefore joins itself at the seam without a step, and any step found comes from the
    // conversion.
    constexpr int start = 1010, end = 5010, cross = 40;
    const auto tone = [] (double seconds) {
        const double w = juce::MathConstants<double>::twoPi * seconds;
        return 0.4 * std::sin (441.0 * w) + 0.2 * std::sin (1323.0 * w + 0.5);
    };
    kel::test::writeSoundFile (
        root().getChildFile ("loop.wav"), 6000, 2, fileRate, [&] (int, int i) { return (float) tone (i / fileRate); },
        24);
    auto inst = sample ("<NAME>l</NAME><FILE>loop.wav</FILE><FREQ>441</FREQ><START>" + juce::String (start)
                        + "</START><END>" + juce::String (end) + "</END><CROSS>" + juce::String (cross) + "</CROSS>");
    auto& s = *inst->getSample (0);

    const auto expectHeldFor = [&] (double deviceRate) {
        SCOPED_TRACE (deviceRate);
        ASSERT_TRUE (s.isLoaded());
        const bool converted = deviceRate > 0 && deviceRate != fileRate;
        // The loop is rounded to whole frames and the other points scale by the ratio that
        // results. At 48 kHz, 4000 frames become 4353.74, held as 4354; the ratio 1.0885 takes the
        // start from 1010 to 1099 and the crossfade from 40 to 44.
        const int loop = converted ? (int) std::lround ((end - start) * deviceRate / fileRate) : end - start;
        const double ratio = (double) loop / (end - start);
        EXPECT_EQ (s.getLoopEnd() - s.getLoopStart(), loop);
        EXPECT_EQ (s.getLoopStart(), (int) std::lround (start * ratio));
        EXPECT_EQ (s.getCrossfade(), (int) std::lround (cross * ratio));
        EXPECT_EQ (s.getFramesKept(), s.getLoopEnd() + 2);
        EXPECT_EQ (s.getAudio().getNumSamples(), s.getFramesKept());
        EXPECT_DOUBLE_EQ (s.getHeldRate(), fileRate * ratio); // the pitch the notes read it at is the file's
        EXPECT_EQ (s.getFileSampleRate(), fileRate);
        if (converted)
        {
            // Rounding shifts the loop by half a frame at most, so the held rate misses the
            // device's by at most that share: at 48 kHz it is about 48002.9 Hz, some 0.006 % high.
            EXPECT_LE (std::abs (s.getHeldRate() / deviceRate - 1.0), 0.5 / loop);
        }

        // Every frame where the tone stands at the held rate, past the
        // converter's ringing at the abrupt first frame, and the loop's last
        // frame runs into its first like any other.
        const auto& audio = s.getAudio();
        // Channel 0 is compared one frame less far than channel 1, because its last kept frame is
        // a copy of the loop's first and not the continuing tone.
        double worst = 0, widestStep = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 200; i < s.getLoopEnd() + (ch == 0 ? 1 : 2); ++i)
                worst = std::max (worst, std::abs (audio.getSample (ch, i) - tone (i / s.getHeldRate())));
        // The largest step between neighbouring frames inside the loop is the measure for the jump
        // from its last frame back to its first.
        for (int i = s.getLoopStart(); i + 1 < s.getLoopEnd(); ++i)
            widestStep = std::max (widestStep, (double) std::abs (audio.getSample (0, i + 1) - audio.getSample (0, i)));
        EXPECT_LT (worst, 1e-3);
        const float seam = audio.getSample (0, s.getLoopStart()) - audio.getSample (0, s.getLoopEnd() - 1);
        EXPECT_LE (std::abs (seam), widestStep);
        EXPECT_NEAR (seam, tone (s.getLoopEnd() / s.getHeldRate()) - tone ((s.getLoopEnd() - 1) / s.getHeldRate()),
                     1e-3);
        EXPECT_EQ (audio.getSample (0, s.getLoopEnd() + 1), audio.getSample (0, s.getLoopStart()));
    };

    // Decoded at the rate asked for before, and back at the file's own.
    EXPECT_FALSE (s.prepareHeldRate (48000.0));
    s.addUser();
    expectHeldFor (48000.0);
    s.removeUser();
    // Zero means no device rate, so the next decode keeps the file's own.
    s.prepareHeldRate (0);
    s.addUser();
    expectHeldFor (0);

    // Changed while decoded: from the audio held at the file's rate, else
    // from the file read again.
    for (const double deviceRate : { 48000.0, 22050.0, 96000.0, 44100.0, 0.0, 88200.0 })
    {
        // Zero comes right after 44100, when the audio is already held at the file's rate, so
        // there is nothing to change and the answer is false. Moving it elsewhere in the list
        // would change that.
        EXPECT_EQ (s.prepareHeldRate (deviceRate), deviceRate != 0.0);
        s.applyHeldRate();
        expectHeldFor (deviceRate);
    }

    // A file gone since keeps the sample playing as it is held.
    ASSERT_TRUE (root().getChildFile ("loop.wav").deleteFile());
    // The audio is held at 88200 Hz, so a new conversion would need the file. Preparing fails, and
    // the apply that follows must leave the held audio and its loop points as they were.
    EXPECT_FALSE (s.prepareHeldRate (48000.0));
    s.applyHeldRate();
    expectHeldFor (88200.0);
    // Other warnings may have been recorded; only the unreadable one is ruled out.
    for (const auto& w : warnings.warnings)
        EXPECT_NE (w.title, SampleData::unreadableTitle);
    s.removeUser();
}

TEST_F (InstrumentDataTest, ASampleFarFromTheDevicesRateStaysAtItsOwn)
{
    // 392 Hz held at 44.1 kHz would grow 112 times, to gigabytes for a long file.
    constexpr double fileRate = 392.0;
    kel::test::writeSoundFile (
        root().getChildFile ("slow.wav"), 400, 2, fileRate, [] (int, int i) { return (float) std::sin (0.1 * i); }, 16);
    auto inst = sample ("<NAME>s</NAME><FILE>slow.wav</FILE><FREQ>441</FREQ><START>10</START><END>390</END>");
    auto& s = *inst->getSample (0);
    s.addUser();
    ASSERT_TRUE (s.isLoaded());
    // Noted before the attempt so that the length can be compared after it.
    const int frames = s.getFramesKept();

    // False although the sample is decoded and the rates differ: the conversion is declined, and
    // applying afterwards changes neither the rate nor the length.
    EXPECT_FALSE (s.prepareHeldRate (44100.0));
    s.applyHeldRate();
    EXPECT_EQ (s.getHeldRate(), fileRate);
    EXPECT_EQ (s.getFramesKept(), frames);
    s.removeUser();
}
