/*
 * Impulses and seeded noise go through a stereo delay, and the output is compared sample by sample
 * with echoes worked out beforehand. Other tests change its parameters, tap a tempo or load XML,
 * then read the parameters back. Each test builds a Rig, which gives the delay its rate and block
 * size before anything is rendered. Parameters are then set on the rig's own registry, and render
 * sends a Stereo through the delay in place, so a test that needs the input afterwards keeps a
 * copy.
 */
#include "engine/effects/KelDelay.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "engine/effects/EffectCrossfade.h"
#include "engine/KelSource.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{
constexpr double rates[] = { 44100.0, 48000.0 };

// A signal that starts silent, so a test writes just its impulse. Both sides must have the same
// length, because render takes the frame count from the left one.
struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (size_t frames) : left (frames, 0.0f), right (frames, 0.0f) {}
};

// The fixed seed makes each run use the same signal, within -1 to 1. Left and right are drawn in
// turn, so the two sides differ and a mix-up between them would show.
Stereo noise (size_t frames)
{
    Stereo s (frames);
    juce::Random random (11);
    for (size_t i = 0; i < frames; ++i)
    {
        s.left[i] = random.nextFloat() * 2.0f - 1.0f;
        s.right[i] = random.nextFloat() * 2.0f - 1.0f;
    }
    return s;
}

// A delay on a registry of its own, prepared as the engine prepares it.
struct Rig
{
    // The announced block size is separate from the one passed to render: several tests send
    // blocks far larger than 256 to show that the announcement is no upper limit.
    explicit Rig (double rate, int announced = 256)
    {
        delay.setSampleRate (rate);
        delay.setNumSamplePerBloc (announced);
    }

    template <typename Kind> Kind& param (const char* name) { return kel::test::parameterIn<Kind> (registry, name); }

    KelBoolParameter& on() { return param<KelBoolParameter> ("DELAY_ON"); }
    KelDoubleParameter& mix() { return param<KelDoubleParameter> ("DELAY_MIX"); }
    KelDoubleParameter& time() { return param<KelDoubleParameter> ("DELAY_TIME"); }
    KelDoubleParameter& tempo() { return param<KelDoubleParameter> ("DELAY_TEMPO"); }
    KelBoolParameter& feedback() { return param<KelBoolParameter> ("DELAY_FEEDBACK"); }
    KelStringEnumParameter& sync() { return param<KelStringEnumParameter> ("DELAY_SYNC_LIST"); }
    KelStringEnumParameter& list() { return param<KelStringEnumParameter> ("DELAY_LIST"); }
    KelBoolParameter& modified() { return param<KelBoolParameter> ("PRESET_MODIFIED"); }

    // The last block is shorter when the length is no multiple of the block size: 20000 frames in
    // blocks of 300 end with one of 200.
    void render (Stereo& s, int blockSize)
    {
        for (size_t done = 0; done < s.left.size();)
        {
            const int n = (int) std::min<size_t> ((size_t) blockSize, s.left.size() - done);
            delay.processEffect (s.left.data() + done, s.right.data() + done, n);
            done += (size_t) n;
        }
    }

    void load (const juce::String& text)
    {
        // Text that does not parse fails here and leaves this function before the delay is
        // touched; the calling test goes on.
        const auto e = juce::parseXML (text);
        ASSERT_NE (e, nullptr) << text;
        delay.loadConfig (e.get(), 3);
    }

    // The delay adds its element to a parent that dies with this function, so the caller gets a
    // copy. The result is null unless exactly one child was added.
    std::unique_ptr<juce::XmlElement> save() const
    {
        juce::XmlElement preset ("PRESET");
        delay.saveConfig (&preset);
        EXPECT_EQ (preset.getNumChildElements(), 1);
        return preset.getNumChildElements() == 1 ? std::make_unique<juce::XmlElement> (*preset.getChildElement (0))
                                                 : nullptr;
    }

    // Echoes only: full level, no repeats.
    void plainEcho()
    {
        on().setValue (true, false);
        mix().setValue (100.0, false);
        feedback().setValue (false, false);
    }

    kel::test::TempDataFolder folder;
    kel::test::ScopedServices services;
    // The registry is declared before the delay because the delay's initializer uses it;
    // destruction then runs the other way, the delay first.
    KelParameterManager registry { false };
    KelDelay delay { registry };
};

