#include "BWWReader.h"

#include "PitchWheel.h"

#include "app/DataFolder.h"
#include "app/FileBytesReader.h"
#include "app/FolderScan.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "app/KelStringParameter.h"
#include "app/MessageThread.h"
#include "app/Tracer.h"
#include "app/WarningPresenter.h"
#include "app/XmlFileWriter.h"
#include "engine/KelChanterSource.h"
#include "engine/KelSource.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <tuple>

namespace
{
constexpr juce::int64 largestTuneFile = 32 * 1024 * 1024; // far above any tune
constexpr double positionStep = 0.000001;
constexpr int firstListItem = 2;
constexpr int largestTimeSignatureExponent = 6; // up to 64ths

int transpositionFrom (int value)
{
    return juce::jlimit (-BWWReader::maxTransposition, BWWReader::maxTransposition, value);
}

// The first tempo event of the file (ignoring any of 0 µs): quarter notes per
// minute; the MIDI standard's 120 when there is none.
double firstTempo (const juce::MidiFile& file)
{
    juce::MidiMessageSequence tempos;
    file.findAllTempoEvents (tempos);
    for (const auto* event : tempos)
        if (const double seconds = event->message.getTempoSecondsPerQuarterNote(); seconds > 0)
            return 60.0 / seconds;
    return 120.0;
}

constexpr int drumChannel = 10; // General MIDI's percussion, never a melody
constexpr int allButDrums = 0;

// The part of a file the chanter plays: one channel of one track.
struct MelodyChoice
{
    int track = 0;
    int channel = allButDrums;
};

// The channel of each track with the most note-ons the chanter can play (a
// format-0 file holds every part in one track), then the track with the
// most events, then the channel with the most note-ons. Without any note-on
// off the drums: the track with the most events, its drums left out.
template <typename Playable>
MelodyChoice chooseMelody (const juce::MidiFile& file, Playable&& canPlay)
{
    MelodyChoice best;
    for (int t = 1; t < file.getNumTracks(); ++t)
        if (file.getTrack (t)->getNumEvents() > file.getTrack (best.track)->getNumEvents())
            best.track = t;

    int bestPlayable = -1, bestEvents = -1, bestNoteOns = -1;
    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        const auto& track = *file.getTrack (t);
        std::array<int, 17> noteOns {}, playable {};
        for (const auto* event : track)
        {
            const auto& m = event->message;
            if (! m.isNoteOn() || m.getChannel() == drumChannel)
                continue;
            ++noteOns[(size_t) m.getChannel()];
            if (canPlay (m.getNoteNumber()))
                ++playable[(size_t) m.getChannel()];
        }

        const int events = track.getNumEvents();
        for (int channel = 1; channel <= 16; ++channel)
        {
            const auto c = (size_t) channel;
            if (noteOns[c] == 0)
                continue;
            if (std::tie (playable[c], events, noteOns[c]) > std::tie (bestPlayable, bestEvents, bestNoteOns))
            {
                best = { t, channel };
                bestPlayable = playable[c];
                bestEvents = events;
                bestNoteOns = noteOns[c];
            }
        }
    }
    return best;
}

// The track's events of that channel (or of all but the drums) and its
// channel-less ones: the meta events keep the tune's length.
juce::MidiMessageSequence melodyOf (const juce::MidiMessageSequence& track, int channel)
{
    juce::MidiMessageSequence melody;
    for (const auto* event : track)
    {
        const int c = event->message.getChannel(); // 0 for meta and system events
        if (c == 0 || (channel == allButDrums ? c != drumChannel : c == channel))
            melody.addEvent (event->message);
    }
    melody.updateMatchedPairs();
    return melody;
}

// The denominator of the first time signature whose exponent makes sense, or 0.
int firstTimeSignatureDenominator (const juce::MidiFile& file)
{
    juce::MidiMessageSequence signatures;
    file.findAllTimeSigEvents (signatures);
    for (const auto* event : signatures)
    {
        const auto& m = event->message;
        if (m.getMetaEventLength() < 2)
            continue;
        const int exponent = m.getMetaEventData()[1];
        if (exponent <= largestTimeSignatureExponent)
            return 1 << exponent;
    }
    return 0;
}
} // namespace

