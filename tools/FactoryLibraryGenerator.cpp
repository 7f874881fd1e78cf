// Synthesises the factory library (a Great Highland bagpipe chanter, its three
// drones and the factory presets) and the two archives compiled into the
// program (the bag valve and the metronome click); and writes the two MIDI
// tunes of the factory Tunes folder (the pipe scale and a march).
//
//   kel_factory_gen --library <file.KML> --valve <valve.zip> --metronome <metronome.zip>
//                   [--scale <scale.mid>] [--march <march.mid>]
//
// Every sound is made here, from fixed seeds, and every archive entry carries
// a fixed date, so one build always writes the same bytes.

#include "GeneratorCommon.h"
#include "input/MidiTimeSignature.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
using Complex = std::complex<double>;

constexpr double pi = juce::MathConstants<double>::pi;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

//==============================================================================
// What the library holds.

constexpr double libraryRate = 44100.0;
constexpr int libraryBits = 16;
constexpr int zipCompression = 9;
// Every pipe sound sits this far below its design level, chanter and drones
// alike so their balance holds: a tune played on a preset with drones,
// harmony and its loudest named effect setting then peaks about 3 dB below
// full scale, leaving room for the peaks of longer and denser playing.
constexpr double libraryTrimDb = -7.0;

const juce::String chanterInstrument = "Great Highland Bagpipe";
const juce::String droneInstrument = "Great Highland Bagpipe Drones";
const juce::String presetFolder = "Highland Bagpipe"; // one folder per chanter instrument
const juce::String defaultPresetName = "presetpardefaut2016"; // the engine starts on this name

// The chanter's Low A is its reference note (Bb3 = MIDI 70); with A3 at 440 Hz
// that note sounds at 440 * 2^(1/12).
constexpr int lowANote = 70;
const double lowAHz = 440.0 * std::pow (2.0, 1.0 / 12.0);

// The pipes' own just scale above Low A, by semitone: Low A, B, C#, D, E, F#
// and High G (a natural seventh) of the chanter, and the notes between them
// that chanter modes, harmonies and tunes reach. The drones sit on Low A's
// octaves, so the chanter's notes lie beat-free against them.
constexpr std::array<std::array<int, 2>, 12> justRatios { {
    { 1, 1 },
    { 16, 15 },
    { 9, 8 },
    { 6, 5 },
    { 5, 4 },
    { 4, 3 },
    { 45, 32 },
    { 3, 2 },
    { 8, 5 },
    { 5, 3 },
    { 7, 4 },
    { 15, 8 },
} };

double noteHz (int midi)
{
    const int semitones = midi - lowANote;
    const int octave = (int) std::floor (semitones / 12.0);
    const auto& r = justRatios[(size_t) (semitones - 12 * octave)];
    return lowAHz * std::pow (2.0, octave) * r[0] / r[1];
}

// Every note the chanter can be asked for, chromatically: MIDI chanters reach
// from a tone below Low A to two octaves above it, a chanter mode moves a note
// by a semitone, tunes reach a semitone either side of Low G and High A, and
// harmonies stay inside that range. Names are the pipers' note names.
struct ChanterNote
{
    int midi;
    const char* name;
};

constexpr std::array<ChanterNote, 28> chanterNotes { {
    { 67, "Low F#" },  { 68, "Low G" },   { 69, "Low G#" },  { 70, "Low A" },   { 71, "Low A#" },  { 72, "B" },
    { 73, "C" },       { 74, "C#" },      { 75, "D" },       { 76, "D#" },      { 77, "E" },       { 78, "F" },
    { 79, "F#" },      { 80, "High G" },  { 81, "High G#" }, { 82, "High A" },  { 83, "High A#" }, { 84, "High B" },
    { 85, "High C" },  { 86, "High C#" }, { 87, "High D" },  { 88, "High D#" }, { 89, "High E" },  { 90, "High F" },
    { 91, "High F#" }, { 92, "Top G" },   { 93, "Top G#" },  { 94, "Top A" },
} };

//==============================================================================
// Sound design.

struct Formant
{
    double hz, bandwidthHz, gainDb;
};

struct Timbre
{
    double pulseWidth; // open share of the reed's cycle
    double sawMix; // share of sawtooth, which fills the pulse's spectral gaps
    double radiationHz; // below it the bell radiates less, thinning the fundamental
    double lowpassHz; // where the bore stops radiating harmonics
    std::array<Formant, 3> formants;
    double breathDb; // breath noise against the tone
    double breathHz; // centre of the breath noise band
    double attackSeconds; // level rise from silence
    double brightenSeconds; // the reed's harmonics open up
    double loopSeconds; // earliest loop start, after the attack
    double dullHz; // brightness at the first instant of the attack
    double wanderCents; // slow random pitch movement, peak
    double jitterCents; // fast random pitch movement (the reed's cycle-to-cycle jitter), peak
    double swellDb; // slow random level movement, peak
    double flutterDb; // fast random level movement, peak
    double shimmer; // slow random movement of the upper harmonics, peak share
    double reedBalance; // slow random movement of the odd against the even harmonics, peak share
    double reedNoiseDb; // the reed's rattle as it closes, against the tone
    double reedNoiseHz; // centre of the rattle's band
    double rmsDb; // level of the sustained tone
    double peakLimit;
    double fileSeconds; // long enough that the loop, and its noise, repeat only every few seconds
};

// Conical bore, double reed: every harmonic, loud from 1 to 5 kHz.
const Timbre chanterTimbre {
    0.2,   0.3,    1200.0, 7000.0, { { { 1300.0, 600.0, 9.0 }, { 3000.0, 1000.0, 6.0 }, { 4800.0, 1500.0, 3.0 } } },
    -27.0, 3200.0, 0.025,  0.06,   0.08,
    900.0, 2.0,    3.0,    0.5,    0.15,
    0.08,  0.04,   -33.0,  6000.0, -15.0,
    0.5,   3.8
};

// Cylindrical bores, single reeds: odd harmonics first, a darker buzz.
const Timbre bassDroneTimbre {
    0.46,  0.15,   250.0, 3000.0, { { { 420.0, 250.0, 6.0 }, { 1300.0, 600.0, 4.0 }, { 2600.0, 1200.0, 2.0 } } },
    -34.0, 1800.0, 0.25,  0.45,   0.5,
    500.0, 0.3,    1.0,   0.3,    0.1,
    0.05,  0.03,   -40.0, 3500.0, -21.0,
    0.25,  6.0
};

