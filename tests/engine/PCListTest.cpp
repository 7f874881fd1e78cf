/*
 * Drives the preset list export and import through the engine, against a small preset library
 * written to a temporary folder. Export turns the presets and their program numbers into bytes
 * that are compared exactly; import reads lines back into the MidiMapper table. That table is
 * static and outlives a fixture, so it is cleared around each test. A pending settings save is the
 * sign that an import reached the settings.
 */
#include "engine/PCListFile.h"

#include "app/KelParameterManager.h"
#include "app/SettingsSaver.h"
#include "input/MidiMapper.h"
#include "support/PresetFixture.h"

#include <gtest/gtest.h>

#include <string>

using kel::test::presetListText;

namespace
{
using PCTable = std::vector<std::pair<int, juce::String>>;

// User folders "Mine" (b, A, c) and "also" (z), then the factory folder
// "Zeta" (f1).
void writeLibrary (const juce::File& root)
{
    kel::test::writeSmallChanter (root);
    root.getChildFile ("kel_preset.PST")
        .replaceWithText (presetListText ({ { "Mine", { "b", "A", "c" } }, { "also", { "z" } } }));
    kel::test::writeFactoryArchive (root, "1.KML", presetListText ({ { "", { "f1" } } }, "Zeta"));
}

struct PCListFixture : kel::test::EngineFixture
{
    PCListFixture() : EngineFixture (false, writeLibrary)
    {
        // Clearing comes before saving, so a test starts with an empty table and no save pending
        // from the clearing.
        MidiMapper::loadPC (nullptr);
        saver().saveNow();
    }
    ~PCListFixture() { MidiMapper::loadPC (nullptr); }

    static SettingsSaver& saver() { return *KelParameterManager::getConfigSaver(); }

    static PCTable table()
    {
        // Pairs keep the mapper's own iteration order, so an expected table must list them in that
        // order too.
        PCTable pairs;
        for (const auto& pair : MidiMapper::getPCTable())
            pairs.push_back (pair);
        return pairs;
    }

    juce::File file (const char* name) const { return folder.get().getChildFile (name); }

    kel::test::RecordingWarningPresenter warnings;
};

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return std::string ((const char*) block.getData(), block.getSize());
}

// Bytes with their zero bytes.
template <size_t size> std::string raw (const char (&text)[size])
{
    // The array size counts the literal's closing zero, which is dropped; zeros inside the text
    // stay, where a plain const char* conversion would stop at the first.
    return std::string (text, size - 1);
}

// Folders sort as also, Mine, Zeta and presets as A, b, c, because case is ignored. A preset
// without a number leaves its third field empty, and a zero byte follows each newline.
const std::string exported = raw ("z;also;\n\0A;Mine;5\n\0b;Mine;\n\0c;Mine;\n\0f1;Zeta;\n\0");
} // namespace

TEST (PCList, ExportsEveryPresetFolderByFolderAndByNameIgnoringCase)
{
    PCListFixture f;
    MidiMapper::setPresetPC ("A", 5);

    const auto target = f.file ("list.CSV");
    EXPECT_TRUE (f.engine->exportPCList (target));
    EXPECT_EQ (bytesOf (target), exported);
    EXPECT_TRUE (f.warnings.warnings.empty());
}

TEST (PCList, AnExportThatCannotBeWrittenWarnsAndKeepsTheOldFile)
{
    PCListFixture f;
    const auto target = f.file ("list.CSV");
    target.replaceWithText ("old list");
    {
        // Four bytes is less than the list needs, so the write fails partway; the old text, eight
        // bytes long, must survive whole.
        kel::test::ScopedFileSizeLimit fullDisk (4);
        EXPECT_FALSE (f.engine->exportPCList (target));
    }
    EXPECT_EQ (target.loadFileAsString(), "old list");

    EXPECT_FALSE (f.engine->exportPCList (f.file ("no folder/list.CSV")));
    ASSERT_EQ (f.warnings.warnings.size(), 2u);
    EXPECT_EQ (f.warnings.warnings[0].title, "File not written");
    EXPECT_EQ (f.warnings.warnings[0].message, target.getFullPathName());
}