BWWReader::BWWReader (KelParameterManager& registry, KelSource& owner)
    : engine (owner), tuneFolder (DataFolder::get())
{
    const auto own = [&] (auto* p) { return owned.take (p); };
    tempo = own (registry.findParameterAs<KelDoubleParameter> ("PLAYER_TEMPO"));
    articulation = own (registry.findParameterAs<KelDoubleParameter> ("PLAYER_ARTICULATION"));
    detune = own (registry.findParameterAs<KelDoubleParameter> ("PLAYER_DETUNE"));
    lastFile = own (registry.findParameterAs<KelStringParameter> ("PLAYER_LAST_FILE"));
    lastFileName = own (registry.findParameterAs<KelStringParameter> ("PLAYER_LAST_FILE_NAME"));
    isPlaying = own (registry.findParameterAs<KelBoolParameter> ("PLAYER_ISPLAYING"));
    rewindSwitch = own (registry.findParameterAs<KelBoolParameter> ("PLAYER_REWIND"));
    duration = registry.findParameterAs<KelDoubleParameter> ("PLAYER_DURATION");
    durationMin = registry.findParameterAs<KelStringParameter> ("PLAYER_DURATION_MIN");
    position = own (registry.findParameterAs<KelDoubleParameter> ("PLAYER_POSITION"));
    positionSec = own (registry.findParameterAs<KelDoubleParameter> ("PLAYER_POSITION_SEC"));
    positionMin = registry.findParameterAs<KelStringParameter> ("PLAYER_POSITION_MIN");
    fileList = own (registry.findParameterAs<KelStringEnumParameter> ("PLAYER_FILE_LIST"));
    title = own (registry.findParameterAs<KelStringParameter> ("PLAYER_TITLE"));
    type = own (registry.findParameterAs<KelStringParameter> ("PLAYER_TYPE"));
    commentVersion = own (registry.findParameterAs<KelDoubleParameter> ("PLAYER_COMMENT_VERSION"));
    pitchBend = registry.findParameterAs<KelDoubleParameter> ("PITCHBEND");

    for (auto* p : std::initializer_list<KelParameter*> { articulation, detune, isPlaying, rewindSwitch, position })
        p->setEditable (false);
    lastFile->setUseless (true);
    lastFileName->setUseless (true);

    // The audio thread moves the numbers; their texts follow here.
    positionSec->addChangeListener (this);
    duration->addChangeListener (this);
}

BWWReader::~BWWReader()
{
    positionSec->removeChangeListener (this);
    duration->removeChangeListener (this);
    clearFile();
}

//==============================================================================
juce::String BWWReader::convertSecToMin (double seconds)
{
    if (! std::isfinite (seconds) || seconds < 0)
        seconds = 0;
    const auto minutes = (juce::int64) (seconds / 60.0);
    const auto wholeSeconds = (int) std::fmod (seconds, 60.0);
    const auto tenths = (int) std::fmod (seconds * 10.0, 10.0);
    return juce::String (minutes) + ":" + juce::String (wholeSeconds).paddedLeft ('0', 2) + "." + juce::String (tenths);
}

double BWWReader::beatRate() const noexcept
{
    return tempo->getValue() * (midi ? 1.0 : (double) meterFactor.load()) / 60.0;
}

// Texts are built on the message thread only; set elsewhere, a number's
// change message brings its text along later.
void BWWReader::updatePositionText()
{
    if (MessageThread::isCurrent())
        positionMin->setValue (convertSecToMin (positionSec->getValue()), false);
}

void BWWReader::updateDurationText()
{
    if (MessageThread::isCurrent())
        durationMin->setValue (convertSecToMin (duration->getValue()), false);
}

void BWWReader::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == positionSec)
        updatePositionText();
    else if (source == duration)
        updateDurationText();
}

//==============================================================================
void BWWReader::clearFile()
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::unique_ptr<Tune> old;
    {
        const juce::ScopedLock lock (engine.getEngineLock());
        old = std::move (tune);
        restart();
    }
    comments.clear();

    for (auto* p : std::initializer_list<KelParameter*> { detune, articulation, isPlaying, rewindSwitch, position })
        p->setEditable (false);
    position->setValue (0, true);
    positionSec->setValue (0, true); // a new tune starts at 0:00.0
    updatePositionText();
}

void BWWReader::loadFile (const juce::File& file)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! file.existsAsFile())
        return;

    isPlaying->setValue (false, true);
    silenceOnce = true;
    loadSucceeded = false;
    clearFile();

    lastFile->setValue (file.getFullPathName(), true);
    lastFileName->setValue (file.getFullPathName(), true);

    auto newTune = std::make_unique<Tune>();
    const bool isMidi = file.hasFileExtension ("mid");
    bool read;
    if (isMidi)
    {
        read = readMIDIFile (file, *newTune);
        if (! read)
            WarningPresenter::show ("MIDI file corrupted", file.getFullPathName());
    }
    else
    {
        read = readBWWFile (file, *newTune) && ! newTune->entries.empty();
        if (! read)
            WarningPresenter::show ("BWW file corrupted", file.getFullPathName());
    }

    if (read)
    {
        setTune (std::move (newTune));
        return;
    }

    midi = isMidi;
    setLoadedControls (false);
    commentVersion->setValue (commentVersion->getValue() + 1, true);
}

