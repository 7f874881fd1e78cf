#include "input/BWWReader.h"

#include "app/KelBoolParameter.h"
#include "input/BWWFixture.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using kel::test::EngineFixture;

TEST (BWWPlay, GraceNotesTakeTheirTimeFromTheMelodyNoteOnTheChanter)
{
    // Chanter notes as the tune starts them (BWW notes a semitone up), in
    // seconds from the first; -1 when the tune ends.
    struct Start
    {
        int note;
        double seconds;
    };
    const struct
    {
        const char* what;
        int tuneTempo;
        double articulation;
        const char* music;
        std::vector<Start> starts;
    } cases[] = {
        // A grace unit is 1/16 beat, a beat 1 s. dbc leaves C_16 one unit,
        // cade leaves D_16 none, chelalho's five units skip B_16 and take one from HG_4.
        { "2/4: graces of 1, 1.5, 2, 3 and 4 units, a sixteenth shortened, skipped, skipped and carried on",
          60,
          64,
          "& sharpf sharpc 2_4 LA_4 gg B_4 din C_4 echod E_4 chelalho LA_4 cade B_4 !t\n"
          "! dbc C_16 cade D_16 LA_4 chelalho B_16 HG_4 !I",
          { { 70, 0 },     { 80, 1 },   { 72, 1.0625 }, { 68, 2 },     { 74, 2.09375 }, { 75, 3 },
            { 77, 3.125 }, { 79, 4 },   { 75, 4.1875 }, { 77, 4.25 },  { 70, 4.3125 },  { 77, 5 },
            { 72, 5.25 },  { 80, 6 },   { 74, 6.0625 }, { 75, 6.125 }, { 74, 6.1875 },  { 77, 6.25 },
            { 70, 6.5 },   { 79, 7.5 }, { 75, 7.6875 }, { 77, 7.75 },  { 80, 7.8125 },  { -1, 8.75 } } },
        // The same bars in 6/8: each grace note as long as above, each melody note's share half as long.
        { "6/8 at the same TuneTempo",
          60,
          64,
          "& sharpf sharpc 6_8 LA_4 gg B_4 din C_4 echod E_4 chelalho LA_4 cade B_4 !I",
          { { 70, 0 },
            { 80, 0.5 },
            { 72, 0.5625 },
            { 68, 1 },
            { 74, 1.09375 },
            { 75, 1.5 },
            { 77, 1.625 },
            { 79, 2 },
            { 75, 2.1875 },
            { 77, 2.25 },
            { 70, 2.3125 },
            { 77, 2.5 },
            { 72, 2.75 },
            { -1, 3 } } },
        // Articulation 32: a unit is 1/8 beat; at 120 a beat lasts 0.5 s.
        { "articulation 32 at 120",
          120,
          32,
          "& sharpf sharpc 2_4 LA_4 gg B_4 cade C_4 !I",
          { { 70, 0 }, { 80, 0.5 }, { 72, 0.5625 }, { 77, 1 }, { 74, 1.25 }, { -1, 1.5 } } },
    };
    constexpr double blockSeconds = EngineFixture::blockSize / EngineFixture::rate;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineFixture f;
        f.param<KelBoolParameter> ("DRONE_ON").setValue (false, false);
        const auto file = f.folder.get().getChildFile ("tune.bww");
        file.replaceWithText (juce::String (kel::test::bwwHeader)
                                  + "\r\n\"Timing\",(T,L,0,0,Times New Roman,16,700,0,0,18,0,0,0)\r\n\r\nTuneTempo,"
                                  + juce::String (c.tuneTempo) + "\r\n\r\n"
                                  + juce::String (c.music).replace ("\n", "\r\n") + "\r\n",
                              false, false, nullptr);
        f.engine->getTunePlayer()->loadFile (file);
        ASSERT_TRUE (f.engine->getTunePlayer()->hasLoadSucceeded());
        f.set ({ { "PLAYER_ARTICULATION", c.articulation }, { "PLAYER_ISPLAYING", 1 } });

        // Block 0 is the load's silence; block k has played k - 1 blocks of the tune,
        // so a note starting at t shows first in block floor (t / block) + 1.
        std::vector<std::pair<int, int>> changes; // note, block
        const int blocks = (int) (c.starts.back().seconds / blockSeconds) + 10;
        for (int k = 0; k < blocks; ++k)
        {
            f.block();
            if (changes.empty() || changes.back().first != f.currentNote())
                changes.push_back ({ f.currentNote(), k });
        }

        juce::String played;
        for (const auto& [note, block] : changes)
            played << note << "@" << block << " ";
        ASSERT_EQ (changes.size(), c.starts.size() + 1) << played;
        EXPECT_EQ (changes[0], (std::pair<int, int> { -1, 0 }));
        for (size_t i = 0; i < c.starts.size(); ++i)
        {
            const auto& [note, block] = changes[i + 1];
            EXPECT_EQ (note, c.starts[i].note) << "change " << i << "\n" << played;
            EXPECT_LE (std::abs (block - (c.starts[i].seconds / blockSeconds + 1)), 1.0)
                << "change " << i << ", note " << note << "\n"
                << played;
        }
        EXPECT_FALSE (f.param<KelBoolParameter> ("PLAYER_ISPLAYING").getValue()); // ended and rewound
    }
}