// Keeps the attributes in their stored order, but passes each value through a number, so the
// comparison is about values and not about how they were written.
juce::StringArray attributesOf (const juce::XmlElement& e)
{
    juce::StringArray names;
    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.add (e.getAttributeName (i) + "=" + juce::String (e.getAttributeValue (i).getDoubleValue()));
    return names;
}
} // namespace

// A beat lasts 60 / tempo seconds, and the sync ids 2 to 5 take 1, 1/2, 1/4 and 1/8 of it. At 120
// bpm and 44100 Hz a beat is 22050 samples, so id 5 gives 2756.25. Expected lengths use
// single-precision factors where rounding would exceed the 1e-6 tolerance.
TEST (KelDelay, TheEchoLandsWhereTheTimeOrTheBeatSays)
{
    const struct
    {
        double rate;
        int sync;
        double seconds; // DELAY_TIME, or the tempo when synced
        double length; // in samples
    } cases[] = {
        { 44100.0, 1, 0.395, 44100.0 * (double) 0.395f },
        { 48000.0, 1, 0.25, 12000.0 },
        { 48000.0, 1, 0.0, 0.0 },
        { 44100.0, 2, 120, 22050.0 },
        { 44100.0, 3, 120, 11025.0 },
        { 44100.0, 4, 120, 5512.5 }, // the mean of the samples 5512 and 5513 back
        { 44100.0, 5, 120, 2756.25 },
        { 48000.0, 4, 120, 6000.0 },
        { 48000.0, 5, 100, 48000.0 * (double) (0.125f * 60.0f / 100.0f) },
        { 48000.0, 3, 37, 48000.0 * (double) (0.5f * 60.0f / 37.0f) },
    };
    // The impulse sits a little way in, so an echo is measured from the sound and not from the
    // start of the buffer.
    const size_t at = 10;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " sync " + juce::String (c.sync) + " " + juce::String (c.seconds));
        Rig rig (c.rate);
        rig.plainEcho();
        rig.sync().setSelectedId (c.sync, false);
        (c.sync == 1 ? rig.time() : rig.tempo()).setValue (c.seconds, false);

        // The 37 bpm case has a length of about 38919 samples, past these 30000 frames: there the
        // loop checks that nothing sounds early, and the length is checked by itself.
        Stereo s (30000);
        s.left[at] = 1.0f;
        s.right[at] = -0.5f;
        rig.render (s, 512);
        EXPECT_NEAR (rig.delay.getDelayLength(), c.length, 1e-6);

        const auto whole = (size_t) std::floor (c.length);
        // A length between two samples splits the echo linearly. For 2756.25 the sample 2756
        // frames later gets 0.75 and the next one 0.25. With length 0 the echo falls on the
        // impulse itself, and the expected value becomes 2.
        const double fraction = c.length - (double) whole;
        for (size_t i = 0; i < s.left.size(); ++i)
        {
            double expected = i == at ? 1.0 : 0.0;
            if (i == at + whole)
                expected += 1.0 - fraction;
            if (i == at + whole + 1)
                expected += fraction;
            ASSERT_NEAR (s.left[i], expected, 1e-6) << i;
            // The right side carries the same echo at its own level and sign, so the two channels
            // share a length but not their sound.
            ASSERT_NEAR (s.right[i], -0.5 * expected, 1e-6) << i;
        }
    }
}

// With no delay the echo is the sample itself, added once at full level. Feedback must not change
// that: a sample that fed itself again would grow beyond twice its value. Doubling a float is
// exact, hence the strict comparison.
TEST (KelDelay, NoTimeAtFullMixDoublesEverySample)
{
    for (const bool feedback : { false, true })
    {
        Rig rig (44100.0);
        rig.on().setValue (true, false);
        rig.mix().setValue (100.0, false);
        rig.time().setValue (0.0, false);
        rig.feedback().setValue (feedback, false);
        const auto input = noise (3000);
        auto s = input;
        rig.render (s, 512);
        for (size_t i = 0; i < s.left.size(); ++i)
        {
            ASSERT_EQ (s.left[i], 2.0f * input.left[i]) << i;
            ASSERT_EQ (s.right[i], 2.0f * input.right[i]) << i;
        }
    }
}

