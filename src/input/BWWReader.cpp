/*
 * Turns a loaded BWW or MIDI tune into one note answer per audio call. A load runs from loadFile
 * through the reader for the file's format to setTune, which swaps the tune in, resets the cursor
 * and refreshes the parameters. While playing, getCurrentNote hands the elapsed seconds to one of
 * two schedulers; these advance the cursor through the tune and report the position back through
 * parameters. Requests reach them through the atomics silenceOnce and seekRequest, which are taken
 * with an exchange so that one request is served at most once. The end of a tune is acted on by
 * the call after the one that reached it, which rewinds and stops play.
 */
#include "BWWReader.h"

#include "BWWTuneParser.h"
#include "MidiTuneParser.h"
#include "PitchWheel.h"
#include "TuneParseTrace.h"

#include "app/DataFolder.h"
#include "app/FileBytesReader.h"
#include "app/FolderScan.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "app/KelStringParameter.h"
#include "app/MessageThread.h"
#include "app/WarningPresenter.h"
#include "app/XmlFileWriter.h"
#include "engine/KelChanterSource.h"
#include "engine/KelSource.h"

#include <cmath>

namespace
{
// Serves both as the step of the position parameter and as its smallest range, so a tune of length
// 0 still gets a range above zero.
constexpr double positionStep = 0.000001;
// Item ids in the file list start here: id 2 is listedFiles[0], id 3 is listedFiles[1].
constexpr int firstListItem = 2;

// Clamps what the preferences or the detune control give: with a limit of 36, a value of 50
// becomes 36 and -40 becomes -36.
int transpositionFrom (int value)
{
    return juce::jlimit (-BWWReader::maxTransposition, BWWReader::maxTransposition, value);
}
} // namespace

// The parameters are used below without a null check, so they must be registered before the player
// is built.
BWWReader::BWWReader (KelParameterManager& registry, KelSource& owner) : engine (owner), tuneFolder (DataFolder::get())
{
    // Looks a parameter up and also records it in owned. The derived outputs duration, durationMin
    // and positionMin, and pitchBend, are fetched without this step.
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

    // There is nothing to play yet; setLoadedControls unlocks these after a successful load.
    for (auto* p : std::initializer_list<KelParameter*> { articulation, detune, isPlaying, rewindSwitch, position })
        p->setEditable (false);
    lastFile->setUseless (true);
    lastFileName->setUseless (true);

    // The audio thread moves the numbers; their texts follow here.
    positionSec->addChangeListener (this);
    // Both registrations are undone in the destructor, so that neither parameter keeps a pointer
    // to a dead listener.
    duration->addChangeListener (this);
}

BWWReader::~BWWReader()
{
    // Stop listening before clearFile, which writes positionSec again while the object is going
    // away.
    positionSec->removeChangeListener (this);
    duration->removeChangeListener (this);
    clearFile();
}

//==============================================================================
juce::String BWWReader::convertSecToMin (double seconds)
{
    // NaN, infinity and negative times count as 0, which keeps the integer casts below well
    // defined.
    if (! std::isfinite (seconds) || seconds < 0)
        seconds = 0;
    const auto minutes = (juce::int64) (seconds / 60.0);
    // 605.27 seconds gives 10 minutes, 5 whole seconds padded to 05, and 6052.7 mod 10 = 2 tenths:
    // 10:05.2.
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
    // JUCE delivers change messages on the message thread, so the texts can be built here even
    // when the audio thread changed the number.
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
        // old is declared outside this scope, so the tune is destroyed after the lock is released
        // and the audio thread never waits for the freeing. The move leaves tune null, and restart
        // then sets an empty cursor.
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

    // Play stops and one silence is requested before the old tune goes, so its last note does not
    // hang on during the read.
    isPlaying->setValue (false, true);
    silenceOnce = true;
    loadSucceeded = false;
    clearFile();

    // The path is recorded before the read, so it names the chosen file even when that file turns
    // out unreadable.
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
        // A BWW file that parses but yields no entry counts as a failed load too.
        read = readBWWFile (file, *newTune) && ! newTune->entries.empty();
        if (! read)
            WarningPresenter::show ("BWW file corrupted", file.getFullPathName());
    }

    if (read)
    {
        setTune (std::move (newTune));
        return;
    }

    // After a failed load the player holds no tune, since clearFile has run. The format is still
    // noted, the controls stay locked, and the comment counter goes up because the comments were
    // emptied.
    midi = isMidi;
    setLoadedControls (false);
    commentVersion->setValue (commentVersion->getValue() + 1, true);
}

