// The sensor chanter heard end to end: the device's fingerings and covering
// moves through the engine on the factory library, live and rendered from a
// MIDI file by kel_render, measured in cents.

#include "input/MorvinControl.h"
#include "input/MIDIControler.h"
#include "input/MidiMapper.h"
#include "input/MorvinMapping.h"

#include "app/MessageThreadPoller.h"
#include "support/EngineFixture.h"
#include "support/KelRender.h"
#include "support/MorvinSimulator.h"
#include "support/PitchMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using kel::test::EngineFixture;
using kel::test::MorvinSimulator;

namespace
{
// Builds one timed stream of fingerings and covering reports and checks the pitch it produces
// along two paths. Live, a simulated device delivers the stream to an engine block by block, and
// the fixture records the output. Then the same stream goes into a MIDI file that the command-line
// renderer turns into a WAV. Both recordings are measured over the same stretches against the same
// expected frequencies, worked out from the library's own samples, so the stream, the stretches
// and the expected values must stay in step.
constexpr int sensorDefinition = 131015;
constexpr int allClosed = 0xff, lowA = 0x7f, b = 0x3f;
constexpr int bend = 1600; // the mappings' pitch, in wheel steps
constexpr int glissSensor = 6; // the hole between low A and B
constexpr int covering = 64;

// Character i of a fingering stands for bit i of the codes above: 0x7f clears bit 7, which is the
// last O, and 0x3f clears bits 6 and 7.
const char* const mappingFile = "<MAPPING_CHANTER>"
                                "<MAPPING fingering=\"XXXXXXXX\" note=\"-2\" pitch=\"1600\"/>"
                                "<MAPPING fingering=\"XXXXXXXO\" note=\"0\" pitch=\"0\"/>"
                                "<MAPPING fingering=\"XXXXXXOO\" note=\"2\" pitch=\"-1600\"/>"
                                "</MAPPING_CHANTER>";

using Stream = std::vector<std::pair<double, juce::MidiMessage>>;

/** Low G, low A, B, then low A again with the B hole half uncovered for a
    second, a covering report every 10 ms; all on channel 1. */
Stream playedStream()
{
    Stream s { { 0.3, MorvinSimulator::fingeringMessage (1, allClosed) },
               { 1.0, MorvinSimulator::fingeringMessage (1, lowA) },
               { 1.7, MorvinSimulator::fingeringMessage (1, b) },
               { 2.4, MorvinSimulator::fingeringMessage (1, lowA) } };
    // The reports run from 2.45 to 3.44 s, so they go on past the end of the last measured
    // stretch.
    for (int i = 0; i < 100; ++i)
        s.push_back ({ 2.45 + i * 0.01, MorvinSimulator::coverageMessage (1, glissSensor, covering) });
    // Comes after the last stretch ends at 3.4 s, so it has no part in a measurement.
    s.push_back ({ 3.6, MorvinSimulator::fingeringMessage (1, 0) });
    return s;
}

/** Where each sound is measured: well inside its stretch of the stream. */
struct Stretch
{
    const char* what;
    double from, to;
};
// In time order, and in the same order as the notes and expected frequencies that are indexed
// alongside. A stretch starts at least 0.3 s after its fingering.
const Stretch stretches[] { { "low G, bent up", 0.6, 0.9 },
                            { "low A", 1.3, 1.6 },
                            { "B, bent down", 2.0, 2.3 },
                            { "low A gliding half way to B", 3.0, 3.4 } };

// The full wheel spans two semitones, one each way from 8191.5. A wheel of 8192 + 1600 gives about
// 0.195 semitone, or 19.5 cents up.
double wheelRatio (int wheel)
{
    return std::pow (2.0, (wheel - 8191.5) / 16383.0 * 2.0 / 12.0);
}

double measureAt (const std::vector<float>& audio, double rate, const Stretch& s, double expected)
{
    const int from = (int) (s.from * rate), length = (int) ((s.to - s.from) * rate);
    // A recording too short for the stretch gives 0, which the caller's check for a positive
    // frequency turns into a failure.
    if (from + length > (int) audio.size())
        return 0;
    return kel::test::measureFrequency (audio.data() + from, length, rate, expected);
}

class MorvinSoundTest : public ::testing::Test
{
protected:
    // The test output is set while the engine is constructed and cleared straight after. The
    // mapping file is written before the engine exists, so it is already in the folder at
    // start-up. Connecting comes last because it needs the engine's pointer.
    void SetUp() override
    {
        MorvinControl::setTestOutput (&device);
        fixture = std::make_unique<EngineFixture> (
            true, [] (const juce::File& folder) { folder.getChildFile ("scale.MVM").replaceWithText (mappingFile); });
        MorvinControl::setTestOutput (nullptr);
        device.connectTo (fixture->engine.get());
    }

    void TearDown() override { EXPECT_TRUE (device.takeErrors().empty()); }

    double sampleFrequency (int note) const { return kel::test::chanterSampleFrequency (fixture->folder.get(), note); }

    // Declared before the fixture so that it is destroyed after it: the engine goes while the
    // device still exists.
    MorvinSimulator device;
    std::unique_ptr<EngineFixture> fixture;
};
} // namespace