const Timbre tenorDroneTimbre {
    0.46,  0.15,   450.0, 4200.0, { { { 800.0, 400.0, 6.0 }, { 2200.0, 900.0, 4.0 }, { 3600.0, 1500.0, 2.0 } } },
    -34.0, 1800.0, 0.25,  0.45,   0.5,
    500.0, 0.3,    1.0,   0.3,    0.1,
    0.05,  0.03,   -40.0, 4500.0, -22.0,
    0.25,  6.0
};

// Bass two octaves and tenors one octave below Low A; each drone its own
// recording. The tenors are tuned closely, not perfectly, as a piper leaves
// them: one a little flat, one a little sharp, so they beat slowly against
// each other while their mean stays on the pitch.
struct DroneDefinition
{
    const char* sampleName;
    const char* fileName;
    int midi;
    double detuneHz;
    const Timbre* timbre;
    std::uint64_t seed;
    double pan, gain;
};

constexpr double tenorBeatHz = 0.2; // a beat every five seconds (about 1.5 cents apart)

const std::array<DroneDefinition, 3> droneDefinitions { {
    { "Bass", "GHB_Drone_Bass.wav", lowANote - 24, 0.0, &bassDroneTimbre, 2001, 0.0, 1.0 },
    { "Middle tenor", "GHB_Drone_Tenor_1.wav", lowANote - 12, -0.5 * tenorBeatHz, &tenorDroneTimbre, 2002, -0.5, 0.9 },
    { "Outside tenor", "GHB_Drone_Tenor_2.wav", lowANote - 12, 0.5 * tenorBeatHz, &tenorDroneTimbre, 2003, 0.5, 0.9 },
} };

// The two sounds compiled into the program, in the formats the engine expects.
constexpr double valveRate = 88200.0;
constexpr int valveFrames = 63151;
constexpr int valveBits = 32; // float
constexpr double clickRate = 44100.0;
constexpr int clickFrames = 3528;
constexpr int clickBits = 16;

constexpr std::uint64_t chanterSeedBase = 1000;
constexpr std::uint64_t valveSeed = 3001;
constexpr std::uint64_t metronomeSeed = 3002;

//==============================================================================
// Small helpers.

using kel::tools::fail;

double dbToGain (double db)
{
    return std::pow (10.0, db / 20.0);
}

// xorshift64*: our own generator, so the sounds never depend on a library's.
class Rng
{
public:
    explicit Rng (std::uint64_t seed) : state (seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}

    double nextUnit()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return (double) ((state * 0x2545F4914F6CDD1Dull) >> 11) * (1.0 / 9007199254740992.0);
    }

    double nextBipolar() { return nextUnit() * 2.0 - 1.0; }

private:
    std::uint64_t state;
};

// RBJ band-pass with 0 dB at its centre.
class BandPass
{
public:
    BandPass (double centreHz, double q, double rate)
    {
        const double w = twoPi * centreHz / rate;
        const double alpha = std::sin (w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2.0 * std::cos (w) / a0;
        a2 = (1.0 - alpha) / a0;
    }

    double process (double x)
    {
        const double y = b0 * x + s1;
        s1 = -a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

private:
    double b0 = 0, b2 = 0, a1 = 0, a2 = 0, s1 = 0, s2 = 0;
};

double rms (const std::vector<double>& x)
{
    double sum = 0;
    for (auto v : x)
        sum += v * v;
    return std::sqrt (sum / (double) juce::jmax<size_t> (1, x.size()));
}

double smoothStep (double x)
{
    x = juce::jlimit (0.0, 1.0, x);
    return x * x * (3.0 - 2.0 * x);
}

// Shortest text that reads back as the same double ("1", "0.316228").
juce::String formatDouble (double value)
{
    char text[64];
    for (int digits = 1; digits <= 17; ++digits)
    {
        std::snprintf (text, sizeof (text), "%.*g", digits, value);
        if (std::strtod (text, nullptr) == value)
            break;
    }
    return text;
}

juce::String formatFixed (double value, int decimals)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%.*f", decimals, value);
    return text;
}

//==============================================================================
// A loop of whole periods, with the frequency that makes the periods whole.

struct LoopPlan
{
    int cycles = 0;
    int length = 0;
    double hz = 0;
};

LoopPlan planLoop (double targetHz, int longest)
{
    // Among the longer loops, the cycle count whose exact frequency lies
    // closest to the target: that keeps every note within a hair of its
    // intended tuning (Low A within a micro-hertz of 466.16 Hz).
    const int mostCycles = (int) std::floor (longest * targetHz / libraryRate);
    LoopPlan best;
    double bestError = 1.0e9;

    for (int cycles = mostCycles; cycles >= juce::jmax (1, mostCycles * 85 / 100); --cycles)
    {
        const auto length = (int) std::lround (cycles * libraryRate / targetHz);
        if (length > longest)
            continue;

        const double hz = cycles * libraryRate / length;
        if (std::abs (hz - targetHz) < bestError)
        {
            bestError = std::abs (hz - targetHz);
            best = { cycles, length, hz };
        }
    }

    if (best.length == 0)
        fail ("no loop fits a tone of " + juce::String (targetHz) + " Hz");
    return best;
}

// A smooth random curve that repeats with the loop: sinusoids of whole cycles
// per loop, from lowestHz to highestHz, with random phases and amplitudes
// falling as 1/f (slow movement dominates), scaled to peak at `peak`. It
// averages to nothing over the loop and its integral comes back to where it
// started, so as a pitch movement it leaves the mean pitch alone and the loop
// joins. Tabulated at control points (the curves are far slower than the
// audio), read back with cubic interpolation.
class LoopCurve
{
public:
    LoopCurve (int loopLength, double lowestHz, double highestHz, double peak, Rng& rng)
        : length (loopLength), points ((loopLength + controlStep - 1) / controlStep)
    {
        const double loopSeconds = length / libraryRate;
        const int first = juce::jmax (1, (int) std::lround (lowestHz * loopSeconds));
        const int last = juce::jmax (first, (int) std::lround (highestHz * loopSeconds));
        for (int k = first; k <= last; ++k)
            components.push_back ({ k, (0.5 + 0.5 * rng.nextUnit()) / k, twoPi * rng.nextUnit() });

        // The curve and its integral over the loop fraction, -a / (2 pi k) cos.
        values = tabulate ([] (const Component& c, Complex z) { return c.amplitude * z.imag(); });
        integral = tabulate ([] (const Component& c, Complex z) { return -c.amplitude / (twoPi * c.k) * z.real(); });

        double largest = 0;
        for (auto v : values)
            largest = juce::jmax (largest, std::abs (v));
        const double scale = largest > 0 ? peak / largest : 0.0;
        for (auto* table : { &values, &integral })
            for (auto& v : *table)
                v *= scale;
    }