// The delay is shorter than the block, so the repeats have to be made from samples written earlier
// in the same call. At 50 % mix frame 96 holds 0.5, frame 192 holds 0.25 and so on; without
// feedback only frame 96 sounds.
TEST (KelDelay, EchoesAndTheirRepeatsComeWithinOneBlock)
{
    // 2 ms at 48 kHz: 96 samples, so one 4096-frame block holds 42 repeats.
    const int length = 96;
    for (const bool feedback : { false, true })
    {
        SCOPED_TRACE (feedback);
        Rig rig (48000.0);
        rig.on().setValue (true, false);
        rig.mix().setValue (50.0, false);
        rig.feedback().setValue (feedback, false);
        rig.time().setValue (0.002, false);

        Stereo s (4096);
        s.left[0] = 1.0f;
        rig.render (s, 4096);
        // Frame 0 is skipped because it holds the impulse itself.
        for (int i = 1; i < 4096; ++i)
        {
            const int repeat = i % length == 0 ? i / length : 0;
            const double expected = repeat == 0 || (! feedback && repeat > 1) ? 0.0 : std::pow (0.5, repeat);
            ASSERT_NEAR (s.left[(size_t) i], expected, 1e-5) << i;
            // The silent right side must stay exactly zero, which shows that repeats do not cross
            // between the channels.
            ASSERT_EQ (s.right[(size_t) i], 0.0f) << i;
        }
    }
}

TEST (KelDelay, FeedbackRepeatsAcrossBlocksAtTheMixLevel)
{
    Rig rig (44100.0);
    rig.on().setValue (true, false);
    rig.mix().setValue (40.0, false);
    rig.sync().setSelectedId (4, false); // a quarter beat at 120 bpm: 5512.5 samples
    rig.tempo().setValue (120.0, false);

    Stereo s (20000);
    s.left[0] = 1.0f;
    // Blocks of 300 frames put about 18 calls between the impulse and its first echo, so the sound
    // has to survive in the rings from call to call.
    rig.render (s, 300);
    // Each repeat is the last one's mean over two samples, scaled by the mix.
    EXPECT_NEAR (s.left[5512], 0.2, 1e-6);
    EXPECT_NEAR (s.left[5513], 0.2, 1e-6);
    // The first echo's two halves of 0.2 are each split again and scaled by 0.4, which spreads the
    // second echo over three samples: 0.04, 0.08 and 0.04.
    EXPECT_NEAR (s.left[11024], 0.4 * 0.5 * 0.2, 1e-6);
    EXPECT_NEAR (s.left[11025], 0.4 * (0.5 * 0.2 + 0.5 * 0.2), 1e-6);
    EXPECT_NEAR (s.left[11026], 0.4 * 0.5 * 0.2, 1e-6);
    EXPECT_NEAR (s.left[11027], 0.0, 1e-9);
}

