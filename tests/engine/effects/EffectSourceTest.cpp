#include "engine/effects/EffectSource.h"

#include "app/DirectoryManagerGroup.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "engine/SampleData.h"
#include "support/EngineFixture.h"
#include "support/TestSupport.h"

#include <KelResources.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

using kel::test::EngineFixture;

namespace
{
struct Device
{
    double rate;
    int block;
};
const Device devices[] = { { 44100.0, 512 }, { 48000.0, 256 } };

// With its fixed seed the valve waits these whole seconds of playing: the
// first wait, then the ones after each sound.
const double schedule[] = { 5, 3, 3, 3, 4, 4, 6, 4, 5 };

// The valve sample: 63151 frames at 88200 Hz, played up to two frames before
// its end, at its own GAIN.
constexpr double soundSeconds = 63149.0 / 88200.0;
constexpr double sampleGain = 5.0;

// The sound is silent well before its end; this stretch of it is measured.
constexpr double measuredSeconds = 0.5;

double rms (const float* x, int n)
{
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * x[i];
    return n > 0 ? std::sqrt (sum / n) : 0.0;
}

// The valve on a registry of its own, beside two bare voices that only say
// whether they play, prepared as the engine prepares it.
class Rig
{
public:
    explicit Rig (const Device& d) : device (d)
    {
        archive = catalogue.addMemoryBlock (KelResources::valve_FXL_zip, KelResources::valve_FXL_zipSize);
        valve = std::make_unique<EffectSource> (chanter, drones, registry, archive);
        valve->prepareToPlay (device.block, device.rate);
        on().setValue (true, false);
        volume().setValue (1.0, false);
    }

    template <typename Kind> Kind& param (const char* name) { return kel::test::parameterIn<Kind> (registry, name); }

    KelBoolParameter& on() { return param<KelBoolParameter> ("VALVE_ON"); }
    KelDoubleParameter& volume() { return param<KelDoubleParameter> ("VALVE_VOLUME"); }
    KelBoolParameter& modified() { return param<KelBoolParameter> ("PRESET_MODIFIED"); }

    double blockSeconds() const { return device.block / device.rate; }
    int blocksFor (double seconds) const { return (int) std::ceil (seconds / blockSeconds()); }

    // Renders blocks, appending channel 0 to the recording and, for each
    // block, whether the valve note plays after it.
    void render (int blocks)
    {
        juce::AudioBuffer<float> buffer (2, device.block);
        for (int b = 0; b < blocks; ++b)
        {
            valve->prepareAudioBuffer (buffer, 0, device.block);
            recording.insert (recording.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + device.block);
            notePlaying.push_back (valve->getNote (0)->isPlaying());
        }
    }

    // The blocks where a sound starts: heard, after a silent block.
    std::vector<int> onsets() const
    {
        std::vector<int> found;
        bool before = false;
        for (int b = 0; b < (int) notePlaying.size(); ++b)
        {
            const bool heard = blockPeak (b) > 0.0f;
            if (heard && ! before)
                found.push_back (b);
            before = heard;
        }
        return found;
    }

    float blockPeak (int b) const
    {
        const auto* x = recording.data() + (size_t) b * (size_t) device.block;
        float peak = 0;
        for (int i = 0; i < device.block; ++i)
            peak = std::max (peak, std::abs (x[i]));
        return peak;
    }

    double seconds (int block) const { return block * blockSeconds(); }

    // The level of the sound started at that block.
    double soundRms (int block) const
    {
        const int n = (int) (measuredSeconds * device.rate);
        return rms (recording.data() + (size_t) block * (size_t) device.block, n);
    }

    // What the sound's level would be at gain g: the sample's own frames.
    double sampleRms (double g) const
    {
        const auto* sample = valve->getNote (0)->getSampleData();
        const int n = (int) (measuredSeconds * sample->getHeldRate());
        return g * sampleGain * rms (sample->getAudio().getReadPointer (0), n);
    }

    const Device device;
    kel::test::TempDataFolder folder;
    kel::test::ScopedServices services;
    kel::test::RecordingWarningPresenter warnings;
    DirectoryManagerGroup catalogue { folder.get().getFullPathName() };
    KelParameterManager registry { false };
    KelVoiceSource chanter { true, 2 }, drones { false, 1 };
    DirectoryManager* archive = nullptr;
    std::unique_ptr<EffectSource> valve;
    std::vector<float> recording;
    std::vector<bool> notePlaying;
};

std::string traceOf (const Device& d)
{
    return std::to_string ((int) d.rate) + " Hz, " + std::to_string (d.block) + "-frame blocks";
}
} // namespace

