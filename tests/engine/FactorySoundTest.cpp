// The factory library as it sounds through the real engine, offline: every
// preset leaves headroom with drones, harmony and any one named effect
// setting on; the chanter's tone never repeats exactly within a few seconds
// and keeps its pitch on average; the two tenors beat slowly.

#include "app/DirectoryManagerGroup.h"
#include "app/KelStringEnumParameter.h"
#include "app/KelStringParameter.h"
#include "engine/InstrumentData.h"
#include "support/EngineFixture.h"
#include "support/KelRender.h"
#include "support/PitchMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <iostream>
#include <vector>

using kel::test::EngineFixture;

namespace
{
constexpr double rate = EngineFixture::rate;
constexpr int lowA = 70;
constexpr int keyboardChannel = 16; // instrument notes as they are
constexpr juce::uint8 loudest = 127;

int framesOf (double seconds)
{
    return (int) std::lround (seconds * rate);
}

/** Plays the notes one after the other, each for noteSeconds, from the
    first block on; answers nothing, the fixture records. */
void playNotes (EngineFixture& f, const std::vector<int>& notes, double noteSeconds, double totalSeconds)
{
    const int blocksPerNote = juce::jmax (1, framesOf (noteSeconds) / EngineFixture::blockSize);
    const int totalBlocks = framesOf (totalSeconds) / EngineFixture::blockSize;
    for (int b = 0; b < totalBlocks; ++b)
    {
        EngineFixture::Events events;
        const auto i = (size_t) (b / blocksPerNote);
        if (b % blocksPerNote == 0 && i < notes.size())
            events.push_back (juce::MidiMessage::noteOn (keyboardChannel, notes[i], loudest));
        f.block (events);
    }
}

/** Frames in the loop of the chanter's sample for that note; 0 when none. */
int chanterLoopLength (const juce::File& dataFolder, int midiNote)
{
    return kel::test::ofChanterSample (dataFolder, midiNote,
                                       [] (const SampleData& s) { return s.getLoopEnd() - s.getLoopStart(); });
}

std::vector<double> monoRecording (const EngineFixture& f, int from)
{
    std::vector<double> x;
    for (size_t i = (size_t) from; i < f.recording[0].size(); ++i)
        x.push_back (0.5 * ((double) f.recording[0][i] + f.recording[1][i]));
    return x;
}

// In-place radix-2 FFT; the size is a power of two.
void fft (std::vector<std::complex<double>>& a, bool inverse)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = (inverse ? 2.0 : -2.0) * juce::MathConstants<double>::pi / (double) len;
        const std::complex<double> step (std::cos (angle), std::sin (angle));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w (1.0);
            for (size_t k = 0; k < len / 2; ++k, w *= step)
            {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

/** The normalised self-match of x at every lag below maxLag: the products of
    the overlapping parts over the root of both parts' energies. */
std::vector<double> normalisedAutocorrelation (const std::vector<double>& x, size_t maxLag)
{
    size_t n = 1;
    while (n < 2 * x.size())
        n <<= 1;
    std::vector<std::complex<double>> a (n);
    std::copy (x.begin(), x.end(), a.begin());
    fft (a, false);
    for (auto& v : a)
        v = std::norm (v);
    fft (a, true);

    std::vector<double> prefix (x.size() + 1, 0.0); // energy of x[0, i)
    for (size_t i = 0; i < x.size(); ++i)
        prefix[i + 1] = prefix[i] + x[i] * x[i];

    std::vector<double> r (maxLag, 0.0);
    for (size_t lag = 0; lag < maxLag && lag < x.size(); ++lag)
    {
        const double head = prefix[x.size() - lag], tail = prefix[x.size()] - prefix[lag];
        r[lag] = a[lag].real() / (double) n / std::sqrt (head * tail + 1e-30);
    }
    return r;
}

/** A second-order band-pass (RBJ, 0 dB at its centre) run over x. */
std::vector<double> bandPass (const std::vector<double>& x, double centreHz, double q)
{
    const double w = juce::MathConstants<double>::twoPi * centreHz / rate, alpha = std::sin (w) / (2.0 * q);
    const double a0 = 1.0 + alpha, b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos (w) / a0,
                 a2 = (1.0 - alpha) / a0;
    std::vector<double> y (x.size());
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        y[i] = b0 * x[i] + s1;
        s1 = -a1 * y[i] + s2;
        s2 = b2 * x[i] - a2 * y[i];
    }
    return y;
}

struct NamedList
{
    const char* onSwitch;
    const char* list;
};

// Every effect with a list of named settings.
const std::vector<NamedList> namedLists {
    { "REV_CHT_ON", "REV_CHT_LIST" }, { "REV_DRO_ON", "REV_DRO_LIST" }, { "DELAY_ON", "DELAY_LIST" },
    { "FLANGER_ON", "FLANGER_LIST" }, { "VIBRATO_ON", "VIBRATO_LIST" }, { "HUMANIZE_ON", "HUMANIZE_LIST" },
};
constexpr int customItem = 4; // every list's "_custom", not a named setting
} // namespace

