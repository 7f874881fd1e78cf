// The nine effects as the engine runs them: in presets, under the output
// mode's lock, each on its own bus, and changed while blocks run.

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "support/PresetFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

using kel::test::EngineFixture;

namespace
{
// Each test builds its own EngineFixture, sets parameters by name and then compares preset XML,
// parameter states or audio. The preset tests read back what buildCurrentPresetContent writes, the
// bus test compares pairs of renders that differ only in the effects of the side that is silent,
// and the last test changes parameters on its own thread while a second one pulls blocks. The
// order of the tags below matters: the first test compares this list with the engine's elements
// one by one, so a tag moved here fails for the presets.
const juce::StringArray effectTags { "REVERB_CHANTER", "REVERB_DRONE", "EQ_CHANTER", "EQ_DRONE", "SPREADER",
                                     "DELAY",          "FLANGER",      "VIBRATO",    "HUMANIZE" };

// Keeps document order and duplicates and skips children with other tags, so one comparison with
// effectTags finds a missing, repeated or misplaced effect.
juce::StringArray effectTagsOf (const juce::XmlElement& preset)
{
    juce::StringArray tags;
    for (auto* child : preset.getChildIterator())
        if (effectTags.contains (child->getTagName()))
            tags.add (child->getTagName());
    return tags;
}

// Guards the equality checks in the bus test, as two silent recordings would also be equal. One
// sample above 0.01 in either channel is enough, about 40 dB below a full scale of 1.
bool isHeard (const std::array<std::vector<float>, 2>& recording)
{
    float peak = 0;
    for (const auto& channel : recording)
        for (float x : channel)
            peak = std::max (peak, std::abs (x));
    return peak > 0.01f;
}

/** What an engine plays for a number of blocks after the settings, the
    chanter sounding E from the on-screen keyboard when asked. */
std::array<std::vector<float>, 2> render (bool chanter, std::initializer_list<std::pair<const char*, double>> settings)
{
    EngineFixture f;
    // These go in before the caller's settings, so the caller wins: passing REV_CHT_ON as 1 turns
    // the chanter reverb back on.
    f.set ({ { "VALVE_ON", 0 }, { "REV_CHT_ON", 0 }, { "REV_DRO_ON", 0 } });
    f.set (settings);
    f.restartRecording();
    // Without the chanter an empty event list still plays this block, so both kinds of render
    // record 121 blocks and can be compared frame by frame.
    f.block (chanter ? EngineFixture::Events { juce::MidiMessage::noteOn (16, 77, (juce::uint8) 100) }
                     : EngineFixture::Events {});
    f.blocks (120);
    return f.recording;
}
} // namespace

TEST (EffectsChain, EveryFactoryPresetLoadsItsNineElementsAndWritesThemInListOrder)
{
    EngineFixture f;
    const auto codes = f.presetCodes();
    // With no presets the loop below would pass without checking anything.
    ASSERT_FALSE (codes.empty());
    for (int code : codes)
    {
        f.engine->setCurrentPreset (code);
        // EXPECT lets the loop go on after a bad preset, and the code in the message tells which
        // one it was.
        EXPECT_EQ (effectTagsOf (*f.engine->buildCurrentPresetContent()), effectTags) << code;
    }
    EXPECT_TRUE (f.warnings.warnings.empty());
}

TEST (EffectsChain, APresetSavedAndLoadedAgainGivesTheSameNineElements)
{
    EngineFixture f;
    // Touches each of the nine effects at least once, by a switch, a list choice or a knob.
    f.set ({ { "REV_CHT_ON", 1 },
             { "REV_CHT_LIST", 5 },
             { "REV_DRO_LIST", 4 },
             { "EQ_CHT_ON", 1 },
             { "EQ_CHT_BASS", 1.5 },
             { "EQ_DRO_TREB", 0.5 },
             { "SPREAD_ON", 1 },
             { "DELAY_ON", 1 },
             { "DELAY_LIST", 1 },
             { "FLANGER_ON", 1 },
             { "FLANGER_LIST", 2 },
             { "VIBRATO_LIST", 3 },
             { "HUMANIZE_ON", 1 },
             { "HUMANIZE_LIST", 2 } });
    const auto built = f.engine->buildCurrentPresetContent();
    ASSERT_TRUE (f.engine->loadCurrentPresetContent (*built, false));
    const auto again = f.engine->buildCurrentPresetContent();
    for (const auto& tag : effectTags)
    {
        auto* before = built->getChildByName (tag);
        auto* after = again->getChildByName (tag);
        // Both pointers are dereferenced below, so a missing element has to end the test here.
        ASSERT_NE (before, nullptr) << tag;
        ASSERT_NE (after, nullptr) << tag;
        EXPECT_TRUE (kel::test::sameElement (*after, *before)) << after->toString() << before->toString();
    }
}