TEST (EffectSource, BuildsOneUnloopedPolyNoteFromTheCompiledArchive)
{
    Rig rig (devices[0]);
    auto& valve = *rig.valve;
    EXPECT_FALSE (valve.isChanter());
    EXPECT_FALSE (valve.isMono());
    EXPECT_FALSE (valve.isPlaying());
    ASSERT_EQ (valve.getNumRows(), 1);
    ASSERT_EQ (valve.getNumNotes(), 1);
    ASSERT_EQ (valve.getNumInstruments(), 1);
    EXPECT_EQ (valve.getInstrumentName (0), EffectSource::instrumentName);

    const auto* note = valve.getNote (0);
    EXPECT_EQ (note->getName(), "plop");
    EXPECT_EQ (note->getSampleName(), "plop");
    EXPECT_FALSE (note->isLooping());
    ASSERT_NE (note->getSampleData(), nullptr);
    EXPECT_EQ (note->getSampleData()->getGain(), sampleGain);
    EXPECT_EQ (valve.getNoteMidiNote (0), EffectSource::valveNote);
    EXPECT_NE (valve.getResampler (0), nullptr);
    EXPECT_TRUE (rig.warnings.warnings.empty());

    // The base's row rendering is still there, beside the block's call.
    juce::AudioBuffer<float> buffer (2, 64);
    valve.prepareAudioBuffer (buffer, 0, 64, 0);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
}

TEST (EffectSource, StartsAfterItsFixedIntervalsOfPlayingAtTheStartOfABlock)
{
    for (const auto& d : devices)
    {
        SCOPED_TRACE (traceOf (d));
        Rig rig (d);
        rig.chanter.startPlaying (false);

        double total = 1;
        for (double s : schedule)
            total += s;
        rig.render (rig.blocksFor (total));

        const auto onsets = rig.onsets();
        ASSERT_EQ (onsets.size(), std::size (schedule));

        // The first sound starts in the block whose time passes the wait.
        const double first = rig.seconds (onsets[0] + 1);
        EXPECT_GT (first, schedule[0]);
        EXPECT_LE (first, schedule[0] + rig.blockSeconds());

        // The count restarts from 0 in the block that starts a sound.
        for (size_t i = 1; i < onsets.size(); ++i)
        {
            SCOPED_TRACE ("sound " + std::to_string (i));
            const double gap = rig.seconds (onsets[i] - onsets[i - 1]);
            const double tolerance = 1e-4; // the count sums single-precision block times
            EXPECT_GE (gap, schedule[i] - tolerance);
            EXPECT_LE (gap, schedule[i] + rig.blockSeconds() + tolerance);
        }

        // Each sound is heard from the block's first frames.
        for (int b : onsets)
        {
            const auto* x = rig.recording.data() + (size_t) b * (size_t) d.block;
            EXPECT_GT (juce::FloatVectorOperations::findMaximum (x, 16)
                           - juce::FloatVectorOperations::findMinimum (x, 16),
                       0.0f);
            EXPECT_TRUE (rig.notePlaying[(size_t) b]);
        }
    }
}

TEST (EffectSource, CountsOnlyWhileThePipesPlayAndTheLayerIsOn)
{
    struct Phase
    {
        const char* what;
        bool chanter, drones, on;
        double seconds;
    };
    const Phase phases[] = {
        { "nothing plays", false, false, true, 10 },
        { "the chanter plays", true, false, true, 3 },
        { "the chanter stops", false, false, true, 10 },
        { "the drones play, the layer off", false, true, false, 10 },
        { "the drones play, the layer on", false, true, true, 4 },
    };
    const double counted = 3; // seconds counted before the last phase

    for (const auto& d : devices)
    {
        SCOPED_TRACE (traceOf (d));
        Rig rig (d);
        int lastStart = 0;
        for (const auto& p : phases)
        {
            SCOPED_TRACE (p.what);
            p.chanter ? rig.chanter.startPlaying (false) : rig.chanter.stopPlaying();
            p.drones ? rig.drones.startPlaying (false) : rig.drones.stopPlaying();
            rig.on().setValue (p.on, false);
            lastStart = (int) rig.notePlaying.size();
            rig.render (rig.blocksFor (p.seconds));
        }

        // One sound, when the count resumed where it stood reaches the wait.
        const auto onsets = rig.onsets();
        ASSERT_EQ (onsets.size(), 1u);
        const double after = rig.seconds (onsets[0] + 1 - lastStart);
        EXPECT_GT (after, schedule[0] - counted - rig.blockSeconds());
        EXPECT_LE (after, schedule[0] - counted + rig.blockSeconds());
    }
}