void BWWReader::setTune (std::unique_ptr<Tune> newTune)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (newTune == nullptr)
        return;

    const bool isMidi = newTune->isMidi();
    double length = 0;
    if (isMidi)
    {
        length = newTune->sequence->getEndTime() * newTune->beatsPerTick;
    }
    else
    {
        for (const auto& entry : newTune->entries)
            if (! entry.grace)
                length += entry.duration;
    }

    comments = newTune->comments;
    std::unique_ptr<Tune> old;
    {
        const juce::ScopedLock lock (engine.getEngineLock());
        old = std::move (tune);
        tune = std::move (newTune);
        midi = isMidi;
        meterFactor = isMidi ? 1.0f : tune->meterFactor;
        tuneLength = length;
        restart();
    }

    position->setValue (0, true);
    position->setRange (0, juce::jmax (length, positionStep), positionStep); // a slider needs some range
    positionSec->setValue (0, true);
    updatePositionText();
    computeDuration();

    loadSucceeded = true;
    loaded = true;
    if (isMidi)
        type->setValue ("MID", false);
    else
        rewind();

    setLoadedControls (true);
    commentVersion->setValue (commentVersion->getValue() + 1, true);
}

void BWWReader::computeDuration()
{
    const double rate = beatRate();
    duration->setValue (rate > 0 ? tuneLength / rate : 0.0, false);
    updateDurationText();
}

void BWWReader::setLoadedControls (bool succeeded)
{
    isPlaying->setEditable (succeeded);
    rewindSwitch->setEditable (succeeded);
    lastFile->setUseless (! succeeded);
    lastFileName->setUseless (! succeeded);
    detune->setEditable (succeeded);
    position->setEditable (succeeded);
    articulation->setEditable (succeeded && ! midi);
    if (succeeded)
        detune->setValue (midi ? midiTransposition : bwwTransposition, true);
}

bool BWWReader::readMIDIFile (const juce::File& file, Tune& newTune)
{
    if (file.getSize() > largestTuneFile)
        return false;

    juce::FileInputStream stream (file);
    juce::MidiFile midiFile;
    if (! stream.openedOk() || ! midiFile.readFrom (stream) || midiFile.getNumTracks() == 0)
        return false;

    const int ticksPerQuarter = (int) (juce::uint16) midiFile.getTimeFormat() & 0x7fff;
    if (ticksPerQuarter == 0)
        return false;

    double beatsPerTick = 1.0 / ticksPerQuarter;
    double bpm = firstTempo (midiFile);
    if (const int denominator = firstTimeSignatureDenominator (midiFile); denominator > 0)
    {
        beatsPerTick *= 4.0 / denominator;
        bpm *= 4.0 / denominator;
    }

    // Played as getCurrentMidiNote plays it, at the transposition of now.
    const int transposition = midiTransposition;
    const auto* chanter = engine.getChanter();
    const auto chosen = chooseMelody (midiFile, [transposition, chanter] (int number) {
        const int note = number + transposition;
        return chanter != nullptr && note >= 0 && note <= 127 && chanter->checkNoteExist (note);
    });

    newTune.sequence = std::make_unique<juce::MidiMessageSequence> (melodyOf (*midiFile.getTrack (chosen.track), chosen.channel));
    newTune.beatsPerTick = beatsPerTick;
    newTune.meterFactor = 1.0f;

    tempo->setValue (bpm, true);
    title->setValue (file.getFileNameWithoutExtension(), false);
    return true;
}

//==============================================================================
// BWW tunes