// Everything that can be worked out from the new tune is worked out before the lock is taken, so
// the audio thread is held up just for the swap and the cursor reset.
void BWWReader::setTune (std::unique_ptr<Tune> newTune)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (newTune == nullptr)
        return;

    const bool isMidi = newTune->isMidi();
    double length = 0;
    if (isMidi)
    {
        // Ticks to beats: an end at tick 1920 with 1/480 beat per tick is 4 beats.
        length = newTune->sequence->getEndTime() * newTune->beatsPerTick;
    }
    else
    {
        // Grace notes add nothing to the length, because the scheduler takes their time out of the
        // melody notes that follow.
        for (const auto& entry : newTune->entries)
            if (! entry.grace)
                length += entry.duration;
    }

    // Copied while newTune still owns the tune; after the move below it is null.
    comments = newTune->comments;
    std::unique_ptr<Tune> old;
    {
        const juce::ScopedLock lock (engine.getEngineLock());
        old = std::move (tune);
        tune = std::move (newTune);
        midi = isMidi;
        // Read through tune, as newTune has been moved from by now.
        meterFactor = isMidi ? 1.0f : tune->meterFactor;
        tuneLength = length;
        restart();
    }

    position->setValue (0, true);
    position->setRange (0, juce::jmax (length, positionStep), positionStep); // a slider needs some range
    positionSec->setValue (0, true);
    updatePositionText();
    // Needs midi, meterFactor and tuneLength as set above, since beatRate depends on the first
    // two.
    computeDuration();

    loadSucceeded = true;
    // Must be set before the rewind below, which returns at once while loaded is false. It is not
    // cleared again when a later load fails.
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
    // A tune of 96 beats at 1.5 beats per second lasts 64 seconds; a rate of 0 shows 0 rather than
    // dividing by it.
    const double rate = beatRate();
    duration->setValue (rate > 0 ? tuneLength / rate : 0.0, false);
    updateDurationText();
}

// Reads midi, so callers set that flag first.
void BWWReader::setLoadedControls (bool succeeded)
{
    isPlaying->setEditable (succeeded);
    rewindSwitch->setEditable (succeeded);
    lastFile->setUseless (! succeeded);
    lastFileName->setUseless (! succeeded);
    detune->setEditable (succeeded);
    position->setEditable (succeeded);
    // Articulation sets the grace length, which the MIDI scheduler does not use.
    articulation->setEditable (succeeded && ! midi);
    // One detune control serves both formats, so after a load it has to show the transposition
    // kept for the format just loaded.
    if (succeeded)
        detune->setValue (midi ? midiTransposition : bwwTransposition, true);
}

bool BWWReader::readMIDIFile (const juce::File& file, Tune& newTune)
{
    juce::MemoryBlock bytes;
    if (! FileBytesReader::read (file, MidiTuneParser::largestFile, bytes))
        return false;

    // Played as getCurrentMidiNote plays it, at the transposition of now.
    const int transposition = midiTransposition;
    // Without a chanter canPlay rejects every note. The range test comes before checkNoteExist, so
    // that call sees just 0 to 127.
    const auto* chanter = engine.getChanter();
    const auto canPlay = [transposition, chanter] (int number) {
        const int note = number + transposition;
        return chanter != nullptr && note >= 0 && note <= 127 && chanter->checkNoteExist (note);
    };

    TuneParseTrace trace (*tempo);
    if (! MidiTuneParser::parse (bytes, canPlay, newTune, trace))
        return false;

    // The optional is read without a test: a successful MIDI parse has to have set a tempo.
    tempo->setValue (*newTune.tempo, true);
    title->setValue (file.getFileNameWithoutExtension(), false);
    return true;
}