TEST (BWWPlay, AFactoryTunePlaysTheSameNotesOnTheirFramesAtEveryBlockSize)
{
    // Highland Laddie's grace notes are shorter than a 2048-frame block. The
    // take records each chanter note at the frame it starts; at 360 bpm a
    // tick is 60 / 360 / 96 s, 76.6 frames at the fixture's rate.
    constexpr double takeTempo = 360;
    using Onsets = std::vector<std::pair<int, int>>; // note, ticks after the tune's first note
    const auto play = [&] (int frames) {
        EngineFixture f;
        f.set ({ { "DRONE_ON", 0 } });
        f.engine->getTunePlayer()->loadFile (
            juce::File (KEL_FACTORY_LIBRARY).getSiblingFile ("Tunes").getChildFile ("Highland Laddie.bww"));
        EXPECT_TRUE (f.engine->getTunePlayer()->hasLoadSucceeded());
        // Silent: the metronome keeps the tune's tempo.
        f.param<KelDoubleParameter> ("METRONOME_TEMPO").setValue (takeTempo, true);
        f.set ({ { "PLAYER_ISRECORDING", 1 }, { "PLAYER_ISPLAYING", 1 } });

        const double seconds = f.param<KelDoubleParameter> ("PLAYER_DURATION").getValue();
        const int most = (int) ((seconds + 2) * EngineFixture::rate / frames);
        for (int k = 0; k < most && f.param<KelBoolParameter> ("PLAYER_ISPLAYING").getValue(); ++k)
            f.block ({}, frames);
        EXPECT_FALSE (f.param<KelBoolParameter> ("PLAYER_ISPLAYING").getValue()) << "the tune ends";
        f.set ({ { "PLAYER_ISRECORDING", 0 } });

        juce::FileInputStream in (KelSource::getTemporaryMidiFile());
        juce::MidiFile file;
        Onsets onsets;
        if (! in.openedOk() || ! file.readFrom (in) || file.getNumTracks() != 1)
            return onsets;
        for (const auto* event : *file.getTrack (0))
            if (event->message.isNoteOn())
                onsets.push_back ({ event->message.getNoteNumber(), (int) event->message.getTimeStamp() });
        for (size_t i = onsets.size(); i-- > 0;)
            onsets[i].second -= onsets[0].second;
        return onsets;
    };

    const auto reference = play (32);
    ASSERT_GT (reference.size(), 300u) << "every grace note sounds";
    for (const int frames : { 256, 2048 })
    {
        SCOPED_TRACE (juce::String (frames) + " frames a block");
        const auto onsets = play (frames);
        ASSERT_EQ (onsets.size(), reference.size());
        for (size_t i = 0; i < onsets.size(); ++i)
        {
            EXPECT_EQ (onsets[i].first, reference[i].first) << "note " << i;
            // Both within 64 frames of the tune's time, so within a tick of each other.
            EXPECT_LE (std::abs (onsets[i].second - reference[i].second), 1) << "note " << i;
        }
    }
}
