/*
 * Checks the exact bytes of a written configuration, that a failed write leaves the previous file
 * intact, and that the clean-up deletes only files named like an interrupted write's. Tests work
 * in a temporary data folder, and the format and full-disk tests share one sample tree. Contents
 * are compared as raw bytes, since the file ends in a zero byte that a text comparison could miss.
 * Hidden temporary files link the parts: a write must leave none behind, and the clean-up
 * recognises them by name.
 */
#include "app/XmlFileWriter.h"

#include "app/DataFolder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// A file that cannot be read gives an empty block, not an error.
juce::MemoryBlock readBytes (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return block;
}

// The order of the calls matters: attributes are written in the order they were set, and the
// expected text depends on it.
std::unique_ptr<juce::XmlElement> makeConfig()
{
    auto root = std::make_unique<juce::XmlElement> ("KEL_CONFIG");
    root->setAttribute ("source", "pc_mac");
    XmlFileWriter::setBoolAttribute (*root, "droneOnOff", true);
    XmlFileWriter::setBoolAttribute (*root, "touchScreen", false);
    // A whole double is written without a decimal point, so 5.0 becomes "5" and can be read back
    // as an integer.
    XmlFileWriter::setDoubleAttribute (*root, "hint_number", 5.0);
    XmlFileWriter::setDoubleAttribute (*root, "gain", 0.75);
    root->setAttribute ("long_attribute_to_force_a_line_break", "abcdefghijklmnopqrstuvwxyz");
    root->createNewChildElement ("LANGUAGE")->setAttribute ("language", "english");
    return root;
}
} // namespace

TEST (XmlFileWriter, WritesHeaderWrappedLinesGeneralDoublesAndOneZeroByte)
{
    kel::test::TempDataFolder folder;
    const auto target = folder.get().getChildFile ("kel_config.xml");

    ASSERT_TRUE (XmlFileWriter::write (*makeConfig(), target));

    const auto bytes = readBytes (target);
    // The line breaks before gain, and the next one is indented by 12 columns, the length of
    // "<KEL_CONFIG ", so that attributes line up under the first.
    const juce::String expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<KEL_CONFIG source=\"pc_mac\" droneOnOff=\"1\" touchScreen=\"0\" hint_number=\"5\"\r\n"
        "            gain=\"0.75\" long_attribute_to_force_a_line_break=\"abcdefghijklmnopqrstuvwxyz\">\r\n"
        "  <LANGUAGE language=\"english\"/>\r\n"
        "</KEL_CONFIG>\r\n";

    // One byte more than the text, for the closing zero. This has to be an ASSERT because the
    // lines below use the size minus one as a length and an index.
    ASSERT_EQ (bytes.getSize(), (size_t) expected.getNumBytesAsUTF8() + 1);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes.getData(), (int) bytes.getSize() - 1), expected);
    EXPECT_EQ (static_cast<const char*> (bytes.getData())[bytes.getSize() - 1], 0);

    // Only the target is left in the folder: no temporary file beside it.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles,
                                                   "*.xml"),
               1);
    // JUCE's hidden temporary files begin with a dot, so this pattern finds one that the "*.xml"
    // count, which ignores hidden files, would pass over.
    EXPECT_EQ (folder.get().findChildFiles (juce::File::findFiles, false, ".*").size(), 0);

    // The file reads back, zero byte and all.
    auto parsed = juce::XmlDocument::parse (target);
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getIntAttribute ("hint_number"), 5);
}

