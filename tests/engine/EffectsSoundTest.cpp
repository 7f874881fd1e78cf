// The effects as heard through the engine: every loop dies away, switches
// and turned knobs never click, and a reverb switched on plays no old tail.

#include "engine/effects/EffectCrossfade.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using kel::test::EngineFixture;

namespace
{
using Settings = std::vector<std::pair<const char*, double>>;
using Recording = std::array<std::vector<float>, 2>;

constexpr int blockSize = EngineFixture::blockSize;

juce::MidiMessage on (int note)
{
    return juce::MidiMessage::noteOn (16, note, (juce::uint8) 100);
}
juce::MidiMessage off (int note)
{
    return juce::MidiMessage::noteOff (16, note, (juce::uint8) 0);
}

void set (EngineFixture& f, const Settings& settings)
{
    for (const auto& s : settings)
        f.set ({ s });
}

// Every effect and the valve noise off, so each case hears only its own.
void allOff (EngineFixture& f)
{
    set (f, { { "VALVE_ON", 0 },
              { "REV_CHT_ON", 0 },
              { "REV_DRO_ON", 0 },
              { "EQ_CHT_ON", 0 },
              { "EQ_DRO_ON", 0 },
              { "SPREAD_ON", 0 },
              { "DELAY_ON", 0 },
              { "FLANGER_ON", 0 },
              { "VIBRATO_ON", 0 },
              { "HUMANIZE_ON", 0 } });
}

// The largest step from one frame to the next, in either channel, over frames from .. to - 1.
float largestStep (const Recording& x, size_t from, size_t to)
{
    float largest = 0;
    for (const auto& channel : x)
        for (size_t i = juce::jmax<size_t> (from, 1); i < juce::jmin (to, channel.size()); ++i)
            largest = juce::jmax (largest, std::abs (channel[i] - channel[i - 1]));
    return largest;
}

float peak (const Recording& x, size_t from, size_t to)
{
    float largest = 0;
    for (const auto& channel : x)
        for (size_t i = from; i < juce::jmin (to, channel.size()); ++i)
            largest = juce::jmax (largest, std::abs (channel[i]));
    return largest;
}

double rms (const Recording& x, size_t from, size_t to)
{
    double sum = 0;
    for (const auto& channel : x)
        for (size_t i = from; i < to; ++i)
            sum += (double) channel[i] * channel[i];
    return std::sqrt (sum / (2.0 * (double) (to - from)));
}

size_t frames (double seconds)
{
    return (size_t) (seconds * EngineFixture::rate);
}

// Blocks for at least that long.
void play (EngineFixture& f, double seconds)
{
    f.blocks ((int) std::ceil (seconds * EngineFixture::rate / blockSize));
}
} // namespace