TEST (EffectsChain, AMonoOutputKeepsTheSpreaderOffThroughPresetLoadsAndCopies)
{
    // The only preset written here has an active SPREADER element, so each load or copy of it asks
    // for the spreader that the output mode must refuse.
    EngineFixture f (true, [] (const juce::File& root) {
        root.getChildFile ("kel_preset.PST")
            .replaceWithText (kel::test::presetListText (
                { { "Wide", { kel::test::presetText ("Spread", {}, "<SPREADER ACTIVE=\"1\"/>") } } }));
    });
    auto& spreadOn = f.param<KelBoolParameter> ("SPREAD_ON");
    // The cast gives null if the parameter is absent or of another type.
    auto* output = dynamic_cast<KelEnumParameter*> (KelParameterManager::getCommonParameter ("AUDIO_OUTPUT_TYPE"));
    ASSERT_NE (output, nullptr);
    const int spread = f.engine->getPresetCode ("Spread");
    ASSERT_GT (spread, 0);

    for (int mode : { 2, 3 })
    {
        SCOPED_TRACE (mode);
        output->setSelectedId (mode, false);
        // The mode has to take effect before the preset is loaded, so the order is mode, settle,
        // load, check.
        kel::test::settle();
        f.engine->setCurrentPreset (spread);
        EXPECT_FALSE (spreadOn.getValue());
        EXPECT_FALSE (spreadOn.isEditable());
        // Copying the effects is a second way to reach the same parameter, so both checks are
        // repeated after it.
        f.engine->duplicateEffects (spread);
        EXPECT_FALSE (spreadOn.getValue());
        EXPECT_FALSE (spreadOn.isEditable());
    }
    // Back in mode 1 the switch can be edited again, which shows that the lock follows the mode
    // and is not left behind by the loads.
    output->setSelectedId (1, false);
    kel::test::settle();
    EXPECT_TRUE (spreadOn.isEditable());
}

TEST (EffectsChain, EachEffectChangesOnlyItsOwnBus)
{
    // The drones alone: every chanter effect on changes nothing.
    const auto drones = render (false, { { "DRONE_ON", 1 } });
    const auto dronesWithChanterEffects = render (false, { { "DRONE_ON", 1 },
                                                           { "REV_CHT_ON", 1 },
                                                           { "REV_CHT_LIST", 5 },
                                                           { "EQ_CHT_ON", 1 },
                                                           { "EQ_CHT_MID", 1.8 },
                                                           { "DELAY_ON", 1 },
                                                           { "DELAY_LIST", 1 },
                                                           { "VIBRATO_ON", 1 },
                                                           { "VIBRATO_LIST", 1 },
                                                           { "HUMANIZE_ON", 1 },
                                                           { "HUMANIZE_LIST", 3 } });
    ASSERT_TRUE (isHeard (drones));
    // Exact equality, with no tolerance: even a tiny residue of the other bus's effects in one
    // sample fails.
    EXPECT_TRUE (drones == dronesWithChanterEffects);

    // The chanter alone: every drone effect on changes nothing.
    const auto chanter = render (true, { { "DRONE_ON", 0 } });
    const auto chanterWithDroneEffects = render (true, { { "DRONE_ON", 0 },
                                                         { "REV_DRO_ON", 1 },
                                                         { "REV_DRO_LIST", 2 },
                                                         { "EQ_DRO_ON", 1 },
                                                         { "EQ_DRO_BASS", 1.9 },
                                                         { "EQ_DRO_TREB", 0.3 } });
    ASSERT_TRUE (isHeard (chanter));
    EXPECT_TRUE (chanter == chanterWithDroneEffects);
}