namespace
{
constexpr juce::int64 largestBWWFile = 4 * 1024 * 1024;

enum RepeatKind
{
    repeatStart = 0,
    repeatEnd = 1,
    firstEnding = 2,
    secondEnding = 3,
    endingEnd = 4,
};

enum KeyLetter { letterC, letterD, letterE, letterF, letterG, letterA, letterB };

// Header lines BWW editors write, which say nothing about the music.
const char* const headerPrefixes[] = {
    "Bagpipe", "MIDINoteMappings,", "InstrumentMappings,", "GracenoteDurations,",
    "FrequencyMappings,", "FontSizes,", "TuneFormat,",
};

struct KeyWord
{
    const char* word;
    KeyLetter letter;
    int offset;
};

const KeyWord keySignatures[] = {
    { "sharpla", letterA, 1 }, { "sharpb", letterB, 1 }, { "sharpc", letterC, 1 }, { "sharpd", letterD, 1 },
    { "sharpe", letterE, 1 }, { "sharpf", letterF, 1 }, { "sharphg", letterG, 1 }, { "sharpha", letterA, 1 },
    { "flatla", letterA, -1 }, { "flatb", letterB, -1 }, { "flatc", letterC, -1 }, { "flatd", letterD, -1 },
    { "flate", letterE, -1 }, { "flatf", letterF, -1 }, { "flathg", letterG, -1 }, { "flatha", letterA, -1 },
    { "naturallg", letterG, 0 }, { "naturalla", letterA, 0 }, { "naturalb", letterB, 0 }, { "naturalc", letterC, 0 },
    { "naturald", letterD, 0 }, { "naturale", letterE, 0 }, { "naturalf", letterF, 0 }, { "naturalhg", letterG, 0 },
    { "naturalha", letterA, 0 },
};

struct TimeSignature
{
    const char* word;
    float meterFactor;
};

const TimeSignature timeSignatures[] = {
    { "2_8", 2 }, { "3_8", 2 }, { "4_8", 2 }, { "5_8", 2 }, { "6_8", 2 }, { "7_8", 2 }, { "8_8", 2 },
    { "9_8", 2 }, { "10_8", 2 }, { "11_8", 2 }, { "12_8", 2 }, { "15_8", 2 }, { "18_8", 2 }, { "21_8", 2 },
    { "2_16", 4 }, { "3_16", 4 }, { "4_16", 4 }, { "5_16", 4 }, { "6_16", 4 }, { "7_16", 4 }, { "8_16", 4 },
    { "9_16", 4 }, { "10_16", 4 }, { "11_16", 4 }, { "12_16", 4 },
    { "2_2", 0.5f }, { "3_2", 0.5f }, { "C_", 0.5f },
    { "C", 1 },
};

// Note words by how they begin, tested in this order.
const std::pair<const char*, int> noteWords[] = {
    { "LG", 67 }, { "LA", 69 }, { "B", 71 }, { "C", 72 }, { "D", 74 }, { "E", 76 }, { "F", 77 }, { "HG", 79 }, { "HA", 81 },
    { "REST", -1 },
};

// What follows a dot's apostrophes: the note it lengthens.
const char* const dottedNotes[] = { "lg", "la", "b", "c", "d", "e", "f", "hg", "ha" };

// Second endings as editors number them beside "'2".
const char* const secondEndings[] = { "'2", "'22", "'23", "'24", "'25", "'26", "'27", "'28", "'224" };

int keyLetterOf (int note) noexcept
{
    switch (note)
    {
        case 67: case 79: return letterG;
        case 69: case 81: return letterA;
        case 71: return letterB;
        case 72: return letterC;
        case 74: return letterD;
        case 76: return letterE;
        case 77: return letterF;
        default: return -1;
    }
}

template <typename Table>
bool isOneOf (const juce::String& word, const Table& table)
{
    for (const char* candidate : table)
        if (word == candidate)
            return true;
    return false;
}

/** The positive whole number a length text begins with, or 0. */
int leadingCount (const juce::String& text)
{
    constexpr int largest = 1 << 20;
    int value = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty() && juce::CharacterFunctions::isDigit (*p); ++p)
        value = juce::jmin (largest, value * 10 + (int) (*p - '0'));
    return value;
}

/** A music line without its quoted texts (a part's name and the layout list
    after it), which are not music. */
juce::String withoutQuotedTexts (juce::String line)
{
    for (int open = line.indexOfChar ('"'); open >= 0; open = line.indexOfChar ('"'))
    {
        const int close = line.indexOfChar (open + 1, '"');
        if (close < 0)
            break;
        int end = close + 1;
        if (line.substring (end).startsWith (",("))
            if (const int bracket = line.indexOfChar (end, ')'); bracket >= 0)
                end = bracket + 1;
        line = line.substring (0, open) + " " + line.substring (end);
    }
    return line;
}
} // namespace

bool BWWReader::readBWWFile (const juce::File& file, Tune& newTune)
{
    JUCE_ASSERT_MESSAGE_THREAD
    tempo->setValue (60, true);
    graceLength = 4.0f / (float) articulation->getValue();
    isPlaying->setValue (false, true);
    newTune.meterFactor = 1.0f;
    newTune.comments.clear();
    // A file without a title line is shown by its name, not the last tune's title.
    title->setValue (file.getFileNameWithoutExtension(), false);
    type->setValue ("BWW", false);

    reading = {};
    reading.tune = &newTune;

    // Read whole: BWW editors write UTF-8 or Windows-1252, which the whole
    // file's bytes tell apart, and end lines with LF, CRLF or CR.
    juce::MemoryBlock bytes;
    if (FileBytesReader::read (file, largestBWWFile, bytes))
    {
        juce::StringArray lines;
        lines.addLines (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));
        bytes.reset();

        for (const auto& rawLine : lines)
        {
            const auto line = rawLine.trim();
            if (line.isEmpty())
                continue;

            if (line.startsWithChar ('"'))
            {
                const auto rest = line.endsWithChar ('"') ? juce::String() : line.fromLastOccurrenceOf ("\"", false, false);
                if (rest.containsChar ('&'))
                {
                    reading.keyOffsets = BWWReading::pipeScale;
                    addMesure (rest.fromFirstOccurrenceOf ("&", true, false));
                }
                else if (rest.containsChar ('!'))
                {
                    addMesure (rest.fromFirstOccurrenceOf ("!", true, false));
                }
                else
                {
                    addComment (line);
                }
            }
            else if (line.startsWith ("TuneTempo,"))
            {
                addTempo (line);
            }
            else if (std::any_of (std::begin (headerPrefixes), std::end (headerPrefixes),
                                  [&] (const char* prefix) { return line.startsWith (prefix); }))
            {
                continue;
            }
            else if (line.startsWithChar ('&'))
            {
                reading.keyOffsets = BWWReading::pipeScale;
                addMesure (line);
            }
            else if (line.startsWithChar ('!'))
            {
                addMesure (line);
            }
            else
            {
                addMesure ("! " + line);
            }
        }
    }

    const bool hasEntries = ! newTune.entries.empty();
    if (hasEntries)
        postProcessReprise();
    reading = {};
    return hasEntries;
}