    /** The curve at frame n. */
    double at (int n) const { return read (values, n); }

    /** The curve's integral up to frame n, in loop fractions. */
    double integralAt (int n) const { return read (integral, n); }

private:
    static constexpr int controlStep = 32; // frames between control points: the curves stay below 200 Hz

    struct Component
    {
        int k;
        double amplitude, phase;
    };

    template <typename Term> std::vector<double> tabulate (Term term) const
    {
        std::vector<double> table ((size_t) points, 0.0);
        for (const auto& c : components)
        {
            Complex z = std::polar (1.0, c.phase);
            const Complex step = std::polar (1.0, twoPi * c.k / points);
            for (auto& v : table)
            {
                v += term (c, z);
                z *= step;
            }
        }
        return table;
    }

    // Catmull-Rom between control points, round the loop.
    double read (const std::vector<double>& table, int n) const
    {
        const double x = (double) (n % length) * points / length;
        const auto i = (int) x;
        const double t = x - i;
        const auto p = [&] (int j) { return table[(size_t) ((j + points) % points)]; };
        const double p0 = p (i - 1), p1 = p (i), p2 = p (i + 1), p3 = p (i + 2);
        return p1 + 0.5 * t * (p2 - p0 + t * (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3 + t * (3.0 * (p1 - p2) + p3 - p0)));
    }

    int length, points;
    std::vector<Component> components;
    std::vector<double> values, integral;
};

// The tone's movement: slow wander and fast jitter of pitch and level, and
// slow changes of timbre, all random and all repeating with the loop (only
// the loop repeats, every few seconds). The pitch curves are frequency
// changes, so the phase follows their integral, which averages to nothing
// over the loop: the loop's mean pitch is its frequency.
class LoopMotion
{
public:
    LoopMotion (const LoopPlan& plan, const Timbre& timbre, Rng& rng)
        : cycles (plan.cycles), length (plan.length),
          wander (length, slowestHz, slowHz, centsToRatio (timbre.wanderCents), rng),
          jitter (length, fastestWanderHz, jitterHz, centsToRatio (timbre.jitterCents), rng),
          swell (length, slowestHz, slowHz, timbre.swellDb, rng),
          flutter (length, fastestWanderHz, jitterHz, timbre.flutterDb, rng),
          brightness (length, slowestHz, slowHz, timbre.shimmer, rng),
          balance (length, slowestHz, slowHz, timbre.reedBalance, rng),
          highestRatio (1.0 + centsToRatio (timbre.wanderCents) + centsToRatio (timbre.jitterCents))
    {}

    // Fundamental phase of frame n, in cycles, within [0, 1).
    double phase (int n) const
    {
        const double moved = cycles * (wander.integralAt (n) + jitter.integralAt (n));

        // The steady part exactly, in integers, so the phase stays precise.
        const double steady = (double) (((std::int64_t) cycles * (n % length)) % length) / length;
        const double p = steady + moved;
        return p - std::floor (p);
    }

    double level (int n) const { return dbToGain (swell.at (n) + flutter.at (n)); }
    double shimmer (int n) const { return brightness.at (n); }
    double reedBalance (int n) const { return balance.at (n); }
    double highestPitchRatio() const { return highestRatio; }

private:
    static constexpr double slowestHz = 0.2, slowHz = 4.0; // breath and embouchure
    static constexpr double fastestWanderHz = 20.0, jitterHz = 150.0; // the reed's own unrest

    static double centsToRatio (double cents) { return cents * std::log (2.0) / 1200.0; }