// How the signal is cut into blocks must not change the sound, so both outputs are compared
// exactly. At 1008 samples the echo falls inside the 4096-frame block but several calls later in
// the 256-frame run.
TEST (KelDelay, ABlockOf4096AfterA256AnnouncementSoundsAsSmallBlocksDo)
{
    Rig whole (48000.0, 256), pieces (48000.0, 256);
    for (auto* rig : { &whole, &pieces })
    {
        rig->on().setValue (true, false);
        rig->mix().setValue (70.0, false);
        rig->time().setValue (0.021, false); // 1008 samples, shorter than the block
    }
    // 32768 frames divide evenly by both block sizes, so neither run ends on a shorter block.
    auto a = noise (8 * 4096), b = a;
    whole.render (a, 4096);
    pieces.render (b, 256);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

// The rings hold five seconds, rounded to whole samples: 220500 at 44100 Hz and 240000 at 48000
// Hz. A longer request is cut to one largest block less than that, and the echo still sounds at
// full level at the shortened distance.
TEST (KelDelay, ASyncedEchoLongerThanTheRingsIsHeldInsideThem)
{
    for (const double rate : rates)
    {
        SCOPED_TRACE (rate);
        Rig rig (rate);
        const int ring = (int) (5.0 * rate + 0.5);
        ASSERT_EQ (rig.delay.getRingLength(), ring);

        // "1/1" at 5 bpm asks for 12 s.
        rig.plainEcho();
        rig.sync().setSelectedId (2, false);
        rig.tempo().setValue (5.0, false);

        // The buffer is longer than the ring, so the held echo falls inside it.
        Stereo s ((size_t) ring + 4096);
        s.left[0] = 1.0f;
        rig.render (s, KelSource::largestBlock);
        const int held = ring - KelSource::largestBlock;
        EXPECT_EQ (rig.delay.getDelayLength(), (double) held);
        for (size_t i = 1; i < s.left.size(); ++i)
            ASSERT_EQ (s.left[i], i == (size_t) held ? 1.0f : 0.0f) << i;
    }
}

// The value comes from the mean gap of the current series, so one tap alone sets nothing. Taps at
// 0, 0.5, 1.0 and 1.6 s give 1.6 / 3, kept to the millisecond as 0.533. When synced, a gap counts
// as one beat whatever the fraction: 0.4 s gives 60 / 0.4 = 150 bpm.
TEST (KelDelay, TapsSetTheTimeOrTheTempoFromTheirTimeStamps)
{
    constexpr double blockMilliseconds = 10;
    const struct
    {
        const char* what;
        int sync;
        std::vector<int> tapBlocks; // a block index per tap, made 10 ms a block, just before that block
        // Taps that share a block are checked together, after the last of them. In the final case
        // the two taps at 0 both count, so the third makes two gaps in 0.3 s, a mean of 0.15.
        std::vector<double> afterTaps; // DELAY_TIME (sync 1) or DELAY_TEMPO after each tap's block
    } cases[] = {
        { "taps at 0, 0.5, 1.0 and 1.6 s", 1, { 0, 50, 100, 160 }, { 1.0, 0.5, 0.5, 0.533 } },
        { "two taps 0.4 s apart at 1/2", 3, { 0, 40 }, { 60.0, 150.0 } },
        { "a 2.5 s pause starts a new series", 1, { 0, 40, 290, 350 }, { 1.0, 0.4, 0.4, 0.6 } },
        { "taps with no time between set nothing", 2, { 0, 0, 0 }, { 60.0, 60.0, 60.0 } },
        { "and the series goes on from there", 1, { 0, 0, 30 }, { 1.0, 1.0, 0.15 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig (44100.0);
        rig.sync().setSelectedId (c.sync, false);
        auto& target = c.sync == 1 ? rig.time() : rig.tempo();

        size_t next = 0;
        for (int block = 0; next < c.tapBlocks.size(); ++block)
        {
            const size_t first = next;
            while (next < c.tapBlocks.size() && c.tapBlocks[next] == block)
            {
                rig.delay.tap (block * blockMilliseconds);
                ++next;
            }
            // Called once for each block, with or without a tap, and the parameters are read after
            // it.
            rig.delay.time();
            if (next > first)
            {
                EXPECT_NEAR (target.getValue(), c.afterTaps[next - 1], 1e-9) << "tap " << next;
                // Taps with equal time stamps have a gap of zero, which as a divisor would make
                // the tempo infinite.
                EXPECT_TRUE (std::isfinite (rig.tempo().getValue()));
            }
        }
    }
}

// The sync and feedback start away from Solo's values, so the checks show that choosing Solo
// writes them. Solo hides the details it fixes but leaves the mix open to the user.
TEST (KelDelay, SoloWritesItsValuesAndHidesTheDetails)
{
    Rig rig (44100.0);
    rig.sync().setSelectedId (5, false); // "1/8"
    rig.feedback().setValue (false, false);

    rig.list().setSelectedId (1, false);
    EXPECT_EQ (rig.sync().getSelectedId(), 1);
    EXPECT_NEAR (rig.time().getValue(), 0.395, 1e-9);
    EXPECT_NEAR (rig.mix().getValue(), 46.2, 1e-9);
    EXPECT_NEAR (rig.tempo().getValue(), 88.0, 1e-9);
    EXPECT_TRUE (rig.feedback().getValue());
    for (auto* p : std::initializer_list<KelParameter*> { &rig.feedback(), &rig.sync(), &rig.time(), &rig.tempo() })
        EXPECT_TRUE (p->isUseless()) << p->getName();
    EXPECT_FALSE (rig.mix().isUseless());

    // "_custom" shows them again, holding Solo's values; the sync decides time or tempo.
    rig.list().setSelectedId (4, false);
    EXPECT_NEAR (rig.time().getValue(), 0.395, 1e-9);
    EXPECT_FALSE (rig.feedback().isUseless());
    EXPECT_FALSE (rig.sync().isUseless());
    EXPECT_FALSE (rig.time().isUseless());
    EXPECT_TRUE (rig.tempo().isUseless());
    // With the custom list any sync but id 1 swaps the two controls: the tempo appears and the
    // free time is hidden.
    rig.sync().setSelectedId (3, false);
    EXPECT_TRUE (rig.time().isUseless());
    EXPECT_FALSE (rig.tempo().isUseless());
}

// The ids of the first list have a gap, 1 then 4, so position and id must not be confused. Ids are
// also what TYPE and SYNC hold in the saved element.
TEST (KelDelay, ListsHoldTheirItemsWithCustomAndNoSyncSelected)
{
    Rig rig (44100.0);
    const struct
    {
        KelStringEnumParameter* list;
        std::vector<int> ids;
        juce::StringArray keys;
        int selected;
    } cases[] = {
        { &rig.list(), { 1, 4 }, { "Solo", "_custom" }, 4 },
        { &rig.sync(), { 1, 2, 3, 4, 5 }, { "_no", "1/1", "1/2", "1/4", "1/8" }, 1 },
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ (c.list->getNumItems(), (int) c.ids.size());
        for (int i = 0; i < c.list->getNumItems(); ++i)
        {
            EXPECT_EQ (c.list->getItemId (i), c.ids[(size_t) i]);
            EXPECT_EQ (c.list->getItemKey (i), c.keys[i]);
        }
        EXPECT_EQ (c.list->getSelectedId(), c.selected);
    }
    // Building the delay and selecting its defaults must not make a fresh preset look edited.
    EXPECT_FALSE (rig.modified().getValue());
    EXPECT_TRUE (rig.tempo().isUseless()); // the free time shows, not the tempo
}

// Missing attributes load as defaults, and values are then brought into range: MIX 500 becomes 100
// and TIME -3 becomes 0, while a tempo of "inf" falls back to 60. An unknown TYPE selects no item
// and leaves sync, time, tempo and feedback as they were, though the mix is still read.
TEST (KelDelay, ElementsLoadAsTheirTypeAllows)
{
    const struct
    {
        const char* what;
        const char* element;
        bool on;
        int list, sync;
        double mix, time, tempo;
        bool feedback;
        bool timeHidden, tempoHidden;
    } cases[] = {
        { "defaults", "<DELAY/>", false, 4, 1, 50, 1, 60, true, false, true },
        { "custom", "<DELAY ACTIVE=\"1\" MIX=\"30\" TIME=\"0.25\" FEEDBACK=\"0\" TYPE=\"4\" SYNC=\"3\" TEMPO=\"100\"/>",
          true, 4, 3, 30, 0.25, 100, false, true, false },
        { "Solo takes only the mix",
          "<DELAY ACTIVE=\"1\" MIX=\"20\" TIME=\"0.1\" FEEDBACK=\"0\" TYPE=\"1\" SYNC=\"4\" TEMPO=\"200\"/>", true, 1,
          1, 20, 0.395, 88, true, true, true },
        { "unknown type: nothing written",
          "<DELAY MIX=\"30\" TIME=\"0.2\" FEEDBACK=\"0\" TYPE=\"9\" SYNC=\"2\" TEMPO=\"200\"/>", false, -1, 3, 30, 1.5,
          90, true, true, true },
        { "out of range and not numbers", "<DELAY MIX=\"500\" TIME=\"-3\" TEMPO=\"inf\" SYNC=\"2\"/>", false, 4, 2, 100,
          0, 60, true, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig (44100.0);
        // These starting values differ from the defaults and from Solo's, so a parameter that
        // loading left alone can be told from one it reset. They are set silently.
        rig.time().setValue (1.5, true);
        rig.tempo().setValue (90.0, true);
        rig.sync().setSelectedId (3, true);
        rig.feedback().setValue (true, true);
        rig.load (c.element);
        EXPECT_EQ (rig.on().getValue(), c.on);
        EXPECT_EQ (rig.list().getSelectedId(), c.list);
        EXPECT_EQ (rig.sync().getSelectedId(), c.sync);
        EXPECT_NEAR (rig.mix().getValue(), c.mix, 1e-9);
        EXPECT_NEAR (rig.time().getValue(), c.time, 1e-9);
        EXPECT_NEAR (rig.tempo().getValue(), c.tempo, 1e-9);
        EXPECT_EQ (rig.feedback().getValue(), c.feedback);
        EXPECT_EQ (rig.time().isUseless(), c.timeHidden);
        EXPECT_EQ (rig.tempo().isUseless(), c.tempoHidden);
        // Feedback and sync depend on the list alone, while time and tempo also depend on the sync
        // and so have their own columns.
        EXPECT_EQ (rig.feedback().isUseless(), c.list != 4);
        EXPECT_EQ (rig.sync().isUseless(), c.list != 4);
    }
}

// The order of the attributes is part of what is checked, both against the literal list and in the
// round trip, where false makes isEquivalentTo respect it.
TEST (KelDelay, SavesItsAttributesInOrderAndReadsThemBack)
{
    Rig rig (44100.0);
    rig.on().setValue (true, false);
    rig.mix().setValue (30.0, false);
    rig.time().setValue (0.25, false);
    rig.feedback().setValue (false, false);
    rig.sync().setSelectedId (4, false);
    rig.tempo().setValue (100.0, false);

    const auto saved = rig.save();
    EXPECT_EQ (saved->getTagName(), "DELAY");
    EXPECT_EQ (attributesOf (*saved), juce::StringArray ({ "ACTIVE=1", "MIX=30", "TIME=0.25", "FEEDBACK=0", "TYPE=4",
                                                           "SYNC=4", "TEMPO=100" }));

    Rig other (44100.0);
    other.delay.loadConfig (saved.get(), 3);
    EXPECT_TRUE (other.save()->isEquivalentTo (saved.get(), false));

    // Other tags change nothing.
    const auto before = other.save();
    // Cleared silently, so a mark found at the end could come only from the two elements with
    // other tags.
    other.modified().setValue (false, true);
    other.load ("<FLANGER ACTIVE=\"0\" MIX=\"3\" TYPE=\"1\"/>");
    other.load ("<REVERB_CHANTER ACTIVE=\"0\"/>");
    EXPECT_TRUE (other.save()->isEquivalentTo (before.get(), false));
    EXPECT_FALSE (other.modified().getValue());
}

TEST (KelDelay, ResetReturnsToTheDefaultsButKeepsTheList)
{
    const struct
    {
        int list, sync;
    } cases[] = { { 4, 3 }, { 4, 1 }, { 1, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.list) + " " + juce::String (c.sync));
        Rig rig (44100.0);
        // The list comes first because choosing Solo overwrites the mix, time, tempo and feedback
        // set below.
        rig.list().setSelectedId (c.list, false);
        rig.on().setValue (true, false);
        rig.mix().setValue (20.0, false);
        rig.time().setValue (0.3, false);
        rig.tempo().setValue (100.0, false);
        rig.feedback().setValue (false, false);
        rig.sync().setSelectedId (c.sync, false);
        // Cleared after the setup, so the later check sees just what the reset reports. With sync
        // already at 1 the mark must stay off, although the other values changed.
        rig.modified().setValue (false, true);

        rig.delay.resetToDefault();
        EXPECT_FALSE (rig.on().getValue());
        EXPECT_DOUBLE_EQ (rig.mix().getValue(), 50.0);
        EXPECT_DOUBLE_EQ (rig.time().getValue(), 1.0);
        EXPECT_DOUBLE_EQ (rig.tempo().getValue(), 60.0);
        EXPECT_TRUE (rig.feedback().getValue());
        EXPECT_EQ (rig.sync().getSelectedId(), 1);
        EXPECT_EQ (rig.list().getSelectedId(), c.list);
        // The sync's change is told; visibility follows the reset values.
        EXPECT_EQ (rig.modified().getValue(), c.sync != 1);
        EXPECT_EQ (rig.time().isUseless(), c.list != 4);
        EXPECT_TRUE (rig.tempo().isUseless());

        // The length follows too.
        rig.on().setValue (true, false);
        Stereo s (16);
        rig.render (s, 16);
        EXPECT_DOUBLE_EQ (rig.delay.getDelayLength(), 44100.0);
    }
}

// A short break keeps the echoes, while a break longer than the fade, or a load, must not bring
// back old sound.
TEST (KelDelay, RingsClearWhenSwitchedOnAfterItsFadeAndOnLoad)
{
    const auto fade = (size_t) std::round (EffectCrossfade::fadeSeconds * 44100.0);
    struct Case
    {
        const char* what;
        size_t pause; // frames off
        bool load;
        bool echoes;
    };
    const Case cases[] = {
        { "on again within the fade-out: the echo goes on", fade / 2, false, true },
        { "on again after the fade-out: from silence", 2 * fade, false, false },
        { "loaded: from silence", fade / 2, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig (44100.0);
        rig.plainEcho();
        rig.time().setValue (0.01, false); // 441 samples
        // These 400 frames are shorter than the 441-sample delay, so none of their echo has
        // sounded when the delay is switched off. With no feedback it is due once, from frame 441
        // to 840.
        auto s = noise (400);
        rig.render (s, 400);

        // Off: the echo fades out, then the samples pass untouched.
        rig.on().setValue (false, false);
        // The input is silent here, so anything heard is echo. In the cases with half a fade the
        // loop below has nothing to check.
        Stereo paused (c.pause);
        rig.render (paused, 100);
        for (size_t i = fade; i < c.pause; ++i)
            ASSERT_EQ (paused.left[i], 0.0f) << i;

        if (c.load)
            rig.load ("<DELAY ACTIVE=\"1\" MIX=\"100\" TIME=\"0.01\" FEEDBACK=\"0\"/>");
        // Switched on silently, so the delay has to notice the change while rendering. After a
        // load it is already on, and the rings must have been emptied by the load itself.
        rig.on().setValue (true, true);
        Stereo later (200);
        rig.render (later, 200);
        const bool heard = std::any_of (later.left.begin(), later.left.end(), [] (float x) { return x != 0.0f; });
        EXPECT_EQ (heard, c.echoes);
    }
}

// A bad value kept in the rings could return with later echoes, so zeroing the output alone is not
// enough.
TEST (KelDelay, NonFiniteOutputSilencesTheBlockAndEmptiesTheRings)
{
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (bad);
        Rig rig (48000.0);
        rig.on().setValue (true, false);
        rig.time().setValue (0.005, false);
        // Ordinary sound fills the rings first; the silence expected later then shows that it was
        // dropped together with the bad sample.
        auto loud = noise (2048);
        rig.render (loud, 512);

        auto poisoned = noise (512);
        // One bad sample on the left must silence the whole block on both sides.
        poisoned.left[7] = bad;
        rig.render (poisoned, 512);
        EXPECT_EQ (poisoned.left, std::vector<float> (512, 0.0f));
        EXPECT_EQ (poisoned.right, std::vector<float> (512, 0.0f));

        // One second of silent input is 200 times the 240-sample delay, time enough for anything
        // left behind to be heard.
        Stereo after (48000);
        rig.render (after, 512);
        EXPECT_EQ (after.left, std::vector<float> (after.left.size(), 0.0f));
        EXPECT_EQ (after.right, std::vector<float> (after.right.size(), 0.0f));
    }
}

// One rig takes the changes in turn, and the mark is cleared silently before each, so a mark
// belongs to the change just made. Every value set differs from the one held at that moment, since
// setting the same value again would not test a change.
TEST (KelDelay, EveryChangeMarksThePresetModified)
{
    Rig rig (44100.0);
    const std::function<void()> changes[] = {
        [&] { rig.on().setValue (true, false); },        [&] { rig.mix().setValue (10.0, false); },
        [&] { rig.time().setValue (0.2, false); },       [&] { rig.tempo().setValue (99.0, false); },
        [&] { rig.feedback().setValue (false, false); }, [&] { rig.sync().setSelectedId (2, false); },
        [&] { rig.list().setSelectedId (1, false); },
    };
    for (size_t i = 0; i < std::size (changes); ++i)
    {
        SCOPED_TRACE ((int) i);
        rig.modified().setValue (false, true);
        changes[i]();
        EXPECT_TRUE (rig.modified().getValue());
    }
}