void BWWReader::addComment (const juce::String& line)
{
    const auto text = line.substring (1).upToFirstOccurrenceOf ("\"", false, false);
    if (text.trim().isNotEmpty())
    {
        if (reading.titlePending)
        {
            title->setValue (text, false);
            reading.titlePending = false;
        }
        else
        {
            reading.tune->comments.add (text);
        }
    }

    if (Tracer::isListening())
    {
        Tracer::trace ("\n--Interpretation comment--\n");
        Tracer::trace (reading.tune->comments[reading.tune->comments.size() - 1] + "\n");
    }
}

void BWWReader::addTempo (const juce::String& line)
{
    tempo->setValue (line.fromFirstOccurrenceOf ("TuneTempo,", false, true).getIntValue(), false); // clamped by the parameter

    if (Tracer::isListening())
    {
        Tracer::trace ("\n--Interpretation tempo--\n");
        Tracer::trace (juce::String::formatted ("tempo %f", tempo->getValue()) + "\n");
    }
}

void BWWReader::addMesure (const juce::String& line)
{
    const auto text = withoutQuotedTexts (line.replaceCharacter ('\t', ' ')).trim();
    const bool tracing = Tracer::isListening();
    if (tracing)
    {
        Tracer::trace ("\n--Interpretation mesure--\n");
        Tracer::trace ("token: " + text + "\n");
    }

    const int firstSpace = text.indexOfChar (' ');
    if (firstSpace < 0)
        return;

    auto words = juce::StringArray::fromTokens (text.substring (firstSpace + 1), " ", "");
    words.removeEmptyStrings();

    juce::String previousWord;
    for (const auto& word : words)
    {
        if (tracing)
            Tracer::trace ("tokenWord : " + word + "\n");

        const bool taken = processArmure (word) || processTempo (word) || processNote (word)
                        || processRepriseTab (word, previousWord) || processDot (word) || processSingleGraceNote (word)
                        || processDoubleGraceNote (word) || processRegularThumbHalfDoubling (word)
                        || processGraceThumbHalfStrike (word) || processGraceThumbHalfDoubleStrike (word)
                        || processGraceThumbHalfTripleStrike (word) || processBirl (word) || processGrip (word)
                        || processPibroch (word) || processEchoNote (word);

        if (! taken && tracing)
            Tracer::trace ("unknown word : " + word + "\n");
        previousWord = word;
    }
}

bool BWWReader::processArmure (const juce::String& word)
{
    for (const auto& key : keySignatures)
        if (word == key.word)
        {
            reading.keyOffsets[(size_t) key.letter] = key.offset;
            return true;
        }
    return false;
}

bool BWWReader::processTempo (const juce::String& word)
{
    for (const auto& signature : timeSignatures)
        if (word == signature.word)
        {
            reading.tune->meterFactor = signature.meterFactor;
            return true;
        }
    return false;
}

bool BWWReader::processNote (const juce::String& word)
{
    for (const auto& [prefix, number] : noteWords)
    {
        if (! word.startsWith (prefix))
            continue;

        // Letters between the name and the "_" are beam marks.
        const auto length = word.containsChar ('_') ? word.fromFirstOccurrenceOf ("_", false, false).trim() : word;
        if (const int count = leadingCount (length); count > 0)
            addNote (number, 4.0f / (float) count, false, false);
        return true;
    }
    return false;
}

void BWWReader::markRepeat (int kind)
{
    reading.tune->repeatMarks.push_back ({ kind, (int) reading.tune->entries.size() });
}

bool BWWReader::processRepriseTab (const juce::String& word, const juce::String& previousWord)
{
    if (word == "I!''")
        markRepeat (repeatStart);
    else if (word == "''!I")
        markRepeat (repeatEnd);
    else if (word == "'1")
        markRepeat (firstEnding);
    else if (isOneOf (word, secondEndings))
        markRepeat (secondEnding);
    else if (word == "_'")
    {
        if (previousWord != "^te") // closes a tie, not an ending
            markRepeat (endingEnd);
    }
    else
        return false;
    return true;
}