TEST (FactoryHeadroom, EveryPresetWithDronesHarmonyAndAnyNamedEffectSettingPeaksBelowMinusOneDecibel)
{
    static constexpr double ceilingDb = -1.0;
    // Leaps, then the chanter's whole compass upwards, the harmony a fifth
    // above: five seconds, so the reverbs and echoes build up and the drones
    // and the chanter meet at many phases.
    const std::vector<int> notes { lowA, 77, 82, 75, 94, 70, 72, 73, 74, 75, 77,
                                   79,   80, 82, 84, 86, 87, 89, 91, 92, 94, 68 };
    static constexpr double noteSeconds = 0.25, renderSeconds = 5.0;

    EngineFixture f;
    const auto codes = f.presetCodes();
    ASSERT_GE (codes.size(), 6u);

    double worstDb = -200;
    juce::String worst;
    for (int code : codes)
    {
        for (const auto& effect : namedLists)
        {
            const auto& list = f.param<KelStringEnumParameter> (effect.list);
            std::vector<int> settings;
            for (int i = 0; i < list.getNumItems(); ++i)
                if (list.getItemId (i) != customItem)
                    settings.push_back (list.getItemId (i));
            ASSERT_FALSE (settings.empty()) << effect.list;

            for (int setting : settings)
            {
                f.engine->setCurrentPreset (code);
                ASSERT_EQ (f.engine->getCurrentPresetCode(), code);
                f.set ({ { "DRONE_ON", 1 },
                         { "CHANTER_SECOND_ACTIVE", 1 },
                         { effect.onSwitch, 1 },
                         { effect.list, setting } });
                f.restartRecording();
                playNotes (f, notes, noteSeconds, renderSeconds);

                float peak = 0;
                for (const auto& channel : f.recording)
                    for (float x : channel)
                        peak = std::max (peak, std::abs (x));
                const double peakDb = juce::Decibels::gainToDecibels ((double) peak, -200.0);
                const auto what = f.param<KelStringParameter> ("PRESET_NAME").getValue() + ", " + effect.list + " "
                                  + juce::String (setting);
                EXPECT_LE (peakDb, ceilingDb) << what;
                if (peakDb > worstDb)
                {
                    worstDb = peakDb;
                    worst = what;
                }
            }
        }
    }
    EXPECT_GT (worstDb, ceilingDb - 6.0) << "no quieter than it needs to be";
    std::cout << "loudest: " << worst << " at " << worstDb << " dBFS" << std::endl;
}