// The tempo, title and type are given defaults before the read, so a file without a tempo line
// plays at 60 instead of at the previous tune's tempo.
bool BWWReader::readBWWFile (const juce::File& file, Tune& newTune)
{
    JUCE_ASSERT_MESSAGE_THREAD
    tempo->setValue (60, true);
    // Articulation 64 makes a grace unit 4 / 64 = 0.0625 beat.
    graceLength = 4.0f / (float) articulation->getValue();
    isPlaying->setValue (false, true);
    // A file without a title line is shown by its name, not the last tune's title.
    title->setValue (file.getFileNameWithoutExtension(), false);
    type->setValue ("BWW", false);

    juce::MemoryBlock bytes;
    TuneParseTrace trace (*tempo);
    // The parser runs only if the bytes could be read. The title and tempo below are applied
    // whatever the result, so a file with headers but no notes still shows its title.
    const bool parsed =
        FileBytesReader::read (file, BWWTuneParser::largestFile, bytes) && BWWTuneParser::parse (bytes, newTune, trace);

    if (newTune.title.isNotEmpty())
        title->setValue (newTune.title, false);
    if (newTune.tempo.has_value())
        tempo->setValue (*newTune.tempo, false); // clamped by the parameter
    return parsed;
}

//==============================================================================
void BWWReader::restart() noexcept
{
    // Puts both schedulers' cursors at the start. The caller holds the engine lock, because the
    // audio thread moves these plain fields.
    currentIndex = 0;
    eventIndex = 0;
    positionInNote = 0;
    tickPosition = 0;
    noteLength = 0;
    borrowed = 0;
    playedBeats = playedSeconds = 0;
    // Drops a seek not yet served. A scheduler that restarts because of a seek must therefore take
    // the request out first.
    seekRequest = -1.0f;

    // A leading grace note lasts one unit and lends it to the melody.
    if (tune != nullptr && ! tune->isMidi() && ! tune->entries.empty())
    {
        const auto& first = tune->entries.front();
        // The schedulers set a length when they step onto an entry, and the first entry is never
        // stepped onto, so its length is set here. A leading grace of 0.0625 beat shortens a
        // following melody note of 1 beat to 0.9375.
        noteLength = first.grace ? graceLength.load() : first.duration;
        borrowed = first.grace ? graceLength.load() : 0.0f;
    }
}

void BWWReader::rewind()
{
    if (! loaded)
        return;

    {
        // The cursor, the play switch and the silence request change together under the lock, so
        // no block plays on from the start with the switch still on.
        const juce::ScopedLock lock (engine.getEngineLock());
        restart();
        isPlaying->setValue (false, true);
        silenceOnce = true;
    }
    showRewound();
}

