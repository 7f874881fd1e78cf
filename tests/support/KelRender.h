#pragma once

#include "app/DirectoryManagerGroup.h"
#include "engine/InstrumentData.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <utility>
#include <vector>

namespace kel::test
{
/** What a run of kel_render left: its exit code (-1 when it did not finish)
    and its standard output and error together. */
struct RenderRun
{
    int exitCode = -1;
    juce::String output;
};

/** Runs kel_render with these arguments, as a user runs it. For kel_tests,
    which know its path. */
inline RenderRun runKelRender (const juce::StringArray& arguments)
{
    juce::StringArray command { KEL_RENDER_PATH };
    command.addArray (arguments);

    juce::ChildProcess process;
    RenderRun run;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        ADD_FAILURE() << "cannot start " << KEL_RENDER_PATH;
        return run;
    }
    run.output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (60000))
    {
        process.kill();
        ADD_FAILURE() << "kel_render did not finish";
        return run;
    }
    run.exitCode = (int) process.getExitCode();
    return run;
}

/** Writes one sorted track as a MIDI file. */
inline juce::File writeMidiTrack (const juce::File& target, juce::MidiMessageSequence track, int ticksPerQuarter)
{
    track.sort();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (track);

    target.deleteFile(); // an output stream would append
    juce::FileOutputStream out (target);
    EXPECT_TRUE (out.openedOk() && file.writeTo (out));
    return target;
}

/** The audio of a WAV file kel_render wrote; empty, with a failure, when it cannot be read. */
inline juce::AudioBuffer<float> readRenderedWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> audio;
    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return audio;
    }
    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&audio, 0, audio.getNumSamples(), 0, true, true))
        ADD_FAILURE() << "cannot read the samples of " << file.getFullPathName();
    return audio;
}

/** Writes a MIDI file of the notes played legato, as a piper plays: each
    note-off shares its tick with the next note-on. Each note lasts a quarter. */
inline juce::File writeLegatoMidi (const juce::File& target, const std::vector<int>& notes, int channel,
                                   double firstNoteSeconds, double noteSeconds)
{
    static constexpr int ticksPerQuarter = 960;

    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::lround (noteSeconds * 1.0e6)), 0);
    const auto tickOf = [&] (double seconds) { return seconds / noteSeconds * ticksPerQuarter; };
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const double start = firstNoteSeconds + (double) i * noteSeconds;
        track.addEvent (juce::MidiMessage::noteOn (channel, notes[i], (juce::uint8) 100), tickOf (start));
        track.addEvent (juce::MidiMessage::noteOff (channel, notes[i]), tickOf (start + noteSeconds));
    }
    return writeMidiTrack (target, track, ticksPerQuarter);
}

/** Writes a MIDI file of these events at these times in seconds, whatever
    their kind (120 beats a minute, no tempo event). */
inline juce::File writeMidiEvents (const juce::File& target,
                                   const std::vector<std::pair<double, juce::MidiMessage>>& events)
{
    static constexpr int ticksPerQuarter = 960;
    static constexpr double quarterSeconds = 0.5;

    juce::MidiMessageSequence track;
    for (const auto& [seconds, message] : events)
        track.addEvent (message, seconds / quarterSeconds * ticksPerQuarter);
    return writeMidiTrack (target, track, ticksPerQuarter);
}

/** What answer (sample) gives for the library's first chanter sample of a
    MIDI note; a default value when no chanter has one. */
template <typename Answer>
auto ofChanterSample (const juce::File& dataFolder, int midiNote, Answer&& answer)
    -> decltype (answer (std::declval<const SampleData&>()))
{
    DirectoryManagerGroup catalogue (dataFolder.getFullPathName());
    for (auto* entry : catalogue)
    {
        for (const auto& file : entry->chanterFiles)
        {
            InstrumentData chanter (file, entry);
            for (int i = 0; i < chanter.getNumSamples(); ++i)
                if (auto* sample = chanter.getSample (i); sample->getNote() == midiNote)
                    return answer (*sample);
        }
    }
    return {};
}

/** The frequency of the library's chanter sample for a MIDI note, as the
    engine plays it at a global pitch of 1; 0 when no chanter has one. */
inline double chanterSampleFrequency (const juce::File& dataFolder, int midiNote)
{
    return ofChanterSample (dataFolder, midiNote, [] (const SampleData& s) { return s.getFrequency() * s.getPitch(); });
}
} // namespace kel::test