TEST (XmlFileWriter, AFailedWriteLeavesTheOldFileWhole)
{
    kel::test::TempDataFolder folder;
    const auto target = folder.get().getChildFile ("kel_config.xml");
    ASSERT_TRUE (XmlFileWriter::write (juce::XmlElement ("OLD"), target));
    const auto before = readBytes (target);

    // A full disk: every file may hold only a few bytes, so the new one cannot
    // be written (this holds for root too, unlike file permissions).
    auto bigger = makeConfig();
    // The padding alone is 4000 bytes, well past the limit of 1024 set below, so the write cannot
    // complete.
    bigger->setAttribute ("padding", juce::String::repeatedString ("x", 4000));

    bool written = true;
    {
        // Holds only inside these braces, so the limit is lifted before the old file is read back
        // and the folder searched.
        kel::test::ScopedFileSizeLimit fullDisk (1024);
        written = XmlFileWriter::write (*bigger, target);
    }

    EXPECT_FALSE (written);
    EXPECT_EQ (readBytes (target), before);
    EXPECT_EQ (folder.get().findChildFiles (juce::File::findFiles, false, ".*").size(), 0);
}

TEST (XmlFileWriter, AMissingFolderWritesNothing)
{
    kel::test::TempDataFolder folder;
    // The folders "no" and "such" do not exist, and the caller must learn of it through the false
    // result.
    EXPECT_FALSE (XmlFileWriter::write (juce::XmlElement ("X"), folder.get().getChildFile ("no/such/file.xml")));
}

TEST (XmlFileWriter, StartUpRemovesOnlyWhatAnInterruptedWriteLeft)
{
    kel::test::TempDataFolder folder;
    const auto& root = folder.get();

    // What a write cut short leaves: the framework's own hidden name for it.
    juce::TemporaryFile temp (root.getChildFile ("kel_config.xml"), juce::TemporaryFile::useHiddenFile);
    ASSERT_TRUE (temp.getFile().replaceWithText ("<half"));
    // Tests the rule against a name JUCE really generated, so a change in its naming would show up
    // here and not only in the hand-written names below.
    EXPECT_TRUE (XmlFileWriter::isLeftover (temp.getFile()));

    // A leftover has a leading dot, a name, "_temp" and hexadecimal digits before the extension.
    // Each kept name misses something: "kel_config_temp12.xml" has no dot, ".notes_temp.txt" no
    // digits, ".x_tempzz.xml" no hexadecimal ones, "._temp1.xml" nothing before "_temp", and
    // ".a_temp123456789.xml" has nine digits where eight are accepted.
    const char* leftovers[] = { ".kel_preset_temp1a2b3c4d.PST", ".kel_audio_midi_conf_V3_tempffffffff.xml" };
    const char* kept[] = { "kel_config.xml", ".hidden",     "kel_config_temp12.xml", ".notes_temp.txt",
                           ".x_tempzz.xml",  "._temp1.xml", ".a_temp123456789.xml" };
    for (auto* name : leftovers)
        root.getChildFile (name).replaceWithText ("x");
    for (auto* name : kept)
        root.getChildFile (name).replaceWithText ("x");
    root.getChildFile ("sub").createDirectory();
    root.getChildFile ("sub/.kel_config_temp1.xml").replaceWithText ("x");

    // Three are JUCE's own temporary file and the two listed leftovers. The matching name in "sub"
    // survives because the search does not go into subfolders.
    EXPECT_EQ (XmlFileWriter::removeLeftovers (root), 3);
    EXPECT_FALSE (temp.getFile().exists());
    for (auto* name : leftovers)
        EXPECT_FALSE (root.getChildFile (name).exists()) << name;
    for (auto* name : kept)
        EXPECT_TRUE (root.getChildFile (name).exists()) << name;
    EXPECT_TRUE (root.getChildFile ("sub/.kel_config_temp1.xml").exists());

    // The services alone, as the tools start them beside a running program,
    // leave them: a save of that program may be under way. The program
    // itself clears them once it holds the folder.
    DataFolder::getLocal().getChildFile (leftovers[1]).replaceWithText ("x");
    root.getChildFile (leftovers[0]).replaceWithText ("x");
    {
        // Starting the services is the step under test, so the files are checked while they are
        // still running.
        kel::test::ScopedServices services;
        EXPECT_TRUE (DataFolder::getLocal().getChildFile (leftovers[1]).exists());
        EXPECT_TRUE (root.getChildFile (leftovers[0]).exists());
    }
}