bool BWWReader::processDot (const juce::String& word)
{
    auto& entries = reading.tune->entries;
    const int last = reading.lastMelody[0];
    const auto lengthen = [&] (float factor) {
        if (last >= 0)
            entries[(size_t) last].duration *= factor;
    };

    if (word.startsWith ("'intro") || word.startsWith ("'bis"))
        return true;
    if (word.startsWith ("''"))
    {
        if (isOneOf (word.substring (2), dottedNotes))
            lengthen (1.75f);
        return true;
    }
    if (word.startsWith ("'"))
    {
        // Only a note's dot: time-line words such as "'si" or "'23" are no dots.
        if (isOneOf (word.substring (1), dottedNotes))
            lengthen (1.5f);
        return true;
    }
    if (word.startsWith ("fermat"))
    {
        lengthen (1.75f);
        return true;
    }
    if (word.startsWith ("^3s"))
        return true;
    if (word.startsWith ("^3"))
    {
        if (last >= 0)
        {
            const float third = entries[(size_t) last].duration * 2.0f / 3.0f;
            for (const int index : reading.lastMelody)
                if (index >= 0)
                    entries[(size_t) index].duration = third;
        }
        return true;
    }
    return false;
}

bool BWWReader::addMovement (const BWWEmbellishments::Family& family, const juce::String& word)
{
    const auto* movement = family.find (std::string_view (word.toRawUTF8(), word.getNumBytesAsUTF8()));
    if (movement == nullptr)
        return false;

    BWWEmbellishments::forEachGraceNote (*movement, [this] (const BWWEmbellishments::GraceNote& g) {
        addNote (g.note, -g.units, true, g.beforeLast);
    });
    return true;
}

bool BWWReader::processSingleGraceNote (const juce::String& w) { return addMovement (BWWEmbellishments::singleGraceNotes, w); }
bool BWWReader::processDoubleGraceNote (const juce::String& w) { return addMovement (BWWEmbellishments::doubleGraceNotes, w); }
bool BWWReader::processRegularThumbHalfDoubling (const juce::String& w) { return addMovement (BWWEmbellishments::doublings, w); }
bool BWWReader::processGraceThumbHalfStrike (const juce::String& w) { return addMovement (BWWEmbellishments::strikes, w); }
bool BWWReader::processGraceThumbHalfDoubleStrike (const juce::String& w) { return addMovement (BWWEmbellishments::doubleStrikes, w); }
bool BWWReader::processGraceThumbHalfTripleStrike (const juce::String& w) { return addMovement (BWWEmbellishments::tripleStrikes, w); }
bool BWWReader::processBirl (const juce::String& w) { return addMovement (BWWEmbellishments::birls, w); }
bool BWWReader::processGrip (const juce::String& w) { return addMovement (BWWEmbellishments::grips, w); }
bool BWWReader::processPibroch (const juce::String& w) { return addMovement (BWWEmbellishments::pibrochMovements, w); }
bool BWWReader::processEchoNote (const juce::String& w) { return addMovement (BWWEmbellishments::echoBeats, w); }

void BWWReader::addNote (int note, float noteDuration, bool grace, bool beforeLast)
{
    if (const int letter = keyLetterOf (note); letter >= 0)
        note += reading.keyOffsets[(size_t) letter];

    auto& entries = reading.tune->entries;
    const int index = beforeLast && ! entries.empty() ? (int) entries.size() - 1 : (int) entries.size();
    reading.tune->addEntry (note, noteDuration, grace, beforeLast);

    // Keep the last melody entries pointing at them.
    auto& melody = reading.lastMelody;
    for (auto& m : melody)
        if (m >= index)
            ++m;
    if (! grace)
    {
        int slot = 0;
        while (slot < (int) melody.size() && melody[(size_t) slot] > index)
            ++slot;
        for (int i = (int) melody.size() - 1; i > slot; --i)
            melody[(size_t) i] = melody[(size_t) i - 1];
        if (slot < (int) melody.size())
            melody[(size_t) slot] = index;
    }
}