TEST_F (MorvinSoundTest, FingeringsAndCoveringSoundTheMappedPitchesLiveAndRendered)
{
    auto& e = *fixture;
    // The player chooses the sensor chanter as their default definition,
    // which binds its glissando controllers.
    e.set ({ { "MIDI_CHANTER_TYPE_DEFAULT", sensorDefinition } });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // Drones and second chanter are silenced so that a single chanter is left to measure.
    e.set (
        { { "DRONE_ON", 0 }, { "CHANTER_SECOND_ACTIVE", 0 }, { "MIDI_GLISSANDO", 1 }, { "SENSOR_MAPPING_LIST", 2 } });
    MessageThreadPoller::pollNow();
    const auto* definition = e.engine->getMapper()->getCurrentControler();
    ASSERT_TRUE (definition != nullptr && definition->getId() == sensorDefinition) << "the preset follows the default";
    // Three is the number of mappings in the file written by SetUp.
    ASSERT_EQ (fixture->engine->getSensorControl()->getMappings().size(), 3);

    // Live: the device's messages arrive before the block they fall in.
    const auto stream = playedStream();
    std::vector<int> notes;
    std::pair<int, double> glissando;
    size_t next = 0, stretch = 0;
    const double blockSeconds = EngineFixture::blockSize / EngineFixture::rate;
    for (double t = 0; t < 4.0; t += blockSeconds)
    {
        // Takes the events due before this block ends, so one may sound up to a block (11.6 ms)
        // early. This relies on the stream being sorted by time.
        while (next < stream.size() && stream[next].first < t + blockSeconds)
            device.deliver (stream[next++].second);
        e.block();
        // Reads the parameters once per stretch, after the first block that starts inside it. The
        // glissando pair is overwritten each time, so it ends with the values of the last stretch.
        if (stretch < std::size (stretches) && t >= stretches[stretch].from)
        {
            notes.push_back (e.currentNote());
            glissando = { e.param<KelNoteParameter> ("GLISSANDO_NOTE").getValue(),
                          e.param<KelDoubleParameter> ("GLISSANDO").getValue() };
            ++stretch;
        }
    }
    // Guards the indexing of notes below.
    ASSERT_EQ (notes.size(), std::size (stretches));
    const int g = notes[0], a = notes[1], bNote = notes[2];
    EXPECT_EQ (a - g, 2) << "the mappings' notes, a whole tone apart";
    EXPECT_EQ (bNote - a, 2);
    EXPECT_EQ (notes[3], a) << "the glissando keeps the note and moves its pitch";
    EXPECT_EQ (glissando.first, 72) << "the target, B, reached its parameter through the definition's controller";
    EXPECT_NEAR (glissando.second, covering / 127.0, 1e-6) << "the amount, past the glissando delay";

    const double fa = sampleFrequency (a), fb = sampleFrequency (bNote);
    ASSERT_GT (fa, 0.0);
    ASSERT_GT (fb, 0.0);
    // Integer division truncates: -1600 * 64 / 127 is -806, about 9.8 cents down.
    const int bent = -bend * covering / 127; // between the two mappings' pitches
    // The glide is linear in frequency, not in cents: if B were 1.125 times low A, the factor
    // would be 1 + 0.504 * 0.125 = 1.063.
    const double expected[] { sampleFrequency (g) * wheelRatio (8192 + bend), fa, fb * wheelRatio (8192 - bend),
                              fa * wheelRatio (8192 + bent) * (1.0 + covering / 127.0 * (fb / fa - 1.0)) };
    // A failed ASSERT here leaves only this lambda, so the remaining stretches of that recording
    // are skipped but the test goes on.
    const auto check = [&] (const std::vector<float>& audio, double rate, const char* how) {
        for (size_t i = 0; i < std::size (stretches); ++i)
        {
            SCOPED_TRACE (juce::String (how) + ", " + stretches[i].what);
            const double f = measureAt (audio, rate, stretches[i], expected[i]);
            ASSERT_GT (f, 0.0) << "no pitch near " << expected[i] << " Hz";
            // Five cents is tighter than the smallest bend expected, 9.8 cents, so a lost bend
            // fails.
            EXPECT_LT (std::abs (kel::test::cents (f, expected[i])), 5.0) << f << " Hz, expected " << expected[i];
        }
    };
    // The recording was never restarted, so its first sample is time zero of the stream.
    check (e.recording[0], EngineFixture::rate, "live");

    // The same stream in a MIDI file on channel 1, rendered by the user's tool.
    const auto midi = kel::test::writeMidiEvents (e.folder.get().getChildFile ("sensor.mid"), stream);
    const auto out = e.folder.get().getChildFile ("sensor.wav");
    constexpr double renderRate = 48000.0;
    // The tool runs as a separate process, so the settings made on the live engine are given again
    // here. It reads the same data folder, mapping file included.
    const auto run =
        kel::test::runKelRender ({ "--data",    e.folder.get().getFullPathName(),
                                   "--midi",    midi.getFullPathName(),
                                   "--out",     out.getFullPathName(),
                                   "--rate",    juce::String (renderRate),
                                   "--block",   "480",
                                   "--channel", "file",
                                   "--set",     "MIDI_CHANTER_TYPE_DEFAULT=" + juce::String (sensorDefinition),
                                   "--set",     "SENSOR_MAPPING_LIST=2",
                                   "--set",     "MIDI_GLISSANDO=1",
                                   "--set",     "DRONE_ON=off",
                                   "--set",     "CHANTER_SECOND_ACTIVE=false" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto audio = kel::test::readRenderedWav (out);
    // An unreadable file gives an empty buffer, so stop before taking its read pointer.
    ASSERT_GT (audio.getNumSamples(), 0);
    const std::vector<float> left (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
    check (left, renderRate, "rendered");
}