    int cycles, length;
    LoopCurve wander, jitter, swell, flutter, brightness, balance;
    double highestRatio;
};

//==============================================================================
// The reed tone: harmonic h is Re (c_h z^h), z the fundamental's phasor.

struct HarmonicSeries
{
    std::vector<Complex> coefficients; // index h - 1
    std::vector<double> shimmerWeights; // the upper harmonics
    std::vector<double> balanceWeights; // odd against even
};

Complex formantResponse (double hz, const Formant& f)
{
    const double q = f.hz / f.bandwidthHz;
    return 1.0 / Complex (1.0, q * (hz / f.hz - f.hz / hz));
}

// The bore's colouring: resonances added to a flat response, the bell's
// first-order rise, then a second-order roll-off. Complex, so the waveform
// rings like a real air column.
Complex bodyResponse (double hz, const Timbre& timbre)
{
    Complex g = 1.0;
    for (const auto& f : timbre.formants)
        g += (dbToGain (f.gainDb) - 1.0) * formantResponse (hz, f);

    const Complex radiation (0.0, hz / timbre.radiationHz);
    const double r = hz / timbre.lowpassHz;
    return g * radiation / (1.0 + radiation) / Complex (1.0 - r * r, r * std::sqrt (2.0));
}

// Airflow through the reed: a pulse of the timbre's width (cosine terms)
// mixed with a sawtooth (sine terms).
Complex reedHarmonic (int h, const Timbre& timbre)
{
    const double pulse = 2.0 / (pi * h) * std::sin (pi * h * timbre.pulseWidth);
    const double saw = 2.0 / (pi * h) * (h % 2 == 1 ? 1.0 : -1.0);
    return { (1.0 - timbre.sawMix) * pulse, -timbre.sawMix * saw };
}

HarmonicSeries reedSpectrum (const Timbre& timbre, double hz, double highestRatio, double dullHz)
{
    // Band-limited below 0.45 of the rate even at the top of the pitch movement.
    const auto count = juce::jmax (1, (int) std::floor (0.45 * libraryRate / (hz * highestRatio)));
    HarmonicSeries series;

    for (int h = 1; h <= count; ++h)
    {
        auto c = reedHarmonic (h, timbre) * bodyResponse (h * hz, timbre);
        if (dullHz > 0)
            c /= 1.0 + juce::square (h * hz / dullHz);

        series.coefficients.push_back (c);
        series.shimmerWeights.push_back ((double) (h - 1) / count);
        series.balanceWeights.push_back (h % 2 == 1 ? 1.0 : -1.0);
    }
    return series;
}

std::vector<double> renderHarmonics (const HarmonicSeries& series, const LoopMotion& motion, int count)
{
    std::vector<double> out ((size_t) count);

    for (int n = 0; n < count; ++n)
    {
        const Complex z = std::polar (1.0, twoPi * motion.phase (n));
        const double shimmer = motion.shimmer (n);
        const double balance = motion.reedBalance (n);
        Complex zh = z;
        double sum = 0;

        for (size_t i = 0; i < series.coefficients.size(); ++i)
        {
            const double weight = 1.0 + shimmer * series.shimmerWeights[i] + balance * series.balanceWeights[i];
            sum += (series.coefficients[i] * zh).real() * weight;
            zh *= z;
        }
        out[(size_t) n] = sum;
    }
    return out;
}

// Band noise that repeats with the loop and nowhere sooner: the band-pass
// runs round the loop until its start-up has died away, so the last pass joins
// its own start. Unit RMS.
std::vector<double> loopNoise (double centreHz, double q, int length, Rng& rng)
{
    std::vector<double> white ((size_t) length), out ((size_t) length);
    for (auto& w : white)
        w = rng.nextBipolar();

    BandPass band (centreHz, q, libraryRate);
    for (int pass = 0; pass < 3; ++pass)
        for (size_t n = 0; n < white.size(); ++n)
            out[n] = band.process (white[n]);

    const double gain = 1.0 / juce::jmax (1.0e-12, rms (out));
    for (auto& v : out)
        v *= gain;
    return out;
}

// The air in the tone, against a breath of unit RMS: breath that puffs with
// each opening of the reed, and the reed's rattle, a short burst of higher
// noise as it slaps shut.
std::vector<double> renderBreath (const Timbre& timbre, const LoopMotion& motion, int length, Rng& rng)
{
    static constexpr double rattleSharpness = 12.0; // power of the closing gate: a burst of about a tenth of the cycle

    auto out = loopNoise (timbre.breathHz, 0.9, length, rng);
    const auto rattle = loopNoise (timbre.reedNoiseHz, 0.7, length, rng);
    const double rattleGain = dbToGain (timbre.reedNoiseDb - timbre.breathDb);

    for (int n = 0; n < length; ++n)
    {
        const double phase = motion.phase (n);
        const double opening = 0.5 + 0.5 * std::cos (twoPi * phase);
        const double closing = std::pow (0.5 + 0.5 * std::cos (twoPi * (phase - timbre.pulseWidth)), rattleSharpness);
        out[(size_t) n] = out[(size_t) n] * (0.4 + 0.6 * opening * opening) + rattleGain * closing * rattle[(size_t) n];
    }
    return out;
}

//==============================================================================
// One looped tone, ready for its WAV and its SAMPLE element.

struct LoopedTone
{
    juce::AudioBuffer<float> audio;
    int loopStart = 0, loopEnd = 0; // loop is [loopStart, loopEnd)
    double hz = 0;
};

// The largest step between neighbouring frames inside [start, end).
double largestStep (const std::vector<double>& s, int start, int end)
{
    double largest = 0;
    for (int n = start + 1; n < end; ++n)
        largest = juce::jmax (largest, std::abs (s[(size_t) n] - s[(size_t) n - 1]));
    return largest;
}

// The tone as recorded: the sustained loop repeated over the whole file, its
// first part opened by the attack (breathier and duller at first, the level
// rising from silence).
std::vector<double> assembleTone (const Timbre& timbre, const LoopMotion& motion, const std::vector<double>& bright,
                                  const std::vector<double>& dull, const std::vector<double>& breath, int frames)
{
    const auto length = (int) bright.size();
    const auto attackFrames = (int) std::lround (timbre.attackSeconds * libraryRate);
    const auto brightenFrames = (int) dull.size();

    const double toneRms = rms (bright);
    const double breathGain = toneRms * dbToGain (timbre.breathDb); // the breath is of unit RMS
    const double dullGain = 0.8 * toneRms / juce::jmax (1.0e-12, rms (dull)); // the attack opens softer

    std::vector<double> sustain ((size_t) length);
    for (int n = 0; n < length; ++n)
        sustain[(size_t) n] = motion.level (n) * (bright[(size_t) n] + breathGain * breath[(size_t) n]);

    std::vector<double> s ((size_t) frames);
    for (int n = 0; n < frames; ++n)
    {
        if (n >= brightenFrames)
        {
            s[(size_t) n] = sustain[(size_t) (n % length)];
            continue;
        }

        const double open = smoothStep ((double) n / brightenFrames);
        const double rise = n < attackFrames ? 0.5 - 0.5 * std::cos (pi * n / attackFrames) : 1.0;
        const double tone = (1.0 - open) * dullGain * dull[(size_t) n] + open * bright[(size_t) n];
        const double air = breathGain * breath[(size_t) n] * (1.0 + 3.0 * (1.0 - open));
        s[(size_t) n] = rise * motion.level (n) * (tone + air);
    }
    return s;
}

// The jump from the loop's last frame back to its first repeats one of the
// loop's own steps (the sound is periodic there): start the loop where that
// step is smallest, so the jump is never the loop's largest.
int gentlestLoopStart (const std::vector<double>& s, int earliest, int span)
{
    int start = earliest;
    for (int n = earliest; n < earliest + span; ++n)
        if (std::abs (s[(size_t) n] - s[(size_t) n - 1]) < std::abs (s[(size_t) start] - s[(size_t) start - 1]))
            start = n;
    return start;
}

// Loudness by the loop's RMS, held under the peak limit; one gain for the
// whole file keeps the loop periodic.
void normalise (std::vector<double>& s, int start, int end, const Timbre& timbre)
{
    double sum = 0, peak = 0;
    for (int n = start; n < end; ++n)
        sum += s[(size_t) n] * s[(size_t) n];
    for (auto v : s)
        peak = juce::jmax (peak, std::abs (v));

    const double gain =
        dbToGain (libraryTrimDb)
        * juce::jmin (dbToGain (timbre.rmsDb) / std::sqrt (sum / (end - start)), timbre.peakLimit / peak);
    for (auto& v : s)
        v *= gain;
}

LoopedTone synthesiseTone (double targetHz, const Timbre& timbre, std::uint64_t seed)
{
    const auto frames = (int) std::lround (timbre.fileSeconds * libraryRate);
    const auto brightenFrames = (int) std::lround (timbre.brightenSeconds * libraryRate);
    const auto earliestStart = juce::jmax (brightenFrames + 1, (int) std::lround (timbre.loopSeconds * libraryRate));
    const auto periodFrames = (int) std::ceil (libraryRate / targetHz);

    // Room after the loop for its start to slide by up to one period, and for
    // the two frames the player keeps after the loop end.
    const auto plan = planLoop (targetHz, frames - earliestStart - periodFrames - 2);

    Rng rng (seed);
    const LoopMotion motion (plan, timbre, rng);
    const auto highest = motion.highestPitchRatio();
    const auto bright = renderHarmonics (reedSpectrum (timbre, plan.hz, highest, 0.0), motion, plan.length);
    const auto dull = renderHarmonics (reedSpectrum (timbre, plan.hz, highest, timbre.dullHz), motion, brightenFrames);
    const auto breath = renderBreath (timbre, motion, plan.length, rng);

    auto s = assembleTone (timbre, motion, bright, dull, breath, frames);
    const int start = gentlestLoopStart (s, earliestStart, periodFrames);
    const int end = start + plan.length;
    normalise (s, start, end, timbre);

    // Quantising moves a frame by at most one step of the output format:
    // keep the seam well inside the loop's own movement.
    const double seam = std::abs (s[(size_t) start] - s[(size_t) end - 1]);
    if (seam > 0.5 * largestStep (s, start, end))
        fail ("the loop seam of a " + juce::String (plan.hz) + " Hz tone is too large");

    LoopedTone tone;
    tone.audio.setSize (1, frames);
    for (int n = 0; n < frames; ++n)
        tone.audio.setSample (0, n, (float) s[(size_t) n]);
    tone.loopStart = start;
    tone.loopEnd = end;
    tone.hz = plan.hz;
    return tone;
}

//==============================================================================
// The two effect sounds.

juce::AudioBuffer<float> toBuffer (const std::vector<double>& s, double peak)
{
    double largest = 0;
    for (auto v : s)
        largest = juce::jmax (largest, std::abs (v));

    juce::AudioBuffer<float> audio (1, (int) s.size());
    for (size_t n = 0; n < s.size(); ++n)
        audio.setSample (0, (int) n, (float) (s[n] * peak / largest));
    return audio;
}

// A bag valve closing: a damped low thump falling in pitch, a small click and
// a breath of air; silent at both ends.
juce::AudioBuffer<float> synthesiseValve()
{
    static constexpr double rate = valveRate;
    static constexpr int frames = valveFrames;
    static constexpr double fadeFrom = 0.35, fadeTo = 0.55; // seconds
    static constexpr double peak = 0.1; // the sample's GAIN 5 lifts it

    Rng rng (valveSeed);
    std::vector<double> s ((size_t) frames);
    double thumpPhase = 0, clickHigh1 = 0, clickHigh2 = 0, airLow = 0;

    for (int n = 0; n < frames; ++n)
    {
        const double t = n / rate;

        const double thumpHz = 45.0 + 75.0 * std::exp (-t / 0.025);
        const double thump = (1.0 - std::exp (-t / 0.0015)) * std::exp (-t / 0.07) * std::sin (thumpPhase);
        thumpPhase += twoPi * thumpHz / rate;

        // Noise differentiated twice for the click, smoothed for the air.
        const double white = rng.nextBipolar();
        const double d1 = white - clickHigh1;
        clickHigh1 = white;
        const double d2 = d1 - clickHigh2;
        clickHigh2 = d1;
        const double click = (1.0 - std::exp (-t / 0.0002)) * std::exp (-t / 0.0012) * d2 * 0.25;

        airLow += (white - airLow) * (1.0 - std::exp (-twoPi * 900.0 / rate));
        const double air = juce::jmin (1.0, t / 0.01) * std::exp (-t / 0.06) * airLow * 0.6;

        const double fade = t < fadeFrom ? 1.0
                            : t > fadeTo ? 0.0
                                         : 0.5 + 0.5 * std::cos (pi * (t - fadeFrom) / (fadeTo - fadeFrom));
        s[(size_t) n] = fade * (0.9 * thump + click + air);
    }

    return toBuffer (s, peak);
}

// A short wooden click: three decaying partials and a touch of noise at the
// onset; silent at both ends.
juce::AudioBuffer<float> synthesiseClick()
{
    static constexpr double rate = clickRate;
    static constexpr int frames = clickFrames;
    static constexpr double peak = 0.7;
    static constexpr std::array<std::array<double, 3>, 3> partials { { // Hz, level, decay seconds
                                                                       { 1650.0, 1.0, 0.012 },
                                                                       { 2900.0, 0.6, 0.006 },
                                                                       { 5300.0, 0.35, 0.003 } } };
    static constexpr int fadeFrames = 882; // the last 20 ms

    Rng rng (metronomeSeed);
    std::vector<double> s ((size_t) frames);

    for (int n = 0; n < frames; ++n)
    {
        const double t = n / rate;
        double v = 0.3 * std::exp (-t / 0.0008) * rng.nextBipolar();
        for (const auto& p : partials)
            v += p[1] * std::exp (-t / p[2]) * std::sin (twoPi * p[0] * t);

        const double onset = 1.0 - std::exp (-t / 0.0001);
        const int left = frames - 1 - n;
        const double fade = left >= fadeFrames ? 1.0 : 0.5 - 0.5 * std::cos (pi * left / fadeFrames);
        s[(size_t) n] = onset * fade * v;
    }

    return toBuffer (s, peak);
}

//==============================================================================
// Files.

juce::MemoryBlock encodeWav (const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    juce::MemoryBlock block;
    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (block, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, bits, {}, 0));
        if (writer == nullptr)
            fail ("cannot encode a WAV file of " + juce::String (bits) + " bits");
        stream.release(); // the writer owns it now

        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            fail ("cannot encode a WAV file");
    } // the writer completes the header when it goes
    return block;
}