TEST (EffectsChain, EveryEffectChangedWhileBlocksRunElsewhere)
{
    EngineFixture f;
    f.set ({ { "DRONE_ON", 1 } });
    // Shared by the two threads without a lock, hence atomic: this thread clears the flag to end
    // the loop, and the count tells it that blocks are still being played.
    std::atomic<bool> running { true };
    std::atomic<int> blocksPlayed { 0 };
    std::thread audio ([&] {
        // The buffer belongs to the audio thread. The engine, the flag and the count are captured
        // by reference, so the thread must be joined before they go out of scope.
        juce::AudioBuffer<float> out (2, EngineFixture::blockSize);
        while (running)
        {
            f.engine->getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, out.getNumSamples()));
            ++blocksPlayed;
        }
    });

    // Four rounds taken in turn: all nine effects on, new list choices with two equaliser knobs
    // turned, list choice 4, all nine off. Over 200 changes each round comes up 50 times.
    const std::initializer_list<std::pair<const char*, double>> rounds[] = {
        { { "REV_CHT_ON", 1 },
          { "REV_DRO_ON", 1 },
          { "EQ_CHT_ON", 1 },
          { "EQ_DRO_ON", 1 },
          { "SPREAD_ON", 1 },
          { "DELAY_ON", 1 },
          { "FLANGER_ON", 1 },
          { "VIBRATO_ON", 1 },
          { "HUMANIZE_ON", 1 } },
        { { "REV_CHT_LIST", 5 },
          { "REV_DRO_LIST", 2 },
          { "DELAY_LIST", 1 },
          { "FLANGER_LIST", 3 },
          { "VIBRATO_LIST", 2 },
          { "HUMANIZE_LIST", 3 },
          { "EQ_CHT_BASS", 1.7 },
          { "EQ_DRO_MID", 0.4 } },
        { { "REV_CHT_LIST", 4 },
          { "DELAY_LIST", 4 },
          { "FLANGER_LIST", 4 },
          { "VIBRATO_LIST", 4 },
          { "HUMANIZE_LIST", 4 } },
        { { "REV_CHT_ON", 0 },
          { "REV_DRO_ON", 0 },
          { "EQ_CHT_ON", 0 },
          { "EQ_DRO_ON", 0 },
          { "SPREAD_ON", 0 },
          { "DELAY_ON", 0 },
          { "FLANGER_ON", 0 },
          { "VIBRATO_ON", 0 },
          { "HUMANIZE_ON", 0 } },
    };
    // A fixed number of changes, each meeting a block played since the one
    // before, however the two threads are scheduled.
    for (int i = 0; i < 200; ++i)
    {
        // Read before the change, so the wait below needs a block that finished after this point:
        // with 57 read here, it ends at 58 or more.
        const int played = blocksPlayed;
        f.set (rounds[i % 4]);
        // An i of 7, 15, 23 and so on also has i % 4 equal to 3, so the copy comes right after the
        // round that switches everything off, 25 times in all.
        if (i % 8 == 7)
            f.engine->duplicateEffects (f.presetCodes().front());
        kel::test::pumpQueued();
        // A failed ASSERT would return at once, and destroying a std::thread that is still
        // joinable terminates the whole program.
        EXPECT_TRUE (
            kel::test::pumpUntil ([&] { return blocksPlayed > played; })); // not ASSERT: the thread must be joined
    }
    // Cleared before the join, which would otherwise wait forever.
    running = false;
    audio.join();

    // With the audio thread gone, one more block is played from here. A NaN or infinity that got
    // into a feedback loop during the changes would tend to stay there and show up now.
    juce::AudioBuffer<float> out (2, EngineFixture::blockSize);
    f.engine->getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, out.getNumSamples()));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (ch, i)));
}
