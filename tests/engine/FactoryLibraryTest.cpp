/*
 * Checks the factory library's data: one test decodes the samples, measures their pitch and looks
 * at the seam of their loops, the other reads the preset XML and looks up the instruments and
 * samples it names. For each test the fixture copies the library into a temporary folder,
 * catalogues it and builds the chanter and drone instruments from the catalogue's entries. A
 * sample's audio is read only between addUser and removeUser.
 */
#include "app/DirectoryManagerGroup.h"
#include "engine/InstrumentData.h"
#include "support/FactoryLibrary.h"
#include "support/PitchMeasure.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace
{
using kel::test::measureFrequency;

class FactoryLibraryTest : public ::testing::Test
{
protected:
    // Runs before each test. A failed ASSERT here is fatal, and the test body is then skipped.
    void SetUp() override
    {
        ASSERT_TRUE (kel::test::FactoryLibrary::archive().existsAsFile());
        ASSERT_TRUE (kel::test::FactoryLibrary::copyTo (folder.get()));
        catalogue = std::make_unique<DirectoryManagerGroup> (folder.get().getFullPathName());

        for (auto* entry : *catalogue)
        {
            for (const auto& file : entry->droneFiles)
                drones.add (new InstrumentData (file, entry));
            for (const auto& file : entry->chanterFiles)
                chanters.add (new InstrumentData (file, entry));
        }
    }

    // Members are destroyed in reverse order: the instruments go before the catalogue whose
    // entries they were given, and the catalogue before its folder.
    kel::test::TempDataFolder folder;
    kel::test::RecordingWarningPresenter warnings;
    std::unique_ptr<DirectoryManagerGroup> catalogue;
    juce::OwnedArray<InstrumentData> chanters, drones;
};
} // namespace

TEST_F (FactoryLibraryTest, EverySampleDecodesAtItsFrequencyAndLoopsWithoutAClick)
{
    // Empty lists would let the loops below pass unseen.
    ASSERT_GE (chanters.size(), 1);
    ASSERT_GE (drones.size(), 1);

    for (auto* instrument : chanters)
        EXPECT_GE (instrument->getNumSamples(), 16) << instrument->getName();

    // Pointers, because an OwnedArray cannot be copied into the list.
    for (const auto& instruments : { &chanters, &drones })
    {
        for (auto* instrument : *instruments)
        {
            for (int i = 0; i < instrument->getNumSamples(); ++i)
            {
                auto* sample = instrument->getSample (i);
                SCOPED_TRACE (instrument->getName() + " / " + sample->getName());
                sample->addUser();
                ASSERT_TRUE (sample->isLoaded());

                const auto* x = sample->getAudio().getReadPointer (0);
                const int start = sample->getLoopStart(), end = sample->getLoopEnd();
                ASSERT_GT (end - start, 4410) << "a loop of at least 0.1 s";

                // Only the loop is measured, from start up to but not including end, against the
                // sample's frequency times its pitch.
                const double f = measureFrequency (x + start, end - start, sample->getFileSampleRate(),
                                                   sample->getFrequency() * sample->getPitch());
                // The logarithm below needs a positive frequency.
                ASSERT_GT (f, 0.0);
                // The error is in cents, 1200 to the octave, so the tolerance is the same ratio at
                // any pitch. Against 440 Hz, 440.7 Hz is 2.8 cents off and passes, while 441 Hz is
                // 3.9 off and fails.
                EXPECT_LT (std::abs (1200.0 * std::log2 (f / (sample->getFrequency() * sample->getPitch()))), 3.0)
                    << "measured " << f << " Hz";

                // The jump from the loop's last frame back to its first may be no larger than the
                // largest step inside the loop, so the limit follows the sample's own level. With
                // inner steps up to 0.05, a seam of 0.04 passes and one of 0.06 fails.
                float largestStep = 0;
                for (int j = start; j + 1 < end; ++j)
                    largestStep = std::max (largestStep, std::abs (x[j + 1] - x[j]));
                EXPECT_LE (std::abs (x[start] - x[end - 1]), largestStep);

                sample->removeUser();
            }
        }
    }
    EXPECT_TRUE (warnings.warnings.empty());
}

TEST_F (FactoryLibraryTest, FactoryPresetsNameOnlyFactoryInstrumentsAndSamples)
{
    // Kept apart so that a drone voice is looked up among the drones alone, and a chanter voice
    // among the chanters.
    std::map<juce::String, std::set<juce::String>> chanterSamples, droneSamples;
    for (auto* instrument : chanters)
        for (int i = 0; i < instrument->getNumSamples(); ++i)
            chanterSamples[instrument->getName()].insert (instrument->getSampleDataName (i));
    for (auto* instrument : drones)
        for (int i = 0; i < instrument->getNumSamples(); ++i)
            droneSamples[instrument->getName()].insert (instrument->getSampleDataName (i));

    juce::StringArray presetNames;
    int notesChecked = 0;
    for (auto* entry : *catalogue)
    {
        for (const auto& file : entry->presetFiles)
        {
            auto stream = entry->getInputStream (file);
            ASSERT_NE (stream, nullptr);
            auto list = juce::parseXML (stream->readEntireStreamAsString());
            ASSERT_NE (list, nullptr) << file;

            juce::Array<juce::XmlElement*> presets;
            // Presets are taken from the top level and from one level down, inside a LIST_GROUP.
            // The pointers belong to the parsed list, which must outlive them.
            for (auto* child : list->getChildIterator())
            {
                if (child->hasTagName ("PRESET"))
                    presets.add (child);
                else if (child->hasTagName ("LIST_GROUP"))
                    for (auto* grouped : child->getChildWithTagNameIterator ("PRESET"))
                        presets.add (grouped);
            }

            for (auto* preset : presets)
            {
                presetNames.add (preset->getStringAttribute ("NAME"));
                EXPECT_EQ (preset->getIntAttribute ("VERSION"), 3);
                for (auto* voice : preset->getChildWithTagNameIterator ("VOICE"))
                {
                    // A voice without the attribute counts as a chanter.
                    const bool chanter = voice->getBoolAttribute ("ISCHANTER", true);
                    const auto& known = chanter ? chanterSamples : droneSamples;
                    for (auto* note : voice->getChildIterator())
                    {
                        SCOPED_TRACE (preset->getStringAttribute ("NAME") + ": " + note->toString());
                        // A note that leaves out its instrument or sample is looked up as DEFAULT,
                        // so it passes only if the library has that name.
                        const auto instrument = known.find (note->getStringAttribute ("INSTRUMENT", "DEFAULT"));
                        ASSERT_NE (instrument, known.end());
                        EXPECT_EQ (instrument->second.count (note->getStringAttribute ("SAMPLE", "DEFAULT")), 1u);
                        ++notesChecked;
                    }
                }
            }
        }
    }

    // Shows that the loops above really met presets and notes, since an empty catalogue would pass
    // them all.
    EXPECT_TRUE (presetNames.contains ("presetpardefaut2016"));
    EXPECT_GT (notesChecked, 3);
}
