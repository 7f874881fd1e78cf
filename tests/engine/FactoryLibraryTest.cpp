#include "app/DirectoryManagerGroup.h"
#include "engine/InstrumentData.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace
{
// The pitch of a looped sample: the lag of the best self-match over about
// 50 ms of whole periods, refined between frames. Long lags make a small
// frame error a tiny pitch error.
double measureFrequency (const float* x, int length, double sampleRate, double expected)
{
    const int periods = juce::jmax (1, (int) std::round (0.05 * expected));
    const double expectedLag = periods * sampleRate / expected;
    const int lo = (int) std::floor (expectedLag * 0.99), hi = (int) std::ceil (expectedLag * 1.01);

    const auto match = [&] (int lag) {
        double xy = 0, xx = 0, yy = 0;
        for (int i = 0; i + lag < length; ++i)
        {
            xy += (double) x[i] * x[i + lag];
            xx += (double) x[i] * x[i];
            yy += (double) x[i + lag] * x[i + lag];
        }
        return xy / std::sqrt (xx * yy + 1e-30);
    };

    int best = lo;
    std::vector<double> scores;
    for (int lag = lo; lag <= hi; ++lag)
    {
        scores.push_back (match (lag));
        if (scores.back() > scores[(size_t) (best - lo)])
            best = lag;
    }
    if (best == lo || best == hi)
        return 0; // no peak near the expected pitch

    const double a = scores[(size_t) (best - lo - 1)], b = scores[(size_t) (best - lo)], c = scores[(size_t) (best - lo + 1)];
    const double lag = best + 0.5 * (a - c) / (a - 2 * b + c);
    return periods * sampleRate / lag;
}

class FactoryLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const juce::File library (KEL_FACTORY_LIBRARY);
        ASSERT_TRUE (library.existsAsFile()) << library.getFullPathName();
        ASSERT_TRUE (library.copyFileTo (folder.get().getChildFile (library.getFileName())));
        catalogue = std::make_unique<DirectoryManagerGroup> (folder.get().getFullPathName());

        for (auto* entry : *catalogue)
        {
            for (const auto& file : entry->droneFiles)
                drones.add (new InstrumentData (file, entry));
            for (const auto& file : entry->chanterFiles)
                chanters.add (new InstrumentData (file, entry));
        }
    }

    kel::test::TempDataFolder folder;
    kel::test::RecordingWarningPresenter warnings;
    std::unique_ptr<DirectoryManagerGroup> catalogue;
    juce::OwnedArray<InstrumentData> chanters, drones;
};
} // namespace

TEST_F (FactoryLibraryTest, EverySampleDecodesAtItsFrequencyAndLoopsWithoutAClick)
{
    ASSERT_GE (chanters.size(), 1);
    ASSERT_GE (drones.size(), 1);

    for (auto* instrument : chanters)
        EXPECT_GE (instrument->getNumSamples(), 16) << instrument->getName();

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

                const double f = measureFrequency (x + start, end - start, sample->getFileSampleRate(),
                                                   sample->getFrequency() * sample->getPitch());
                ASSERT_GT (f, 0.0);
                EXPECT_LT (std::abs (1200.0 * std::log2 (f / (sample->getFrequency() * sample->getPitch()))), 3.0)
                    << "measured " << f << " Hz";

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
                    const bool chanter = voice->getBoolAttribute ("ISCHANTER", true);
                    const auto& known = chanter ? chanterSamples : droneSamples;
                    for (auto* note : voice->getChildIterator())
                    {
                        SCOPED_TRACE (preset->getStringAttribute ("NAME") + ": " + note->toString());
                        const auto instrument = known.find (note->getStringAttribute ("INSTRUMENT", "DEFAULT"));
                        ASSERT_NE (instrument, known.end());
                        EXPECT_EQ (instrument->second.count (note->getStringAttribute ("SAMPLE", "DEFAULT")), 1u);
                        ++notesChecked;
                    }
                }
            }
        }
    }

    EXPECT_TRUE (presetNames.contains ("presetpardefaut2016"));
    EXPECT_GT (notesChecked, 3);
}
