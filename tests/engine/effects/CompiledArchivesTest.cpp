// The archives compiled into the program: each holds its instrument file,
// and that instrument's sample in the sound's own format.

#include "app/DirectoryManagerGroup.h"
#include "engine/InstrumentData.h"
#include "support/TestSupport.h"

#include <KelResources.h>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace
{
// One row per archive: its bytes in memory, the names to look up inside it, and the values
// expected from them. The data is only pointed to, since it is compiled into the program.
struct Archive
{
    const char* what;
    const void* data;
    int size;
    const char* instrumentFile;
    const char* instrument;
    const char* sample;
    const char* wavFile;
    double gain;
    double rate;
    int frames;
    unsigned int bits;
    bool floatingPoint;
};

// The rows differ in format on purpose of coverage: 32-bit float at 88200 Hz beside 16-bit integer
// at 44100 Hz. The metronome's 3528 frames last 0.08 seconds.
const Archive archives[] = {
    { "valve", KelResources::valve_FXL_zip, KelResources::valve_FXL_zipSize, "kel.fx", "EFFET_KEL", "plop", "valve.wav",
      5.0, 88200.0, 63151, 32, true },
    { "metronome", KelResources::metronome_FXL_zip, KelResources::metronome_FXL_zipSize, "metronome.fx", "METRONOME",
      "click", "metronome.wav", 1.0, 44100.0, 3528, 16, false },
};
} // namespace

TEST (CompiledArchives, EachHoldsItsInstrumentAndItsSample)
{
    kel::test::TempDataFolder folder;
    // Created before anything is loaded and checked after the loop, so a warning raised for either
    // archive fails the test.
    kel::test::RecordingWarningPresenter warnings;
    DirectoryManagerGroup catalogue (folder.get().getFullPathName());

    for (const auto& a : archives)
    {
        SCOPED_TRACE (a.what);
        // The entry stands for the archive as a place to read from: the instrument is parsed
        // through it here, and the raw sound file is opened through it further down.
        auto* entry = catalogue.addMemoryBlock (a.data, a.size);
        ASSERT_NE (entry, nullptr);
        EXPECT_FALSE (entry->isFolder());

        InstrumentData instrument (a.instrumentFile, entry);
        ASSERT_TRUE (instrument.wasParsed());
        EXPECT_EQ (instrument.getName(), a.instrument);
        EXPECT_EQ (instrument.getNumSamples(), 1);
        const int index = instrument.getSampleDataByName (a.sample);
        ASSERT_EQ (index, 0);

        auto* sample = instrument.getSample (index);
        EXPECT_EQ (sample->getFileName(), a.wavFile);
        // Frequency, pitch and note are the same in both archives, so they are written here
        // instead of being columns of the table.
        EXPECT_EQ (sample->getFrequency(), 400.0);
        EXPECT_EQ (sample->getPitch(), 1.0);
        EXPECT_EQ (sample->getNote(), 1);
        EXPECT_EQ (sample->getGain(), a.gain);

        // Decoded as a note takes it: the whole file, played up to two
        // frames before its end (no loop points are given).
        sample->addUser();
        EXPECT_TRUE (sample->isLoaded());
        EXPECT_EQ (sample->getFileSampleRate(), a.rate);
        // All frames must survive loading. The loop end then falls at 63149 for the valve and 3526
        // for the metronome.
        EXPECT_EQ (sample->getFramesKept(), a.frames);
        EXPECT_EQ (sample->getLoopStart(), 0);
        EXPECT_EQ (sample->getLoopEnd(), a.frames - 2);
        // The lengths alone would also fit a buffer of zeros, so the played range must contain
        // some signal.
        EXPECT_GT (sample->getAudio().getMagnitude (0, 0, a.frames - 2), 0.0f);
        // Balances addUser above. The audio is not read after this point.
        sample->removeUser();

        // The file is opened a second time without the sample class, to check the stored format
        // itself rather than what loading made of it.
        auto stream = entry->getInputStream (a.wavFile);
        ASSERT_NE (stream, nullptr);
        juce::WavAudioFormat wav;
        // The reader takes over the stream, and the true argument has it deleted even when no
        // reader can be made, so releasing it here does not leak.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->sampleRate, a.rate);
        EXPECT_EQ (reader->lengthInSamples, a.frames);
        EXPECT_EQ (reader->bitsPerSample, a.bits);
        // The bit depth cannot settle this, because 32 bits may hold integers as well as floats.
        EXPECT_EQ (reader->usesFloatingPointData, a.floatingPoint);
    }
    EXPECT_TRUE (warnings.warnings.empty());
}