// A sustained Low A alone, dry, for ten seconds.
TEST (FactorySound, TheChanterNeverRepeatsWithinThreeSecondsAndHoldsItsPitch)
{
    EngineFixture f;
    f.engine->setCurrentPreset (f.engine->getPresetCode ("Highland - Dry practice"));
    f.set ({ { "DRONE_ON", 0 }, { "CHANTER_SECOND_ACTIVE", 0 }, { "VALVE_ON", 0 } });
    f.restartRecording();
    playNotes (f, { lowA }, 10.0, 10.0);

    const auto x = monoRecording (f, framesOf (0.5)); // past the attack
    ASSERT_GT (x.size(), (size_t) framesOf (9.0));

    const double expected = kel::test::chanterSampleFrequency (f.folder.get(), lowA);
    ASSERT_GT (expected, 0.0);

    // Nothing comes back as it was within 3 s; the sample's loop is the only
    // exact repetition, and the measure finds it there.
    const int loopLength = chanterLoopLength (f.folder.get(), lowA);
    ASSERT_GT (loopLength, 0);
    const auto r = normalisedAutocorrelation (x, (size_t) std::max (loopLength, framesOf (3.0)) + 1);

    double closest = 0;
    int closestLag = 0;
    for (int lag = framesOf (0.02); lag <= framesOf (3.0); ++lag)
        if (r[(size_t) lag] > closest)
        {
            closest = r[(size_t) lag];
            closestLag = lag;
        }
    EXPECT_LT (closest, 0.999) << "the tone repeats after " << closestLag / rate << " s";
    std::cout << "closest repetition within 3 s: " << closest << " after " << closestLag / rate << " s" << std::endl;

    EXPECT_GT (loopLength, framesOf (3.0)) << "a loop longer than three seconds";
    EXPECT_GT (r[(size_t) loopLength], 0.999) << "the measure sees the loop's own repetition";

    // The mean of the pitch over half-second windows.
    static constexpr double window = 0.5;
    std::vector<float> mono (x.begin(), x.end());
    double sumCents = 0, widest = 0;
    int windows = 0;
    for (int from = 0; from + framesOf (window) <= (int) mono.size(); from += framesOf (window), ++windows)
    {
        const double hz = kel::test::measureFrequency (mono.data() + from, framesOf (window), rate, expected);
        ASSERT_GT (hz, 0.0) << "no pitch near " << expected << " Hz at " << from / rate << " s";
        const double c = kel::test::cents (hz, expected);
        sumCents += c;
        widest = std::max (widest, std::abs (c));
    }
    EXPECT_LT (std::abs (sumCents / windows), 1.0);
    EXPECT_GT (widest, 0.2) << "the pitch moves a little";
    std::cout << "mean pitch " << sumCents / windows << " cents, widest window " << widest << " cents" << std::endl;
}