TEST (EffectSource, PlaysOnceWithoutLoopAtTheVolumeTimesTheSamplesGain)
{
    const double volumes[] = { 1.0, 0.3 };
    for (const auto& d : devices)
    {
        for (double v : volumes)
        {
            SCOPED_TRACE (traceOf (d) + ", volume " + std::to_string (v));
            Rig rig (d);
            rig.volume().setValue (v, false);
            rig.drones.startPlaying (false);
            rig.render (rig.blocksFor (schedule[0] + schedule[1] - 0.5));

            const auto onsets = rig.onsets();
            ASSERT_EQ (onsets.size(), 1u);
            const int b = onsets[0];

            // The note plays for the sample's length, then stops for good.
            int last = b;
            while (last + 1 < (int) rig.notePlaying.size() && rig.notePlaying[(size_t) last + 1])
                ++last;
            const double played = rig.seconds (last + 1 - b);
            EXPECT_NEAR (played, soundSeconds, 2 * rig.blockSeconds());
            for (size_t i = (size_t) last + 1; i < rig.notePlaying.size(); ++i)
                ASSERT_FALSE (rig.notePlaying[i]) << "block " << i;
            const int after = last + 1;
            const int rest = (int) rig.notePlaying.size() - after;
            EXPECT_EQ (juce::FloatVectorOperations::findMaximum (
                           rig.recording.data() + (size_t) after * (size_t) d.block, rest * d.block),
                       0.0f);

            // Its level: the sample's, times the sample's gain, times the volume.
            EXPECT_NEAR (rig.soundRms (b) / rig.sampleRms (v), 1.0, 0.1);
        }
    }
}

TEST (EffectSource, AtVolumeZeroStartsOnScheduleSilentlyAndASilentVolumeChangeIsHeardNext)
{
    for (const auto& d : devices)
    {
        SCOPED_TRACE (traceOf (d));
        Rig rig (d);
        rig.volume().setValue (0.0, false);
        rig.chanter.startPlaying (false);

        // The first sound starts (its note plays) but is not heard.
        rig.render (rig.blocksFor (schedule[0] + 1));
        EXPECT_TRUE (rig.onsets().empty());
        const auto started = std::find (rig.notePlaying.begin(), rig.notePlaying.end(), true);
        ASSERT_NE (started, rig.notePlaying.end());
        const int first = (int) (started - rig.notePlaying.begin());
        EXPECT_LE (std::abs (rig.seconds (first + 1) - schedule[0]), rig.blockSeconds());

        // Set as a preset load sets it, without telling the valve: the next
        // sound, on schedule after the silent one, plays at it.
        rig.volume().setValue (0.3, true);
        rig.render (rig.blocksFor (schedule[1]));
        const auto onsets = rig.onsets();
        ASSERT_EQ (onsets.size(), 1u);
        EXPECT_NEAR (rig.seconds (onsets[0] - first), schedule[1], rig.blockSeconds() + 1e-4);
        EXPECT_NEAR (rig.soundRms (onsets[0]) / rig.sampleRms (0.3), 1.0, 0.1);
    }
}

TEST (EffectSource, EitherParameterMarksThePresetModifiedAndTheVolumeSetsTheNoteGain)
{
    Rig rig (devices[0]);
    struct Change
    {
        const char* name;
        std::function<void (bool silent)> apply;
    };
    const Change changes[] = {
        { "VALVE_ON", [&] (bool silent) { rig.on().setValue (! rig.on().getValue(), silent); } },
        { "VALVE_VOLUME",
          [&] (bool silent) { rig.volume().setValue (rig.volume().getValue() > 0.5 ? 0.25 : 0.75, silent); } },
    };

    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.name);
        rig.modified().setValue (false, true);
        c.apply (true);
        EXPECT_FALSE (rig.modified().getValue()) << "a silent change";
        c.apply (false);
        EXPECT_TRUE (rig.modified().getValue());
        EXPECT_EQ (rig.valve->getNote (0)->getGain(), (float) rig.volume().getValue());
    }
    EXPECT_EQ (rig.registry.findParameter ("VALVE_ON")->getParameterOwner(), rig.valve.get());
    EXPECT_EQ (rig.registry.findParameter ("VALVE_VOLUME")->getParameterOwner(), rig.valve.get());
}

//==============================================================================
// Through the engine: the valve on the chanter bus, the drones playing
// silently so nothing else is heard.