void BWWReader::postProcessReprise()
{
    // The tune is written out into a new list, in order: every change of a
    // repeat is made at or after the start of its repeated part, so the list
    // is only ever changed near its end and a long tune stays quick to read.
    auto& tuneEntries = reading.tune->entries;
    const auto& marks = reading.tune->repeatMarks;
    const auto kind = [&] (size_t j) { return marks[j].kind; };
    const auto at = [&] (size_t j) { return (long) marks[j].position; };

    std::vector<Tune::Entry> out;
    out.reserve (tuneEntries.size());
    long copied = 0; // entries of the tune already in out
    long added = 0;  // entries the repeats added so far

    const auto append = [&] (long from, long to) {
        jassert (0 <= from && from <= to && to <= (long) out.size());
        out.reserve (out.size() + (size_t) (to - from));
        for (long i = from; i < to; ++i)
            out.push_back (out[(size_t) i]);
    };
    const auto erase = [&] (long from, long count) {
        jassert (0 <= from && count >= 0 && from + count <= (long) out.size());
        out.erase (out.begin() + from, out.begin() + from + count);
    };

    for (size_t k = 1; k < marks.size(); ++k)
    {
        if (kind (k) != repeatEnd)
            continue;

        out.insert (out.end(), tuneEntries.begin() + copied, tuneEntries.begin() + at (k));
        copied = at (k);
        const long s = added;

        if (kind (k - 1) == repeatStart)
        {
            append (at (k - 1) + s, at (k) + s);
            added += at (k) - at (k - 1);
        }
        else if (k >= 3 && kind (k - 1) == endingEnd && kind (k - 2) == firstEnding && kind (k - 3) == repeatStart)
        {
            append (at (k - 3) + s, at (k - 2) + s);
            added += at (k - 2) - at (k - 3);
        }
        else if (k >= 5 && kind (k - 1) == endingEnd && kind (k - 2) == secondEnding && kind (k - 3) == endingEnd
                 && kind (k - 4) == firstEnding && kind (k - 5) == repeatStart)
        {
            append (at (k - 5) + s, at (k) + s);
            erase (at (k) + s + (at (k - 4) - at (k - 5)), at (k - 3) - at (k - 4)); // the first ending in the copy
            erase (at (k - 3) + s, at (k - 1) - at (k - 2));                        // the second in the first pass
            added += at (k) - at (k - 5) - (at (k - 3) - at (k - 4)) - (at (k - 1) - at (k - 2));
        }
    }

    out.insert (out.end(), tuneEntries.begin() + copied, tuneEntries.end());
    tuneEntries = std::move (out);
}

//==============================================================================
void BWWReader::restart() noexcept
{
    currentIndex = 0;
    eventIndex = 0;
    positionInNote = 0;
    tickPosition = 0;
    noteLength = 0;
    borrowed = 0;
    playedBeats = playedSeconds = 0;
    seekRequest = -1.0f;

    // A leading grace note lasts one unit and lends it to the melody.
    if (tune != nullptr && ! tune->isMidi() && ! tune->entries.empty())
    {
        const auto& first = tune->entries.front();
        noteLength = first.grace ? graceLength.load() : first.duration;
        borrowed = first.grace ? graceLength.load() : 0.0f;
    }
}

void BWWReader::rewind()
{
    if (! loaded)
        return;

    {
        const juce::ScopedLock lock (engine.getEngineLock());
        restart();
        isPlaying->setValue (false, true);
        silenceOnce = true;
    }
    showRewound();
}

void BWWReader::rewindInBlock() noexcept
{
    restart();
    isPlaying->setValue (false, true);
    silenceOnce = true;
    showRewound();
}

void BWWReader::showRewound()
{
    position->setValue (0, true);
    positionSec->setValue (0, true);
    updatePositionText();
}

int BWWReader::getCurrentNote (double seconds, int liveNote) noexcept
{
    if (silenceOnce.exchange (false))
        return -1;
    if (! isPlaying->getValue())
        return liveNote;
    return midi ? getCurrentMidiNote (seconds, liveNote) : getCurrentBWWNote (seconds, liveNote);
}

void BWWReader::setPitchWheel (int value) noexcept
{
    pitchBend->setValue (pitchWheelRatio (value), false);
}

int BWWReader::getCurrentMidiNote (double seconds, int liveNote) noexcept
{
    const auto* sequence = tune != nullptr ? tune->sequence.get() : nullptr;
    const int numEvents = sequence != nullptr ? sequence->getNumEvents() : 0;
    if (eventIndex >= numEvents)
    {
        rewindInBlock();
        return -1;
    }

    const double bpm = tempo->getValue();
    const float seek = seekRequest.exchange (-1.0f);
    if (seek >= 0)
    {
        eventIndex = 0;
        tickPosition = 0;
        seconds = seek * 60.0 / bpm;
        playedSeconds = 0;
    }

    const double ticksPerBeat = 1.0 / tune->beatsPerTick;
    const double step = bpm * seconds / 60.0 * ticksPerBeat;
    int answer = liveNote;
    while (eventIndex < numEvents && tickPosition + step > sequence->getEventTime (eventIndex))
    {
        const auto& m = sequence->getEventPointer (eventIndex)->message;
        if (m.isNoteOn())
        {
            const int note = m.getNoteNumber() + midiTransposition;
            answer = note >= 0 && note <= 127 ? note : -1;
        }
        else if (m.isPitchWheel())
        {
            setPitchWheel (m.getPitchWheelValue());
        }
        ++eventIndex;
    }

    tickPosition += step;
    playedSeconds += seconds;
    position->setValue (tickPosition * tune->beatsPerTick, true);
    positionSec->setValue (playedSeconds, false);
    return answer;
}