TEST (EffectsSound, EveryLoopAtTheTopOfItsRangeDiesAwayPassAfterPass)
{
    struct Case
    {
        const char* what;
        Settings settings;
        double noteSeconds; // the note's length, before its release
        double windowSeconds; // the level is measured window by window
        int passes; // the fewest passes round the loop in a window
        int windows;
        double settleSeconds; // for the loops feeding the measured one to die away
    };
    const Case cases[] = {
        { "delay at full mix",
          { { "DELAY_ON", 1 }, { "DELAY_FEEDBACK", 1 }, { "DELAY_MIX", 100 }, { "DELAY_TIME", 0.25 } },
          2.0,
          0.25,
          1,
          20,
          0 },
        // A slow sweep, 2.7 to 3 ms deep while measured.
        { "flanger at full mix and regeneration",
          { { "FLANGER_ON", 1 },
            { "FLANGER_MIX", 100 },
            { "FLANGER_REGEN", 100 },
            { "FLANGER_DELAY", 3 },
            { "FLANGER_FREQ", 0.1 } },
          3.5,
          0.025,
          8,
          20,
          0 },
        // The vibrato's resonance makes it loud: the volume keeps its peaks
        // below the output's safety stage, which would flatten the first echoes.
        { "vibrato at full regeneration into the delay at full mix",
          { { "VOLUME", 0.25 },
            { "VIBRATO_ON", 1 },
            { "VIBRATO_REGEN", 100 },
            { "VIBRATO_DELAY", 3 },
            { "VIBRATO_FREQ", 12 },
            { "DELAY_ON", 1 },
            { "DELAY_FEEDBACK", 1 },
            { "DELAY_MIX", 100 },
            { "DELAY_TIME", 0.25 } },
          2.0,
          0.25,
          1,
          20,
          1.5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineFixture f;
        allOff (f);
        set (f, { { "DRONE_ON", 0 } });
        set (f, c.settings);
        f.block ({ on (77) });
        play (f, c.noteSeconds);
        f.block ({ off (77) });
        for (int i = 0; i < 1000 && ! f.engine->isChanterStopped(); ++i)
            f.block();
        ASSERT_TRUE (f.engine->isChanterStopped());
        play (f, c.settleSeconds);

        // Only the loops sound now.
        const size_t window = frames (c.windowSeconds);
        f.restartRecording();
        play (f, c.windowSeconds * c.windows);
        std::vector<double> levels;
        for (size_t start = 0; start + window <= f.recording[0].size(); start += window)
            levels.push_back (rms (f.recording, start, start + window));
        ASSERT_GT (levels.front(), 1e-3);
        for (size_t i = 1; i < levels.size() && levels[i - 1] > 1e-7; ++i)
        {
            // Each pass loses at least 0.1 dB.
            const double lostDb = 20.0 * std::log10 (levels[i - 1] / levels[i]);
            ASSERT_GE (lostDb, 0.1 * c.passes) << "window " << i;
        }
    }
}

TEST (EffectsSound, EveryKnobAtItsTopKeepsTheOutputBounded)
{
    // The peaks of the note's three ten-second thirds.
    const auto render = [] (const Settings& settings) {
        EngineFixture f;
        allOff (f);
        set (f, { { "DRONE_ON", 1 } });
        set (f, settings);
        f.block ({ on (77) });
        play (f, 30.0);
        std::array<float, 3> peaks {};
        for (size_t i = 0; i < peaks.size(); ++i)
            peaks[i] = peak (f.recording, frames (10.0 * (double) i), frames (10.0 * (double) (i + 1)));
        return peaks;
    };

    const auto dry = render ({});
    const auto loud = render (
        { { "REV_CHT_ON", 1 },      { "REV_CHT_QTY", 1 },       { "REV_CHT_SIZE", 1 },   { "REV_CHT_WIDTH", 2.5 },
          { "REV_DRO_ON", 1 },      { "REV_DRO_QTY", 1 },       { "REV_DRO_SIZE", 1 },   { "REV_DRO_WIDTH", 2.5 },
          { "EQ_CHT_ON", 1 },       { "EQ_CHT_BASS", 2 },       { "EQ_CHT_MID", 2 },     { "EQ_CHT_TREB", 2 },
          { "EQ_DRO_ON", 1 },       { "EQ_DRO_BASS", 2 },       { "EQ_DRO_MID", 2 },     { "EQ_DRO_TREB", 2 },
          { "SPREAD_ON", 1 },       { "SPREAD_VOLUME", 1.6 },   { "DELAY_ON", 1 },       { "DELAY_FEEDBACK", 1 },
          { "DELAY_MIX", 100 },     { "DELAY_TIME", 2 },        { "FLANGER_ON", 1 },     { "FLANGER_MIX", 100 },
          { "FLANGER_REGEN", 100 }, { "FLANGER_DELAY", 3 },     { "FLANGER_FREQ", 1 },   { "VIBRATO_ON", 1 },
          { "VIBRATO_REGEN", 100 }, { "VIBRATO_DELAY", 3 },     { "VIBRATO_FREQ", 12 },  { "HUMANIZE_ON", 1 },
          { "HUMANIZE_TONE", 100 }, { "HUMANIZE_VOLUME", 100 }, { "HUMANIZE_RATE", 100 } });
    ASSERT_GT (dry.back(), 0.01f);

    // Every loop in the chain sits just below unity, so a sustained note
    // rings up in their resonances, one after the other, but settles.
    EXPECT_TRUE (std::isfinite (loud.back()));
    EXPECT_LT (loud.back(), 1e4f * dry.back());
    EXPECT_LT (loud.back(), 2.0f * loud[1]) << "still rising";
}

TEST (EffectsSound, SwitchingAnEffectOnAndOffDuringANoteNeverClicks)
{
    struct Case
    {
        const char* what;
        Settings settings; // the effect's own, before it is switched
        const char* name; // its switch
    };
    const Case cases[] = {
        { "chanter reverb", { { "REV_CHT_QTY", 0.85 } }, "REV_CHT_ON" },
        { "drone reverb", { { "REV_DRO_QTY", 0.85 } }, "REV_DRO_ON" },
        { "chanter equaliser", { { "EQ_CHT_BASS", 0.3 }, { "EQ_CHT_TREB", 1.8 } }, "EQ_CHT_ON" },
        { "drone equaliser", { { "EQ_DRO_BASS", 1.8 }, { "EQ_DRO_TREB", 0.3 } }, "EQ_DRO_ON" },
        { "spreader", {}, "SPREAD_ON" },
        { "delay", { { "DELAY_TIME", 0.3 } }, "DELAY_ON" },
        { "flanger", { { "FLANGER_LIST", 3 } }, "FLANGER_ON" },
        { "vibrato", { { "VIBRATO_LIST", 2 } }, "VIBRATO_ON" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineFixture f;
        allOff (f);
        set (f, { { "DRONE_ON", 1 } });
        set (f, c.settings);
        f.block ({ on (77) });
        play (f, 1.0);

        // The note's own largest step, with the effect off and then on.
        f.restartRecording();
        play (f, 0.5);
        const size_t switchedOn = f.recording[0].size();
        set (f, { { c.name, 1 } });
        play (f, 1.0);
        const size_t switchedOff = f.recording[0].size();
        set (f, { { c.name, 0 } });
        play (f, 0.5);

        // The note's own largest step, dry and through the effect, on either
        // side of each fade.
        const size_t fade = frames (EffectCrossfade::fadeSeconds) + 1;
        const size_t near = frames (0.1);
        const float own = juce::jmax (largestStep (f.recording, 0, switchedOn),
                                      largestStep (f.recording, switchedOn + fade, switchedOn + fade + near),
                                      largestStep (f.recording, switchedOff - near, switchedOff),
                                      largestStep (f.recording, switchedOff + fade, f.recording[0].size()));
        ASSERT_GT (own, 0.0f);
        EXPECT_LE (largestStep (f.recording, switchedOn - 1, switchedOn + fade), own) << "on";
        EXPECT_LE (largestStep (f.recording, switchedOff - 1, switchedOff + fade), own) << "off";
    }
}

// Humanize scales the chanter by a drifting level: as the drift moves from
// block to block, and back to 1 when switched off, the level glides.
TEST (EffectsSound, HumanizeGlidesItsLevelAndSwitchesOffWithoutAStep)
{
    const auto render = [] (bool humanize) {
        EngineFixture f;
        allOff (f);
        set (f, { { "DRONE_ON", 0 }, { "HUMANIZE_TONE", 0 }, { "HUMANIZE_VOLUME", 100 }, { "HUMANIZE_RATE", 100 } });
        set (f, { { "HUMANIZE_ON", humanize ? 1 : 0 } });
        f.block ({ on (77) });
        play (f, 1.0);
        set (f, { { "HUMANIZE_ON", 0 } });
        play (f, 0.3);
        return f.recording;
    };
    const auto dry = render (false), humanized = render (true);
    ASSERT_EQ (dry[0].size(), humanized[0].size());

    // The level humanize gave each frame, where the note is loud enough to tell.
    const float loud = 0.2f * peak (dry, 0, dry[0].size());
    float fastest = 0, highest = 0, previous = -1; // fastest: level change per frame
    size_t previousFrame = 0;
    for (size_t i = 0; i < dry[0].size(); ++i)
    {
        if (std::abs (dry[0][i]) < loud)
            continue;
        const float level = humanized[0][i] / dry[0][i];
        if (previous >= 0)
            fastest = juce::jmax (fastest, std::abs (level - previous) / (float) (i - previousFrame));
        highest = juce::jmax (highest, level);
        previous = level;
        previousFrame = i;
    }
    EXPECT_GT (highest, 1.5f) << "the drift is deep";
    EXPECT_NEAR (previous, 1.0f, 1e-4f) << "off, the level is the note's own";
    EXPECT_LT (fastest, 0.01f);
}

TEST (EffectsSound, DraggingAKnobNeverSteps)
{
    struct Case
    {
        const char* name;
        Settings settings; // the effect on
        double from, to;
    };
    const Case cases[] = {
        { "DELAY_TIME", { { "DELAY_ON", 1 }, { "DELAY_MIX", 50 } }, 0.3, 0.1 },
        { "VIBRATO_FREQ", { { "VIBRATO_ON", 1 }, { "VIBRATO_DELAY", 2 } }, 1, 9 },
        { "FLANGER_DELAY", { { "FLANGER_ON", 1 }, { "FLANGER_MIX", 50 }, { "FLANGER_FREQ", 0.2 } }, 0.5, 3 },
        { "SPREAD_VOLUME", { { "SPREAD_ON", 1 } }, 1, 1.6 },
    };
    constexpr int dragBlocks = 40;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineFixture f;
        allOff (f);
        set (f, { { "DRONE_ON", 1 } });
        set (f, c.settings);
        set (f, { { c.name, c.from } });
        f.block ({ on (77) });
        play (f, 1.0);

        f.restartRecording();
        play (f, 0.5);
        const size_t dragStart = f.recording[0].size();
        for (int i = 1; i <= dragBlocks; ++i)
        {
            set (f, { { c.name, c.from + (c.to - c.from) * i / dragBlocks } });
            f.block();
        }
        const size_t dragEnd = f.recording[0].size();
        play (f, 0.5);

        // The note's own largest step at either end of the drag.
        const float own = juce::jmax (largestStep (f.recording, 0, dragStart),
                                      largestStep (f.recording, dragEnd + frames (0.05), f.recording[0].size()));
        ASSERT_GT (own, 0.0f);
        EXPECT_LE (largestStep (f.recording, dragStart - 1, dragEnd + frames (0.05)), own);
    }
}

TEST (EffectsSound, AReverbSwitchedOnInSilencePlaysNoOldTail)
{
    for (const char* name : { "REV_CHT", "REV_DRO" })
    {
        SCOPED_TRACE (name);
        const juce::String prefix (name);
        EngineFixture f;
        allOff (f);
        set (f, { { "DRONE_ON", 0 } });
        const bool drone = prefix == "REV_DRO";
        set (f, { { (prefix + "_ON").toRawUTF8(), 1 },
                  { (prefix + "_QTY").toRawUTF8(), 1 },
                  { (prefix + "_SIZE").toRawUTF8(), 1 } });
        if (drone)
            set (f, { { "DRONE_ON", 1 } });
        f.block ({ on (77) });
        play (f, 1.0);
        ASSERT_GT (peak (f.recording, 0, f.recording[0].size()), 0.01f);

        f.block ({ off (77) });
        set (f, { { (prefix + "_ON").toRawUTF8(), 0 } });
        if (drone)
            set (f, { { "DRONE_ON", 0 } });
        play (f, 4.0);

        set (f, { { (prefix + "_ON").toRawUTF8(), 1 } });
        f.restartRecording();
        play (f, 1.0);
        EXPECT_LT (peak (f.recording, 0, f.recording[0].size()), std::pow (10.0f, -90.0f / 20.0f));
    }
}