void BWWReader::rewindInBlock() noexcept
{
    // Same steps as rewind, but without taking the lock, which the calling block already holds.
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
    // The silence wins over both the tune and the live note, and the tune does not advance during
    // that call.
    if (silenceOnce.exchange (false))
        return -1;
    // While paused, the live note passes through untouched.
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
    // The previous call used up the last event, or there is no sequence: go back to the start,
    // stop, and fall silent.
    if (eventIndex >= numEvents)
    {
        rewindInBlock();
        return -1;
    }

    const double bpm = tempo->getValue();
    // A negative value means no seek is waiting.
    const float seek = seekRequest.exchange (-1.0f);
    if (seek >= 0)
    {
        // A seek replays the tune from tick 0 in one long step, so the last note and the last
        // pitch wheel value before the target take effect. Seeking to beat 8 at 120 beats per
        // minute makes seconds 4.
        eventIndex = 0;
        tickPosition = 0;
        seconds = seek * 60.0 / bpm;
        playedSeconds = 0;
    }

    const double ticksPerBeat = 1.0 / tune->beatsPerTick;
    // At 120 beats per minute and 480 ticks per beat, 0.01 second is 0.02 beat or 9.6 ticks.
    const double step = bpm * seconds / 60.0 * ticksPerBeat;
    int answer = liveNote;
    // Handles the events that fall before the end of this step; one exactly at the end waits for
    // the next call. If none sets a note, liveNote is returned as it came.
    while (eventIndex < numEvents && tickPosition + step > sequence->getEventTime (eventIndex))
    {
        const auto& m = sequence->getEventPointer (eventIndex)->message;
        // Note-offs are passed over, so a note sounds until the next note-on. Of several in one
        // step the last wins, and a note transposed out of 0 to 127 becomes silence.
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
    // Reached one call after the last entry ended, or at once when there is no tune.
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
        // Goes back to the first entry and lets the loop below walk the whole distance, so the
        // grace borrowing comes out as if the tune had been played up to there.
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

    // Steps over every entry this time slice finishes, including melody notes whose length has
    // shrunk to 0.
    while (positionInNote + step > noteLength)
    {
        // Uses up the rest of the entry: 0.9 beat into a 1-beat note, a step of 0.25 leaves 0.15
        // for the next one.
        step -= noteLength - positionInNote;
        positionInNote = 0;
        if (currentIndex + 1 >= n)
        {
            // Marks the end for the next call, which rewinds.
            currentIndex = n;
            return -1;
        }

        ++currentIndex;
        const auto& entry = (*entries)[(size_t) currentIndex];
        if (entry.grace)
        {
            // Grace entries store their units as negative numbers, hence the abs. The meter factor
            // cancels the one in beatRate, so graces last equally long in any meter: at tempo 60 a
            // unit of 0.0625 lasts 0.0625 second, whether the factor is 1 or 2.
            noteLength = grace * factor * std::abs (entry.duration);
            borrowed += noteLength;
        }
        else
        {
            // The melody note pays for the graces before it: two graces of 0.0625 leave 0.875 of a
            // 1-beat note.
            noteLength = entry.duration - borrowed;
            if (noteLength < 0)
            {
                // The note is too short to pay in full. With 0.125 borrowed, a note of 0.1 gets
                // length 0 and the remaining 0.025 is taken from the next melody note.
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

    // A rest is tested before transposing, because -1 + 1 would give 0, a valid note number.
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

    // Attributes missing from the element fall back to the defaults given here.
    articulation->setValue (musicReader->getDoubleAttribute ("articulation", defaultArticulation), false);
    bwwTransposition = transpositionFrom (musicReader->getIntAttribute ("bwwTransposition", 1));
    midiTransposition = transpositionFrom (musicReader->getIntAttribute ("MIDITransposition", 0));
    // Restores just the path; the tune itself is not loaded here.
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
        // Articulation 32 gives 0.125 beat per grace unit, twice the length at 64. The audio
        // thread reads the new value on its next call.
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
        // Pausing asks for one silent answer, which ends the tune's sounding note before live
        // notes pass through again.
        if (! isPlaying->getValue())
            silenceOnce = true;
    }
    else if (p == rewindSwitch)
    {
        rewindSwitch->setValue (false, true);
    }
    else if (p == tempo)
    {
        // The tune's length in beats stays the same, but its length in seconds depends on the
        // tempo.
        computeDuration();
        engine.savePrefs();
    }
    else if (p == position)
    {
        const double value = position->getValue();
        // The cursor belongs to the audio thread, so the target is only posted here. A playing
        // tune picks it up on its next call; otherwise it waits, and a restart drops it.
        seekRequest = (float) value;
        const double rate = beatRate();
        // The time is shown at once, even while paused: beat 12 at 1.5 beats per second is 8
        // seconds.
        positionSec->setValue (rate > 0 ? value / rate : 0.0, true);
        updatePositionText();
    }
    else if (p == fileList)
    {
        // Ids below firstListItem give a negative index, which the range test below rejects.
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
    // The list and listedFiles are emptied and filled in step, because an item's id is its place
    // in listedFiles plus firstListItem.
    fileList->clear();
    listedFiles.clear();
    for (const auto& folder : { programFolder, tuneFolder })
        for (const auto* extension : { ".BWW", ".MID" })
            for (const auto& file : FolderScan::findFiles (folder, extension))
            {
                // The id is taken from the size before the file is added, so it matches the index
                // the file is about to get.
                fileList->addItem (firstListItem + listedFiles.size(), file.getFileName());
                listedFiles.add (file);
            }

    int selected = -1;
    // If the same path is listed twice, the later one is selected.
    for (int i = 0; i < listedFiles.size(); ++i)
        if (listedFiles[i].getFullPathName() == lastFileName->getValue())
            selected = firstListItem + i;
    // When the last file is not among those found, the tune is cleared along with the selection.
    if (selected >= 0)
        fileList->setSelectedId (selected, true);
    else
        clearFile();
    fileList->finalizeList();
}