TEST (PCList, ImportBindsTheNumbersOfWellFormedLines)
{
    const std::string windows1252 = "Caf\xe9 \x80;x;3\n";
    // A number must be above zero and fit an int. The later line wins both ways: A;x;7 then B;x;7
    // leaves 7 on B, and A;x;7 then A;x;8 leaves only 8. The byte order mark is a separate literal
    // because the C after it would be read as a hex digit.
    const std::vector<std::pair<std::string, PCTable>> cases {
        { "A;Mine;5\n", { { 5, "A" } } },
        { "A;Mine;0\n", {} },
        { "A;Mine;-3\n", {} },
        { "A;Mine;\n", {} },
        { "A;Mine;none\n", {} },
        { "A;Mine;99999999999\n", {} },
        { ";Mine;5\n", {} },
        { "A;5\n", {} },
        { "A\n", {} },
        { "A;Mine;12;extra", { { 12, "A" } } },
        { raw ("A;x;1\rB;x;2\r\nC;x;3\0D;x;4"), { { 1, "A" }, { 2, "B" }, { 3, "C" }, { 4, "D" } } },
        { "A;x;7\nB;x;7\n", { { 7, "B" } } },
        { "A;x;7\nA;x;8\n", { { 8, "A" } } },
        { "Nowhere;x;9\n", { { 9, "Nowhere" } } },
        { "\xef\xbb\xbf"
          "Caf\xc3\xa9;x;4\n",
          { { 4, juce::String::fromUTF8 ("Caf\xc3\xa9") } } },
        { windows1252, { { 3, juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x82\xac") } } },
    };

    PCListFixture f;
    const auto source = f.file ("in.CSV");
    for (const auto& [bytes, expected] : cases)
    {
        SCOPED_TRACE (juce::String (bytes.c_str()).replace ("\n", "\\n").toStdString());
        // Without this save, the pending check below could pass on a change left by the previous
        // case.
        MidiMapper::loadPC (nullptr);
        f.saver().saveNow();
        // The explicit size carries embedded zero bytes into the file.
        source.replaceWithData (bytes.data(), bytes.size());

        EXPECT_TRUE (f.engine->importPCList (source));
        EXPECT_EQ (f.table(), expected);
        EXPECT_TRUE (f.saver().isSavePending());
    }
    EXPECT_TRUE (f.warnings.warnings.empty());
}

TEST (PCList, ImportKeepsBindingsItDoesNotMentionAndSavesEvenWhenTheFileIsMissing)
{
    PCListFixture f;
    MidiMapper::setPresetPC ("z", 2);
    MidiMapper::setPresetPC ("b", 3);
    f.saver().saveNow();

    EXPECT_FALSE (f.engine->importPCList (f.file ("missing.CSV")));
    EXPECT_EQ (f.table(), (PCTable { { 2, "z" }, { 3, "b" } }));
    EXPECT_TRUE (f.saver().isSavePending());
    ASSERT_EQ (f.warnings.warnings.size(), 1u);
    EXPECT_EQ (f.warnings.warnings[0].title, "File not read");

    const auto source = f.file ("in.CSV");
    source.replaceWithText ("c;Mine;3\n");
    EXPECT_TRUE (f.engine->importPCList (source));
    // Number 3 moves from b to c, while z keeps 2.
    EXPECT_EQ (f.table(), (PCTable { { 2, "z" }, { 3, "c" } }));
}

TEST (PCList, ExportImportExportGivesTheSameBytes)
{
    PCListFixture f;
    MidiMapper::setPresetPC ("A", 5);
    const auto first = f.file ("first.CSV"), second = f.file ("second.CSV");
    ASSERT_TRUE (f.engine->exportPCList (first));

    // Emptied first, so the binding checked next can only come from the file.
    MidiMapper::loadPC (nullptr);
    ASSERT_TRUE (f.engine->importPCList (first));
    EXPECT_EQ (f.table(), (PCTable { { 5, "A" } }));
    ASSERT_TRUE (f.engine->exportPCList (second));
    EXPECT_EQ (bytesOf (second), bytesOf (first));
}