// The two tenors alone, dry: the level of their fundamental's band rises and
// falls at the beat between them.
TEST (FactorySound, TheTwoTenorsBeatSlowly)
{
    EngineFixture f;
    f.engine->setCurrentPreset (f.engine->getPresetCode ("Highland - Dry practice"));
    ASSERT_EQ (f.param<KelNoteParameter> ("DRONE_NOTE_1").getValue() + 12,
               f.param<KelNoteParameter> ("DRONE_NOTE_2").getValue())
        << "the bass is the first drone";
    ASSERT_EQ (f.param<KelNoteParameter> ("DRONE_NOTE_2").getValue(),
               f.param<KelNoteParameter> ("DRONE_NOTE_3").getValue());
    f.set ({ { "DRONE_ON", 1 }, { "DRONE_ON_1", 0 }, { "CHANTER_SECOND_ACTIVE", 0 }, { "VALVE_ON", 0 } });
    f.restartRecording();
    playNotes (f, {}, 1.0, 10.0);

    const double tenorHz = kel::test::chanterSampleFrequency (f.folder.get(), lowA) / 2.0;
    // Past the drones' attack; a Q of 5 keeps the tenors' octave out.
    const auto band = bandPass (monoRecording (f, framesOf (1.0)), tenorHz, 5.0);

    // The band's RMS every 50 ms, once the filter has settled.
    static constexpr double frameSeconds = 0.05;
    std::vector<double> envelope;
    for (size_t from = (size_t) framesOf (0.2); from + (size_t) framesOf (frameSeconds) <= band.size();
         from += (size_t) framesOf (frameSeconds))
    {
        double sum = 0;
        for (size_t i = from; i < from + (size_t) framesOf (frameSeconds); ++i)
            sum += band[i] * band[i];
        envelope.push_back (std::sqrt (sum / framesOf (frameSeconds)));
    }
    ASSERT_GT (envelope.size(), 150u);

    const auto [lowest, highest] = std::minmax_element (envelope.begin(), envelope.end());
    EXPECT_GT ((*highest - *lowest) / (*highest + *lowest), 0.3) << "a beat a listener hears";

    // The strongest movement of that level, 0.05 to 2 Hz, Hann-windowed.
    double mean = 0;
    for (auto v : envelope)
        mean += v / (double) envelope.size();
    double strongest = 0, beatHz = 0;
    for (double hz = 0.05; hz <= 2.0; hz += 0.005)
    {
        std::complex<double> sum;
        for (size_t i = 0; i < envelope.size(); ++i)
        {
            const double hann =
                0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / (double) (envelope.size() - 1));
            sum += hann * (envelope[i] - mean)
                   * std::polar (1.0, -juce::MathConstants<double>::twoPi * hz * (double) i * frameSeconds);
        }
        if (std::abs (sum) > strongest)
        {
            strongest = std::abs (sum);
            beatHz = hz;
        }
    }
    EXPECT_GE (beatHz, 0.1);
    EXPECT_LE (beatHz, 0.4);
    std::cout << "tenor beat " << beatHz << " Hz" << std::endl;
}

// A sustained Low A, dry, at the samples' own rate and at 48 kHz, where every
// sample is held converted: the same pitch within a cent, the sample's own.
TEST (FactorySound, AtFortyEightKilohertzTheChanterKeepsItsPitch)
{
    double meanCents[2] = {};
    const double rates[2] = { rate, 48000.0 };
    for (int k = 0; k < 2; ++k)
    {
        SCOPED_TRACE (rates[k]);
        EngineFixture f;
        f.engine->prepareToPlay (EngineFixture::blockSize, rates[k]);
        f.engine->setCurrentPreset (f.engine->getPresetCode ("Highland - Dry practice"));
        f.set ({ { "DRONE_ON", 0 }, { "CHANTER_SECOND_ACTIVE", 0 }, { "VALVE_ON", 0 } });
        f.restartRecording();
        f.block ({ juce::MidiMessage::noteOn (keyboardChannel, lowA, loudest) });
        f.blocks ((int) (3.5 * rates[k]) / EngineFixture::blockSize);

        const double expected = kel::test::chanterSampleFrequency (f.folder.get(), lowA);
        const auto x = monoRecording (f, (int) (0.5 * rates[k])); // past the attack
        const std::vector<float> mono (x.begin(), x.end());
        const int window = (int) (0.5 * rates[k]);
        int windows = 0;
        for (int from = 0; from + window <= (int) mono.size(); from += window, ++windows)
        {
            const double hz = kel::test::measureFrequency (mono.data() + from, window, rates[k], expected);
            ASSERT_GT (hz, 0.0) << "no pitch near " << expected << " Hz at " << from / rates[k] << " s";
            meanCents[k] += kel::test::cents (hz, expected);
        }
        ASSERT_GE (windows, 5);
        meanCents[k] /= windows;
        EXPECT_LT (std::abs (meanCents[k]), 1.0);
    }
    EXPECT_LT (std::abs (meanCents[1] - meanCents[0]), 1.0);
    std::cout << "mean pitch " << meanCents[0] << " cents at 44.1 kHz, " << meanCents[1] << " at 48 kHz" << std::endl;
}