juce::MemoryBlock encodeXml (const juce::XmlElement& root)
{
    const auto text = root.toString(); // UTF-8 header, lines wrapped at 60
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

void addField (juce::XmlElement& sample, const char* tag, const juce::String& text)
{
    sample.createNewChildElement (tag)->addTextElement (text);
}

// One SAMPLE of an instrument file; loop points only when the sound loops.
struct SampleEntry
{
    juce::String name, file, freq, pitch, gain;
    int note = 0;
    int loopStart = -1, loopEnd = -1;
};

// Pipes name their reference note; the effect sounds have none.
std::unique_ptr<juce::XmlElement> makeInstrument (const juce::String& name, const std::vector<SampleEntry>& samples,
                                                  bool isPipe)
{
    auto root = std::make_unique<juce::XmlElement> ("KEL_INSTRUMENT");
    root->setAttribute ("NAME", name);
    if (isPipe)
        root->setAttribute ("Bb3", lowANote);

    for (const auto& entry : samples)
    {
        auto* sample = root->createNewChildElement ("SAMPLE");
        addField (*sample, "NAME", entry.name);
        addField (*sample, "FILE", entry.file);
        addField (*sample, "FREQ", entry.freq);
        addField (*sample, "PITCH", entry.pitch);
        addField (*sample, "GAIN", entry.gain);
        addField (*sample, "NOTE", juce::String (entry.note));
        if (entry.loopEnd >= 0)
        {
            addField (*sample, "START", juce::String (entry.loopStart));
            addField (*sample, "END", juce::String (entry.loopEnd));
            addField (*sample, "CROSS", "0"); // whole periods join without a crossfade
        }
    }
    return root;
}

struct ArchiveEntry
{
    juce::String name;
    juce::MemoryBlock data;
};

void writeArchive (const juce::File& target, const std::vector<ArchiveEntry>& entries)
{
    // A fixed date keeps the archive's bytes the same from build to build.
    const juce::Time entryTime (2016, 0, 1, 12, 0, 0, 0, true);

    juce::ZipFile::Builder builder;
    for (const auto& entry : entries)
        builder.addEntry (new juce::MemoryInputStream (entry.data, false), zipCompression, entry.name, entryTime);

    juce::MemoryOutputStream zip;
    if (! builder.writeToStream (zip, nullptr))
        fail ("cannot build the archive " + target.getFullPathName());

    const auto folder = target.getParentDirectory().createDirectory();
    if (folder.failed())
        fail ("cannot create the folder " + target.getParentDirectory().getFullPathName() + ": "
              + folder.getErrorMessage());

    if (! target.replaceWithData (zip.getData(), zip.getDataSize()))
        fail ("cannot write " + target.getFullPathName());
}

//==============================================================================
// Presets. Each holds every element a saved preset holds, in the order the
// program writes them, so loading one leaves nothing of the previous
// preset's settings behind.

void addNote (juce::XmlElement& voice, const juce::String& name, const juce::String& instrument, double gain,
              double pan, bool activeAtStart)
{
    auto* note = voice.createNewChildElement ("NOTE");
    note->setAttribute ("NAME", name);
    note->setAttribute ("INSTRUMENT", instrument);
    note->setAttribute ("SAMPLE", name);
    note->setAttribute ("PITCH", "1");
    note->setAttribute ("TMPPITCH", "1");
    note->setAttribute ("GAIN", formatDouble (gain));
    note->setAttribute ("PAN", formatDouble (pan));
    note->setAttribute ("TRANSPOSITION", "0");
    note->setAttribute ("ACTIVEATSTART", activeAtStart ? "1" : "0");
}

// A named room of the reverb's list, with the values it stands for.
struct Room
{
    int type;
    double quantity, size, width;
};

void addReverb (juce::XmlElement& preset, const char* tag, const Room& room, bool on)
{
    auto* reverb = preset.createNewChildElement (tag);
    reverb->setAttribute ("ACTIVE", on ? "1" : "0");
    reverb->setAttribute ("ROOMSIZE", formatDouble (room.size));
    reverb->setAttribute ("DRY", formatDouble (room.quantity)); // the wet amount, despite its name
    reverb->setAttribute ("WIDTH", formatDouble (room.width));
    reverb->setAttribute ("TYPE", room.type);
}

struct Attribute
{
    const char* name;
    const char* value;
};

struct Element
{
    const char* tag;
    std::vector<Attribute> attributes;
};

void addElement (juce::XmlElement& preset, const Element& element)
{
    auto* child = preset.createNewChildElement (element.tag);
    for (const auto& attribute : element.attributes)
        child->setAttribute (attribute.name, attribute.value);
}

// The effects after the reverbs, switched off at their registered defaults,
// as a reset leaves them; 4 is every list's "_custom".
const std::array<Element, 7> effectsAtRest { {
    { "EQ_CHANTER", { { "ACTIVE", "0" }, { "Gain0", "1" }, { "Gain1", "1" }, { "Gain2", "1" } } },
    { "EQ_DRONE", { { "ACTIVE", "0" }, { "Gain0", "1" }, { "Gain1", "1" }, { "Gain2", "1" } } },
    { "SPREADER", { { "ACTIVE", "0" }, { "GAIN", "1.3" } } },
    { "DELAY",
      { { "ACTIVE", "0" },
        { "MIX", "50" },
        { "TIME", "1" },
        { "FEEDBACK", "1" },
        { "TYPE", "4" },
        { "SYNC", "1" },
        { "TEMPO", "60" } } },
    { "FLANGER",
      { { "ACTIVE", "0" },
        { "MIX", "50" },
        { "TIME", "1" },
        { "VCOFREQ", "0.1" },
        { "REGEN", "10" },
        { "TYPE", "4" } } },
    { "VIBRATO",
      { { "ACTIVE", "0" },
        { "TIME", "1" },
        { "VCOFREQ", "1" },
        { "REGEN", "10" },
        { "SHAPE", "2" },
        { "TYPE", "4" } } },
    { "HUMANIZE",
      { { "HUMANIZEPITCH", "0" },
        { "HUMANIZEVOLUME", "0" },
        { "HUMANIZERATE", "0" },
        { "HUMANIZEON", "0" },
        { "HUMANIZETYPE", "4" } } },
} };

// No mapping file is in the library, so the sensor chanter keeps its own;
// the glissando at its registered defaults.
const Element sensorChanterAtRest {
    "MORVIN", { { "fingering", "" }, { "glissando_threshold", "200" }, { "glissando_rate", "0" } }
};

// The MIDI chanter follows the default definition (-1) with pitch bend and
// alterations on, glissando off and no emphasis.
const Element midiAtRest { "MIDI",
                           { { "controlerType", "-1" },
                             { "PitchBend", "1" },
                             { "PitchbendEmphasizer", "0" },
                             { "Glissando", "0" },
                             { "AlterationMidi", "1" } } };

const Room concertRoom { 1, 0.27, 0.17, 0.91 }; // chanter: "Concert"
const Room glenRoom { 3, 0.43, 0.72, 1.3 }; // chanter: "In the glen"
const Room softRoom { 1, 0.2, 0.33, 0.81 }; // drones: "Soft"

struct PresetDefinition
{
    juce::String name;
    double dronePresence = 1.0;
    bool harmony = false;
    Room chanterRoom = concertRoom, droneRoom = softRoom;
    bool reverbs = true; // the dry sound has every effect off
    bool valveNoise = false;
    double lowAHz = 0; // where the preset puts Low A; 0 keeps the pipes' own pitch
};

constexpr double bandLowAHz = 480.0; // pipe bands tune their Low A about here

// Users' files and program-change bindings name these presets, so names
// never change; the engine starts on the first.
const std::array<PresetDefinition, 6> presetDefinitions { {
    { defaultPresetName },
    { "Highland - Quiet drones", 0.5 },
    { "Highland - Two pipes in the glen", 1.0, true, glenRoom },
    { "Highland - Band pitch (480 Hz)", 1.0, false, concertRoom, softRoom, true, false, bandLowAHz },
    { "Highland - Bag valve noise", 1.0, false, concertRoom, softRoom, true, true },
    { "Highland - Dry practice", 1.0, false, concertRoom, softRoom, false },
} };

constexpr double valveVolume = 0.3;
constexpr double harmonyPresence = 0.316228; // -10 dB

int fundamentalIndex()
{
    for (size_t i = 0; i < chanterNotes.size(); ++i)
        if (chanterNotes[i].midi == lowANote)
            return (int) i;
    fail ("the chanter has no Low A");
}

// sampleLowAHz: Low A as the engine reads it from the instrument file, which
// it plays at a global pitch of 1.
std::unique_ptr<juce::XmlElement> makePreset (const PresetDefinition& definition, double sampleLowAHz)
{
    const double globalPitch = definition.lowAHz > 0 ? definition.lowAHz / sampleLowAHz : 1.0;

    auto preset = std::make_unique<juce::XmlElement> ("PRESET");
    preset->setAttribute ("VERSION", 3);
    preset->setAttribute ("NAME", definition.name);
    preset->setAttribute ("GLOBALPITCH", formatDouble (globalPitch));
    preset->setAttribute ("GLOBALTRANSPOSITION", formatDouble (0.0));
    preset->setAttribute ("BOURDONPRESENCE", formatDouble (definition.dronePresence));
    preset->setAttribute ("IMAGE", "ghb.png");
    preset->setAttribute ("GAIN", formatDouble (1.0));
    preset->setAttribute ("VALVEON", definition.valveNoise ? "1" : "0");
    preset->setAttribute ("VALVEVOLUME", formatDouble (valveVolume));
    preset->setAttribute ("MODE", 0); // mixolydian, the pipes' own scale

    auto* chanter = preset->createNewChildElement ("VOICE");
    chanter->setAttribute ("ISCHANTER", "1");
    chanter->setAttribute ("MONO", "1");
    chanter->setAttribute ("FONDAMENTALE", fundamentalIndex());
    for (const auto& note : chanterNotes)
        addNote (*chanter, note.name, chanterInstrument, 1.0, 0.0, note.midi == lowANote); // pipes strike in on Low A

    auto* second = preset->createNewChildElement ("SECOND_VOICE");
    second->setAttribute ("ACTIVE", definition.harmony ? "1" : "0");
    second->setAttribute ("HARMONY", 0); // "Simple quinte/5th"
    second->setAttribute ("PRESENCE", formatDouble (harmonyPresence));

    auto* drones = preset->createNewChildElement ("VOICE");
    drones->setAttribute ("ISCHANTER", "0");
    drones->setAttribute ("MONO", "0");
    drones->setAttribute ("FONDAMENTALE", 0);
    for (const auto& drone : droneDefinitions)
        addNote (*drones, drone.sampleName, droneInstrument, drone.gain, drone.pan, true);

    addElement (*preset, sensorChanterAtRest);
    addReverb (*preset, "REVERB_CHANTER", definition.chanterRoom, definition.reverbs);
    addReverb (*preset, "REVERB_DRONE", definition.droneRoom, definition.reverbs);
    for (const auto& effect : effectsAtRest)
        addElement (*preset, effect);
    addElement (*preset, midiAtRest);
    return preset;
}

std::unique_ptr<juce::XmlElement> makePresetList (double sampleLowAHz)
{
    auto list = std::make_unique<juce::XmlElement> ("KEL_PRESET_LIST");
    list->setAttribute ("NAME", presetFolder);

    for (const auto& definition : presetDefinitions)
        list->addChildElement (makePreset (definition, sampleLowAHz).release());
    return list;
}

//==============================================================================
// The three outputs.

// FREQ is the frequency the loop holds whole periods of.
SampleEntry loopedSample (const juce::String& name, const juce::String& file, int note, const LoopedTone& tone)
{
    return { name, file, formatFixed (tone.hz, 6), "1.0", "1.0", note, tone.loopStart, tone.loopEnd };
}

void writeLibrary (const juce::File& target)
{
    std::vector<ArchiveEntry> entries;
    std::vector<SampleEntry> chanterSamples, droneSamples;

    for (const auto& note : chanterNotes)
    {
        const auto tone =
            synthesiseTone (noteHz (note.midi), chanterTimbre, chanterSeedBase + (std::uint64_t) note.midi);
        const auto file = "GHB_Chanter_" + juce::String (note.midi) + ".wav";
        chanterSamples.push_back (loopedSample (note.name, file, note.midi, tone));
        entries.push_back ({ file, encodeWav (tone.audio, libraryRate, libraryBits) });
    }

    for (const auto& drone : droneDefinitions)
    {
        const auto tone = synthesiseTone (noteHz (drone.midi) + drone.detuneHz, *drone.timbre, drone.seed);
        droneSamples.push_back (loopedSample (drone.sampleName, drone.fileName, drone.midi, tone));
        entries.push_back ({ drone.fileName, encodeWav (tone.audio, libraryRate, libraryBits) });
    }

    // Low A as the engine reads it, from the text of its FREQ.
    double sampleLowAHz = 0;
    for (const auto& sample : chanterSamples)
        if (sample.note == lowANote)
            sampleLowAHz = sample.freq.getDoubleValue();
    if (sampleLowAHz <= 0)
        fail ("the chanter has no Low A");

    // Descriptions first, so a listing of the archive reads well.
    const auto chanter = makeInstrument (chanterInstrument, chanterSamples, true);
    const auto drones = makeInstrument (droneInstrument, droneSamples, true);
    entries.insert (entries.begin(), { { "GreatHighlandBagpipe.CHT", encodeXml (*chanter) },
                                       { "GreatHighlandBagpipeDrones.DRO", encodeXml (*drones) },
                                       { "HighlandBagpipe.PST", encodeXml (*makePresetList (sampleLowAHz)) } });
    writeArchive (target, entries);
}

void writeEffectArchive (const juce::File& target, const juce::String& instrumentFile,
                         const juce::String& instrumentName, const SampleEntry& sample,
                         const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    writeArchive (target, { { instrumentFile, encodeXml (*makeInstrument (instrumentName, { sample }, false)) },
                            { sample.file, encodeWav (audio, rate, bits) } });
}

void writeValve (const juce::File& target)
{
    writeEffectArchive (target, "kel.fx", "EFFET_KEL", { "plop", "valve.wav", "400", "1.0", "5", 1 }, synthesiseValve(),
                        valveRate, valveBits);
}

void writeMetronome (const juce::File& target)
{
    writeEffectArchive (target, "metronome.fx", "METRONOME", { "click", "metronome.wav", "400", "1.0", "1.0", 1 },
                        synthesiseClick(), clickRate, clickBits);
}

//==============================================================================
// The MIDI tunes. The tune player adds its MIDI transposition, 12 at first, so
// the files hold the chanter's notes an octave down: Low A is 58.

constexpr int tuneLowA = lowANote - 12;
// The pipes' scale, C and F sharp.
constexpr int lowG = tuneLowA - 2, lowA = tuneLowA, noteB = tuneLowA + 2, noteC = tuneLowA + 4, noteD = tuneLowA + 5,
              noteE = tuneLowA + 7, noteF = tuneLowA + 9, highG = tuneLowA + 10, highA = tuneLowA + 12;

constexpr int tuneTicksPerQuarter = 480;
constexpr int tuneChannel = 1;
constexpr juce::uint8 tuneVelocity = 100;

struct TuneNote
{
    int note;
    int sixteenths;
};

using TunePhrase = std::vector<TuneNote>;

struct MidiTune
{
    int numerator, denominator;
    double quartersPerMinute;
    std::vector<TunePhrase> phrases; // played in this order, repeats written out
};

// Low G to High A and back, in quarters, four to the bar.
const TunePhrase scale {
    { lowG, 4 },  { lowA, 4 },  { noteB, 4 }, { noteC, 4 }, { noteD, 4 }, { noteE, 4 },
    { noteF, 4 }, { highG, 4 }, { highA, 4 }, { highG, 4 }, { noteF, 4 }, { noteE, 4 },
    { noteD, 4 }, { noteC, 4 }, { noteB, 4 }, { lowA, 4 },  { lowG, 4 },  { lowA, 12 },
};
const MidiTune scaleTune { 4, 4, 80.0, { scale } };

// "Highland Laddie" as the factory BWW tune plays it, without its gracenotes;
// a bar a line.
const TunePhrase laddiePickup { { noteE, 2 } };
const TunePhrase laddieFirstPart {
    { lowA, 3 },  { noteB, 1 }, { noteC, 2 }, { lowA, 2 },  { noteE, 3 }, { lowA, 1 },  { noteC, 2 },
    { lowA, 2 },  { noteF, 3 }, { lowA, 1 },  { noteE, 2 }, { lowA, 2 },  { noteC, 3 }, { noteB, 1 },
    { noteB, 2 }, { noteE, 2 }, { lowA, 3 },  { noteB, 1 }, { noteC, 2 }, { lowA, 2 },  { noteE, 3 },
    { lowA, 1 },  { noteC, 2 }, { lowA, 2 },  { noteF, 3 }, { noteE, 1 }, { noteF, 2 }, { highA, 2 },
};
const TunePhrase laddieFirstEnding { { noteC, 1 }, { lowA, 3 }, { lowA, 2 }, { noteE, 2 } };
const TunePhrase laddieSecondEnding { { noteC, 1 }, { lowA, 3 }, { lowA, 2 }, { highG, 2 } };
const TunePhrase laddieSecondPart {
    { highA, 3 }, { highG, 1 }, { highA, 2 }, { noteE, 2 }, { noteF, 3 }, { noteE, 1 }, { noteF, 2 },
    { highA, 2 }, { noteE, 3 }, { noteC, 1 }, { lowA, 2 },  { noteC, 2 }, { noteB, 3 }, { lowA, 1 },
    { noteB, 2 }, { highG, 2 }, { highA, 3 }, { highG, 1 }, { highA, 2 }, { noteE, 2 }, { noteF, 3 },
    { noteE, 1 }, { noteF, 2 }, { highA, 2 }, { noteE, 3 }, { noteC, 1 }, { noteB, 3 }, { noteC, 1 },
};
const TunePhrase laddieThirdEnding { { lowA, 4 }, { lowA, 2 }, { highG, 2 } };
const TunePhrase laddieLastEnding { { lowA, 4 }, { lowA, 4 } };

const MidiTune marchTune { 2,
                           4,
                           90.0,
                           { laddiePickup, laddieFirstPart, laddieFirstEnding, laddieFirstPart, laddieSecondEnding,
                             laddieSecondPart, laddieThirdEnding, laddieSecondPart, laddieLastEnding } };

// A standard MIDI file of format 0: time signature and tempo, then the notes
// legato, each note-off on the next note-on's tick, as a piper plays.
void writeMidiTune (const juce::File& target, const MidiTune& tune)
{
    juce::MidiMessageSequence track;
    track.addEvent (MidiTimeSignature::metaEvent (tune.numerator, tune.denominator), 0);
    const double microsecondsPerQuarter = 60.0e6 / tune.quartersPerMinute;
    track.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::lround (microsecondsPerQuarter)), 0);

    int tick = 0;
    for (const auto& phrase : tune.phrases)
        for (const auto& note : phrase)
        {
            const int end = tick + note.sixteenths * tuneTicksPerQuarter / 4;
            track.addEvent (juce::MidiMessage::noteOn (tuneChannel, note.note, tuneVelocity), tick);
            track.addEvent (juce::MidiMessage::noteOff (tuneChannel, note.note), end);
            tick = end;
        }
    track.addEvent (juce::MidiMessage::endOfTrack(), tick);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (tuneTicksPerQuarter);
    file.addTrack (track);
    juce::MemoryOutputStream bytes;
    if (! file.writeTo (bytes, 0))
        fail ("cannot build the MIDI file " + target.getFullPathName());

    const auto folder = target.getParentDirectory().createDirectory();
    if (folder.failed())
        fail ("cannot create the folder " + target.getParentDirectory().getFullPathName() + ": "
              + folder.getErrorMessage());
    if (! target.replaceWithData (bytes.getData(), bytes.getDataSize()))
        fail ("cannot write " + target.getFullPathName());
}

} // namespace

//==============================================================================

int main (int argc, char* argv[])
{
    return kel::tools::runGenerator ("kel_factory_gen", [&] {
        auto options = kel::tools::parseFileOptions (
            argc, argv, { "--library", "--valve", "--metronome", "--scale", "--march" },
            { "--library", "--valve", "--metronome" },
            "kel_factory_gen --library <file.KML> --valve <valve.zip> --metronome <metronome.zip> "
            "[--scale <scale.mid>] [--march <march.mid>]");
        writeValve (options["--valve"]);
        writeMetronome (options["--metronome"]);
        writeLibrary (options["--library"]);
        if (options.count ("--scale") != 0)
            writeMidiTune (options["--scale"], scaleTune);
        if (options.count ("--march") != 0)
            writeMidiTune (options["--march"], marchTune);
    });
}