int BWWReader::getCurrentBWWNote (double seconds, int) noexcept
{
    const auto* entries = tune != nullptr ? &tune->entries : nullptr;
    const int n = entries != nullptr ? (int) entries->size() : 0;
    if (currentIndex >= n)
    {
        rewindInBlock();
        return -1;
    }

    const double rate = beatRate();
    const double factor = meterFactor;
    const double grace = graceLength;
    const float seek = seekRequest.exchange (-1.0f);
    double step;
    if (seek >= 0)
    {
        restart();
        step = seek;
        playedBeats = seek;
        playedSeconds = rate > 0 ? seek / rate : 0.0;
    }
    else
    {
        step = seconds * rate;
        playedBeats += step;
    }

    while (positionInNote + step > noteLength)
    {
        step -= noteLength - positionInNote;
        positionInNote = 0;
        if (currentIndex + 1 >= n)
        {
            currentIndex = n;
            return -1;
        }

        ++currentIndex;
        const auto& entry = (*entries)[(size_t) currentIndex];
        if (entry.grace)
        {
            noteLength = grace * factor * std::abs (entry.duration);
            borrowed += noteLength;
        }
        else
        {
            noteLength = entry.duration - borrowed;
            if (noteLength < 0)
            {
                borrowed = -noteLength;
                noteLength = 0;
            }
            else
            {
                borrowed = 0;
            }
        }
    }
    positionInNote += step;

    // A seek's position was set when it was asked for.
    if (seek < 0)
        position->setValue (playedBeats, true);
    playedSeconds += seconds;
    positionSec->setValue (playedSeconds, false);

    const int note = (*entries)[(size_t) currentIndex].note;
    if (note < 0)
        return -1;
    const int sounding = note + bwwTransposition;
    return sounding >= 0 && sounding <= 127 ? sounding : -1;
}

//==============================================================================
void BWWReader::saveConfig (juce::XmlElement* preferencesRoot) const
{
    if (preferencesRoot == nullptr)
        return;

    auto* element = preferencesRoot->createNewChildElement ("MUSICREADER");
    XmlFileWriter::setDoubleAttribute (*element, "articulation", articulation->getValue());
    element->setAttribute ("bwwTransposition", bwwTransposition.load());
    element->setAttribute ("MIDITransposition", midiTransposition.load());
    element->setAttribute ("LastFile", lastFile->getValue());
}

void BWWReader::loadConfig (const juce::XmlElement* musicReader)
{
    if (musicReader == nullptr)
        return;

    articulation->setValue (musicReader->getDoubleAttribute ("articulation", defaultArticulation), false);
    bwwTransposition = transpositionFrom (musicReader->getIntAttribute ("bwwTransposition", 1));
    midiTransposition = transpositionFrom (musicReader->getIntAttribute ("MIDITransposition", 0));
    lastFile->setValue (musicReader->getStringAttribute ("LastFile"), true);
}

//==============================================================================
void BWWReader::parameterChanged (KelParameter* p)
{
    if (p == lastFile)
    {
        engine.savePrefs();
    }
    else if (p == articulation)
    {
        graceLength = 4.0f / (float) articulation->getValue();
        engine.savePrefs();
    }
    else if (p == detune)
    {
        (midi ? midiTransposition : bwwTransposition) = transpositionFrom ((int) detune->getValue());
        engine.savePrefs();
    }
    else if (p == isPlaying)
    {
        if (! isPlaying->getValue())
            silenceOnce = true;
    }
    else if (p == rewindSwitch)
    {
        rewindSwitch->setValue (false, true);
    }
    else if (p == tempo)
    {
        computeDuration();
        engine.savePrefs();
    }
    else if (p == position)
    {
        const double value = position->getValue();
        seekRequest = (float) value;
        const double rate = beatRate();
        positionSec->setValue (rate > 0 ? value / rate : 0.0, true);
        updatePositionText();
    }
    else if (p == fileList)
    {
        const int index = fileList->getSelectedId() - firstListItem;
        if (juce::isPositiveAndBelow (index, listedFiles.size()))
            loadFile (listedFiles[index]);
    }
}

void BWWReader::forceParameterUpdate (KelParameter* p)
{
    if (p == fileList)
        updateFileList();
}

void BWWReader::updateFileList()
{
    const auto programFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    fileList->clear();
    listedFiles.clear();
    for (const auto& folder : { programFolder, tuneFolder })
        for (const auto* extension : { ".BWW", ".MID" })
            for (const auto& file : FolderScan::findFiles (folder, extension))
            {
                fileList->addItem (firstListItem + listedFiles.size(), file.getFileName());
                listedFiles.add (file);
            }

    int selected = -1;
    for (int i = 0; i < listedFiles.size(); ++i)
        if (listedFiles[i].getFullPathName() == lastFileName->getValue())
            selected = firstListItem + i;
    if (selected >= 0)
        fileList->setSelectedId (selected, true);
    else
        clearFile();
    fileList->finalizeList();
}
