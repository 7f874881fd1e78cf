#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>
#include <vector>

/** What one load of a tune builds: a BWW tune's timed notes, or a MIDI
    tune's one-track sequence. Plain data, filled by a parser and then handed
    whole to the player. */
struct Tune
{
    /** A note (or -1, a rest) lasting a number of beats; a grace note holds
        minus its grace units. */
    struct Entry
    {
        int note = -1;
        float duration = 0;
        bool grace = false;
    };

    /** A repeat mark and the number of entries before it. */
    struct RepeatMark
    {
        int kind = 0;
        int position = 0;
    };

    std::vector<Entry> entries;
    std::vector<RepeatMark> repeatMarks;

    /** How many beats one beat of the player's tempo stands for (BWW). */
    float meterFactor = 1.0f;

    /** A BWW tune's title, its first quoted text that is not blank; empty without one. */
    juce::String title;

    /** The quoted text lines of a BWW tune after its title. */
    juce::StringArray comments;

    /** The tempo the file asks for, as written (beats a minute): a BWW
        tune's last tempo line, a MIDI tune's first tempo; none when it has none. */
    std::optional<double> tempo;

    /** A MIDI tune: its track, times in ticks, and the beats a tick lasts. */
    std::unique_ptr<juce::MidiMessageSequence> sequence;
    double beatsPerTick = 0;

    bool isMidi() const noexcept { return sequence != nullptr; }

    /** Appends an entry, or puts it before the current last one. */
    void addEntry (int note, float duration, bool grace, bool beforeLast = false)
    {
        const Entry entry { note, duration, grace };
        if (beforeLast && ! entries.empty())
            entries.insert (entries.end() - 1, entry);
        else
            entries.push_back (entry);
    }
};