namespace
{
void silenceAllButTheValve (EngineFixture& f)
{
    f.set ({ { "REV_CHT_ON", 0 },
             { "REV_DRO_ON", 0 },
             { "DELAY_ON", 0 },
             { "EQ_CHT_ON", 0 },
             { "DRONE_GAIN_1", 0 },
             { "DRONE_GAIN_2", 0 },
             { "DRONE_GAIN_3", 0 },
             { "DRONE_ON", 1 } });
}

// The first block of each sound heard in the left channel of the recording.
std::vector<int> engineOnsets (const EngineFixture& f)
{
    std::vector<int> found;
    const auto& left = f.recording[0];
    bool before = false;
    for (size_t b = 0; b + EngineFixture::blockSize <= left.size(); b += EngineFixture::blockSize)
    {
        const bool heard =
            juce::FloatVectorOperations::findMaximum (left.data() + b, EngineFixture::blockSize) > 0.0f
            || juce::FloatVectorOperations::findMinimum (left.data() + b, EngineFixture::blockSize) < 0.0f;
        if (heard && ! before)
            found.push_back ((int) (b / EngineFixture::blockSize));
        before = heard;
    }
    return found;
}

double engineRms (const EngineFixture& f, int block)
{
    const int n = (int) (measuredSeconds * EngineFixture::rate);
    return rms (f.recording[0].data() + (size_t) block * EngineFixture::blockSize, n);
}

const double engineBlockSeconds = EngineFixture::blockSize / EngineFixture::rate;
} // namespace

TEST (EffectSource, InTheEngineItsLevelStaysSteadyWhileHumanizeMakesTheChanterDrift)
{
    std::vector<double> levels;
    for (bool humanize : { false, true })
    {
        SCOPED_TRACE (humanize ? "humanize on" : "humanize off");
        EngineFixture f;
        silenceAllButTheValve (f);
        f.set ({ { "VALVE_ON", 1 },
                 { "VALVE_VOLUME", 0.5 },
                 { "HUMANIZE_ON", humanize ? 1.0 : 0.0 },
                 { "HUMANIZE_LIST", 3 } });
        f.restartRecording();

        double lowest = 1, highest = 1;
        const int blocks = (int) std::ceil ((schedule[0] + 1) / engineBlockSeconds);
        for (int b = 0; b < blocks; ++b)
        {
            f.block();
            lowest = std::min (lowest, f.engine->getHumanizeVolume());
            highest = std::max (highest, f.engine->getHumanizeVolume());
        }
        if (humanize)
        {
            EXPECT_GT (highest - lowest, 0.05) << "the chanter's level should drift";
        }

        const auto onsets = engineOnsets (f);
        ASSERT_EQ (onsets.size(), 1u);
        const double first = (onsets[0] + 1) * engineBlockSeconds;
        EXPECT_GT (first, schedule[0]);
        EXPECT_LE (first, schedule[0] + engineBlockSeconds);

        levels.push_back (engineRms (f, onsets[0]));
    }

    // The valve at 0.5 times its sample's gain, at the engine's full volume,
    // with or without the drift (the chanter's level glides 5 ms behind each
    // block's drift, which the valve's share follows to within 0.1 %).
    Rig rig (devices[0]);
    EXPECT_NEAR (levels[0] / rig.sampleRms (0.5), 1.0, 0.1);
    EXPECT_NEAR (levels[1] / levels[0], 1.0, 1e-3);
}

TEST (EffectSource, InTheEngineAPresetsValveVolumeIsHeardAtTheNextSound)
{
    EngineFixture f;
    silenceAllButTheValve (f);
    f.set ({ { "VALVE_ON", 1 }, { "VALVE_VOLUME", 1 } });
    f.restartRecording();
    f.blocks ((int) std::ceil ((schedule[0] + 1) / engineBlockSeconds));

    // The preset turns the valve on at 0.3, silently, between two sounds.
    const int code = f.engine->getPresetCode ("Highland - Bag valve noise");
    ASSERT_GT (code, 0);
    f.engine->setCurrentPreset (code);
    EXPECT_EQ (f.param<KelDoubleParameter> ("VALVE_VOLUME").getValue(), 0.3);
    silenceAllButTheValve (f);
    f.blocks ((int) std::ceil (schedule[1] / engineBlockSeconds));

    const auto onsets = engineOnsets (f);
    ASSERT_EQ (onsets.size(), 2u);
    EXPECT_NEAR ((onsets[1] - onsets[0]) * engineBlockSeconds, schedule[1], engineBlockSeconds + 1e-4);
    EXPECT_NEAR (engineRms (f, onsets[1]) / engineRms (f, onsets[0]), 0.3, 0.3 * 1e-3);
}
