/*
 * Decodes the sensor chanter's controllers into notes, pitch bends and glissando controllers on
 * the audio thread, and runs the fingering editor on the message thread. processMIDIMessage takes
 * the live input or, in an empty block, queued previews and recorded events, and routes each
 * message to the fingering, coverage, heartbeat or calibration handling. The decoder looks
 * fingerings up in the published mappings and passes a match back through mappingToShow, which
 * poll picks up. Edits arrive in parameterChanged, which alters the mapping, rebuilds and
 * publishes the list, then queues a preview under injectionLock.
 */
#include "MorvinControl.h"

#include "EngineMapper.h"
#include "MIDIControler.h"
#include "MidiMessageCheck.h"
#include "MorvinCalibration.h"
#include "MorvinMapping.h"

#include "app/DataFolder.h"
#include "app/DiagnosticLog.h"
#include "app/FolderScan.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "app/MessageThreadPoller.h"
#include "app/SafeXmlReader.h"
#include "app/XmlFileWriter.h"

#include <cmath>

namespace
{
// The value of either controller holds holes 1 to 7, and the controller's number tells the state
// of the eighth. handleFingering thus receives 0 to 127 for number 95 and 128 to 255 for number
// 94.
constexpr int fingeringClosedEight = 94, fingeringOpenEight = 95;
constexpr int heartbeat = 126;
// These numbers have this meaning only towards the device. Coming from it, 107 to 109 are taken by
// MorvinCalibration as halves of the level and the second value.
constexpr int glissandoDelayHigh = 107, glissandoDelayLow = 108, pressureStart = 109;
constexpr int rawProgram = 127;
constexpr int centredWheel = 8192;
constexpr int defaultGlissandoNote = 96, defaultGlissando = 97;
constexpr double defaultGlissandoThreshold = 150.0;
// File items in the mapping list are numbered from here: mappingFiles[0] is item 2, and an item's
// id minus 2 is its index.
constexpr int firstFileItem = 2;
constexpr int outputBytes = 2048;

MorvinSender::Output* testOutput = nullptr;

juce::MidiMessage controller (int number, int value)
{
    return juce::MidiMessage::controllerEvent (1, number, juce::jlimit (0, 127, value));
}

// The environment variable that names the developers' export file; unset, nothing is written.
const char* const exportVariable = "KELMARA_FINGERING_EXPORT";
} // namespace

void MorvinControl::setTestOutput (MorvinSender::Output* o)
{
    // Read only by the constructor, so it takes effect for controls made afterwards; null brings
    // back deviceOutput.
    testOutput = o;
}

static_assert (MorvinControl::numSensors == MorvinCalibration::numSensors
                   && MorvinControl::historySize == MorvinCalibration::historySize,
               "the calibration keeps the same sensors and history");

MorvinControl::MorvinControl (KelParameterManager& r, EngineMapper& m)
    : midiMapper (m), mappings (std::make_unique<MorvinMappingList>())
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto own = [&] (auto* p) { return owned.take (p); };
    for (int i = 0; i < 9; ++i)
    {
        const auto n = juce::String (i + 1);
        sensorHoles[(size_t) i] = own (r.findParameterAs<KelBoolParameter> ("SENSOR_" + n));
        fingeringHoles[(size_t) i] = own (r.findParameterAs<KelBoolParameter> ("FINGERING_" + n));
        ignoreHoles[(size_t) i] = own (r.findParameterAs<KelBoolParameter> ("SENSOR_IGNORE_" + n));
        sensorPitches[(size_t) i] = own (r.findParameterAs<KelDoubleParameter> ("SENSOR_PITCH_" + n));
    }
    note = own (r.findParameterAs<KelNoteParameter> ("SENSOR_NOTE"));
    pitch = own (r.findParameterAs<KelDoubleParameter> ("SENSOR_PITCH"));
    mapping = own (r.findParameterAs<KelStringEnumParameter> ("SENSOR_MAPPING"));
    mappingList = own (r.findParameterAs<KelStringEnumParameter> ("SENSOR_MAPPING_LIST"));
    follow = own (r.findParameterAs<KelBoolParameter> ("SENSOR_FOLLOW"));
    rawMode = own (r.findParameterAs<KelBoolParameter> ("SENSOR_RAW_MODE"));
    mvmMode = own (r.findParameterAs<KelBoolParameter> ("SENSOR_MVM_MODE"));
    play = own (r.findParameterAs<KelBoolParameter> ("SENSOR_PLAY"));
    playSpeed = own (r.findParameterAs<KelDoubleParameter> ("SENSOR_PLAY_SPEED"));
    glissandoThreshold = own (r.findParameterAs<KelDoubleParameter> ("SENSOR_GLISSANDO_THRESHOLD"));
    startChanterPressure = own (r.findParameterAs<KelBoolParameter> ("SENSOR_START_CHT_PRESSURE"));
    startDronePressure = own (r.findParameterAs<KelBoolParameter> ("SENSOR_START_DRO_PRESSURE"));

    // These are not taken into owned. The three whose changes matter here get a change listener
    // instead, which the destructor has to remove.
    isMorvin = r.findParameterAs<KelBoolParameter> ("SENSOR_IS_MORVIN");
    presetModified = r.findParameterAs<KelBoolParameter> ("PRESET_MODIFIED");
    glissandoRate = r.findParameterAs<KelDoubleParameter> ("GLISSANDO_RATE");
    fundamental = r.findParameterAs<KelNoteParameter> ("FONDAMENTAL");
    chanterType = r.findParameter ("MIDI_CHANTER_TYPE_CURRENT");

    for (auto* p : std::initializer_list<KelParameter*> { fundamental, glissandoRate, chanterType })
        if (p != nullptr)
            p->addChangeListener (this);

    sender =
        std::make_unique<MorvinSender> (testOutput != nullptr ? *testOutput : (MorvinSender::Output&) deviceOutput);
    // The calibration is handed a reference to the sender, so the sender has to exist first.
    calibration = std::make_unique<MorvinCalibration> (r, *sender);
    clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    // The full capacity is reserved here because record appends on the audio thread; as it stops
    // at maxRecordedEvents, the vector does not have to grow there. Clearing it for a new
    // recording keeps the capacity.
    recorded.reserve ((size_t) maxRecordedEvents);
    work.ensureSize (outputBytes);
    out.ensureSize (outputBytes);

    updateMappingList();
    // Added last, since poll uses the calibration, the mappings and the parameters set up above.
    pollerTask = MessageThreadPoller::addTask ([this] { poll(); });
}

MorvinControl::~MorvinControl()
{
    // The poll task goes before anything else is torn down, as its lambda holds this object's
    // pointer.
    JUCE_ASSERT_MESSAGE_THREAD
    MessageThreadPoller::removeTask (pollerTask);
    for (auto* p : std::initializer_list<KelParameter*> { fundamental, glissandoRate, chanterType })
        if (p != nullptr)
            p->removeChangeListener (this);
}

int MorvinControl::getOnThreshold (int sensor) const noexcept
{
    return calibration->getOnThreshold (sensor);
}

int MorvinControl::getOffThreshold (int sensor) const noexcept
{
    return calibration->getOffThreshold (sensor);
}

const std::vector<int>& MorvinControl::getLevelHistory() const noexcept
{
    return calibration->getLevelHistory();
}

const std::vector<int>& MorvinControl::getSecondHistory() const noexcept
{
    return calibration->getSecondHistory();
}

//==============================================================================
// Decoder

const juce::MidiBuffer& MorvinControl::processMIDIMessage (const juce::MidiBuffer& in, float seconds) noexcept
{
    // The returned buffer is this member, so its contents last only until the next call.
    out.clear();
    // The play speed scales both clocks, but only during playback; a recording runs in real time.
    const double speed = play->getValue() ? playSpeed->getValue() : 1.0;
    // parameterChanged only raises this flag; the clock and the index are reset here, on the
    // thread that advances them. An index of -1 stands before the first recorded event.
    if (restartPlay.exchange (false))
    {
        clockSeconds = 0;
        playIndex = -1;
    }

    const juce::MidiBuffer* source = &in;
    bool generated = false;
    // Previews and playback get their turn only in a block without live input. While input keeps
    // coming the clock still advances, so recorded events that fell due go out together in the
    // next empty block.
    if (in.isEmpty())
    {
        work.clear();
        if (injectionPending)
        {
            // The audio thread only tries the lock. If the message thread holds it,
            // injectionPending stays set and a later empty block takes the preview.
            const juce::SpinLock::ScopedTryLockType lock (injectionLock);
            if (lock.isLocked())
            {
                for (int i = 0; i < injectionCount; ++i)
                    work.addEvent (injection[(size_t) i], 0);
                injectionCount = 0;
                injectionPending = false;
                generated = true;
            }
        }

        if (play->getValue())
        {
            const int last = (int) recorded.size() - 1;
            // Everything due before the end of this block is played at its start. At speed 2, a
            // block of 0.01 s covers 0.02 s of the recording.
            while (playIndex < last && recorded[(size_t) playIndex + 1].time <= clockSeconds + speed * seconds)
            {
                ++playIndex;
                work.addEvent (recorded[(size_t) playIndex].message, 0);
                generated = true;
            }
            // At the end, a made-up fingering of 0 lets handleFingering release the sounding note,
            // as a recording holds no fingering 0 of its own. An empty recording has last at -1
            // and stops at once.
            if (playIndex >= last)
            {
                play->setValue (false, true);
                work.addEvent (juce::MidiMessage::controllerEvent (1, fingeringOpenEight, 0), 0);
                generated = true;
            }
        }
        source = &work;
    }

    for (const auto metadata : *source)
    {
        // A fingering controller is replaced by what it decodes to, and calibration controllers
        // are used up. Coverage, heartbeats and other well-formed messages still reach the output.
        const auto message = metadata.getMessage();
        const int position = metadata.samplePosition;
        if (! MidiMessageCheck::isWellFormed (message))
            continue;
        if (message.isAftertouch())
        {
            handleCoverage (message, position, generated);
            continue;
        }
        if (! message.isController())
        {
            out.addEvent (message, position);
            continue;
        }

        const int number = message.getControllerNumber(), value = message.getControllerValue();
        switch (number)
        {
            // Adding 128 sets bit 7 for the closed eighth hole: a value of 5 becomes fingering
            // 133.
            case fingeringClosedEight: handleFingering (value + 128, message, position, generated); break;
            case fingeringOpenEight: handleFingering (value, message, position, generated); break;
            case heartbeat:
                handleHeartbeat (value);
                out.addEvent (message, position);
                break;
            default:
                if (! calibration->takeController (number, value))
                    out.addEvent (message, position);
                break;
        }
    }

    // The clocks move on after the messages are handled, so during the loop they stand at the
    // block's start; record adds the position within the block itself.
    clockSeconds += speed * seconds;
    glissandoClock += speed * seconds;
    return out;
}

void MorvinControl::record (const juce::MidiMessage& message, int position) noexcept
{
    // A full recording drops further events rather than growing. Otherwise playIndex follows the
    // newest event, and playback returns to the start through restartPlay.
    if ((int) recorded.size() >= maxRecordedEvents)
        return;
    recorded.push_back ({ clockSeconds + (rate > 0 ? position / rate : 0.0), message });
    playIndex = (int) recorded.size() - 1;
}

int MorvinControl::glissandoController (bool target) const noexcept
{
    const auto* definition = midiMapper.getCurrentControler();
    const int number =
        definition == nullptr ? -1 : (target ? definition->getGlissandoNote() : definition->getGlissando());
    // Without a definition, or with a number outside 0 to 127 in it, the defaults 96 for the
    // target note and 97 for the amount are used.
    return juce::isPositiveAndBelow (number, 128) ? number : (target ? defaultGlissandoNote : defaultGlissando);
}

void MorvinControl::handleFingering (int fingering, const juce::MidiMessage& message, int position,
                                     bool generated) noexcept
{
    // No sensor has the index -1, so all nine pitches are cleared. The resets of nextNote and
    // glissandoSource make the next coverage message announce its target and start its glissando
    // afresh.
    clearAllPitchs (-1);
    nextNote = -1000;
    glissandoSource = -1;
    lastFingering = fingering;
    const auto best = mappings->lookup (fingering);
    const int channel = message.getChannel();

    // Only live fingerings steer the recording; previews and playback would otherwise record
    // themselves again.
    if (! generated)
    {
        if (fingering != 0)
        {
            // The first closed hole starts a new recording: the old one is dropped, the clock
            // restarts at 0 and the editor's fields are locked. Later fingerings are appended
            // while follow stays on.
            if (! follow->getValue())
            {
                recorded.clear();
                playIndex = -1;
                follow->setValue (true, true);
                for (auto* p : std::initializer_list<KelParameter*> { note, pitch, mapping, playSpeed })
                    p->setEditable (false);
                clockSeconds = 0;
            }
            record (message, position);
        }
        else
        {
            // All holes open ends the recording and unlocks the fields; this fingering itself is
            // not recorded.
            follow->setValue (false, true);
            for (auto* p : std::initializer_list<KelParameter*> { note, pitch, mapping, playSpeed })
                p->setEditable (true);
            for (int i = 0; i < 7; ++i)
                sensorHoles[(size_t) i]->setValue (false, true);
        }
    }

    const bool showing = follow->getValue() || generated;
    if (showing && ! editGuard)
    {
        // Bits 0 to 6 of the value are holes 1 to 7, so a value of 5 shows holes 1 and 3 closed.
        // The eighth comes from the controller number.
        sensorHoles[7]->setValue (message.getControllerNumber() == fingeringClosedEight, true);
        for (int i = 0; i < 7; ++i)
            sensorHoles[(size_t) i]->setValue (((message.getControllerValue() >> i) & 1) != 0, true);
    }

    if (best.exists() && best.note != currentNote)
    {
        // A currentNote of -1000 means that nothing sounds. Moving between closed fingerings sends
        // a note-on without a note-off for the note before; with all holes open, a sounding note
        // is ended instead of another being started.
        if (fingering != 0 || currentNote == -1000)
        {
            currentNote = best.note;
            out.addEvent (juce::MidiMessage::noteOn (channel, juce::jlimit (0, 127, currentNote + referenceNote),
                                                     (juce::uint8) 127),
                          position);
            out.addEvent (juce::MidiMessage::controllerEvent (channel, glissandoController (true), 0),
                          position); // no target
        }
        else
        {
            out.addEvent (juce::MidiMessage::noteOff (channel, juce::jlimit (0, 127, currentNote + referenceNote),
                                                      (juce::uint8) 127),
                          position);
            currentNote = -1000;
        }
    }

    if (best.exists())
    {
        // The wheel is sent only when the bend changes, and is centred on 8192: a mapping pitch of
        // -200 gives 7992.
        if (best.pitch != lastPitch)
        {
            lastPitch = best.pitch;
            out.addEvent (juce::MidiMessage::pitchWheel (channel, juce::jlimit (0, 16383, centredWheel + lastPitch)),
                          position);
        }
        if (showing)
        {
            // Item ids are positions plus 1, the numbering rebuildList gives them. The editor's
            // fields are not loaded here; the id is left for poll to do that on the message
            // thread.
            mapping->setSelectedId (best.position + 1, true);
            if (! editGuard)
                mappingToShow = best.id;
        }
        // The guard covers a single matched fingering: it keeps the holes and fields being edited
        // from being overwritten once, then the display follows again.
        editGuard = false;
    }
    else if (currentNote != -1000)
    {
        // A fingering without a mapping is silent, so whatever sounded has to be ended here.
        out.addEvent (
            juce::MidiMessage::noteOff (channel, juce::jlimit (0, 127, currentNote + referenceNote), (juce::uint8) 127),
            position);
        currentNote = -1000;
    }
}

void MorvinControl::handleCoverage (const juce::MidiMessage& message, int position, bool generated) noexcept
{
    // For these messages the note number is the sensor's index from 0, and the pressure is how far
    // its hole is covered.
    const int sensor = message.getNoteNumber(), coverage = message.getAfterTouchValue();
    if (! juce::isPositiveAndBelow (sensor, 9))
    {
        out.addEvent (message, position); // outside the holes: on unchanged
        return;
    }

    sensorPitches[(size_t) sensor]->setValue (coverage, true);
    if (! generated)
        record (message, position);

    const int channel = message.getChannel();
    const int fingering = lastFingering;
    if (mappings->publishedCount() > 0)
    {
        // The target is the fingering with this one hole changed, found by flipping its bit:
        // fingering 5 and sensor 1 give 5 ^ 2 = 7. An open hole thus aims at its closed state and
        // a closed one at its open state.
        const auto target = mappings->lookup (fingering ^ (1 << sensor));
        const auto here = mappings->lookup (fingering);
        if (target.exists())
        {
            if (target.note != currentNote)
            {
                // The target note is announced once, when it changes. Setting glissandoSource to
                // -1 then makes the branch below start the amount at 0 and restart the clock.
                if (target.note != nextNote)
                {
                    nextNote = target.note;
                    DiagnosticLog::printf ("send next Note %d : \n", fundamental->getValue() + nextNote);
                    out.addEvent (juce::MidiMessage::controllerEvent (channel, glissandoController (true),
                                                                      juce::jlimit (0, 127, nextNote + referenceNote)),
                                  position);
                    glissandoSource = -1;
                }
                if (glissandoSource == -1)
                {
                    out.addEvent (juce::MidiMessage::controllerEvent (channel, glissandoController (false), 0),
                                  position);
                    glissandoClock = 0;
                }
                else
                {
                    // The threshold is in milliseconds and the clock in seconds. A threshold of 0
                    // skips the easing, since the clock is then not below 2 * t and the factor is
                    // 1.
                    const double t = glissandoThreshold->getValue() * 0.001, r = t > 0 ? glissandoClock / t : 2.0;
                    // The factor eases the glissando in over twice the threshold. With 150 ms and
                    // 0.0375 s passed, r is 0.25, the exponential is 1 and the factor 0.25 / 1.25
                    // = 0.2; a coverage of 100 then sends about 20.
                    const double factor = glissandoClock < 2 * t ? r / (std::exp (2.0 - 8.0 * r) + r) : 1.0;
                    out.addEvent (
                        juce::MidiMessage::controllerEvent (channel, glissandoController (false),
                                                            juce::jlimit (0, 127, (int) (glissandoSource * factor))),
                        position);
                }
                // Kept for the next message, which sends this coverage scaled by its own factor;
                // the amount sent is therefore one message behind.
                glissandoSource = coverage;
            }

            // Without a mapping for the fingering itself there is no pitch to move from.
            if (here.exists())
            {
                // Blends the two pitches by coverage: 0 gives the present fingering's pitch and
                // 127 the target's. From 0 to 100 at coverage 64 the bend is 6400 / 127 = 50. This
                // also runs when both fingerings share a note.
                const int bent = (target.pitch * coverage + (127 - coverage) * here.pitch) / 127;
                if (bent != lastPitch)
                {
                    lastPitch = bent;
                    out.addEvent (juce::MidiMessage::pitchWheel (channel, juce::jlimit (0, 16383, centredWheel + bent)),
                                  position);
                }
            }
        }
    }

    // Only the sensor that moved last keeps its pitch shown. Its message goes out after the
    // glissando and the bend derived from it.
    clearAllPitchs (sensor);
    out.addEvent (message, position);
}

void MorvinControl::handleHeartbeat (int value) noexcept
{
    lastHeartbeat = clock();
    isMorvin->setValue (true, true);

    // The wanted program follows the definition in force, also one that
    // became the default under a preset following it.
    if (const int wanted = midiMapper.getFingeringPC(); wanted >= 0)
        wantedProgram = wanted;

    // Raw mode repeats its program at each heartbeat. Otherwise the low five bits report the
    // device's program, and the wanted one is sent only when they differ.
    if (rawMode->getValue())
        sendProgram (rawProgram);
    else if ((value & 0x1f) != wantedProgram)
        sendProgram (wantedProgram);

    // The two bits above the program carry the pressure switches: 0x25 means program 5 with the
    // chanter's switch on and the drones' off.
    startChanterPressure->setValue ((value & 0x20) != 0, true);
    startDronePressure->setValue ((value & 0x40) != 0, true);
}

void MorvinControl::sendProgram (int program) noexcept
{
    sender->post (juce::MidiMessage::programChange (1, juce::jlimit (0, 127, program)));
}

void MorvinControl::clearAllPitchs (int sensor)
{
    for (int i = 0; i < 9; ++i)
        if (i != sensor)
            sensorPitches[(size_t) i]->setValue (0, true);
}

//==============================================================================
// Message thread

void MorvinControl::poll()
{
    checkWatchdog();

    calibration->drainHistory();

    // The exchange takes each request once. The id is compared with the selected mapping because
    // the list may have been rebuilt or another item chosen since the decoder stored it; a stale
    // request is dropped.
    if (const int id = mappingToShow.exchange (0); id > 0)
        if (const auto* shown = mappings->getMapping (mapping->getSelectedId() - 1);
            shown != nullptr && shown->id == id)
            loadCurrentMapping (true);
}

void MorvinControl::checkWatchdog()
{
    // A negative time counts as no heartbeat yet, so the watchdog stays quiet until the first one.
    // After that, a silence longer than watchdogMs turns the device flag off.
    const double last = lastHeartbeat;
    if (last >= 0 && clock() - last > watchdogMs && isMorvin->getValue())
        isMorvin->setValue (false, true);
}

void MorvinControl::sendOnThreshold (int sensor)
{
    calibration->sendOnThreshold (sensor);
}

void MorvinControl::sendOffThreshold (int sensor)
{
    calibration->sendOffThreshold (sensor);
}

void MorvinControl::sendGlissandoDelay()
{
    // Split into seven-bit halves like the thresholds: 150 ms goes out as 1 and 22.
    const int d = (int) glissandoThreshold->getValue();
    sender->post (controller (glissandoDelayHigh, d / 128), controller (glissandoDelayLow, d & 0x7f));
}

void MorvinControl::dumpAllThreshold()
{
    calibration->dumpAllThreshold();
}

void MorvinControl::sendCurrentFingeringToChanter()
{
    const auto messages = mappings->buildUploadMessages();
    sender->upload (std::vector<juce::MidiMessage> (messages.begin(), messages.end()));
}

//==============================================================================
// Mapping editor

int MorvinControl::addMapping (const juce::String& text, int noteValue, int pitchValue)
{
    return mappings->add (text, noteValue, pitchValue);
}

void MorvinControl::addEmptyFingering()
{
    const int id = addMapping ("OOOOOOOO", 0, 0);
    rebuildList (false);
    // rebuildList sorts, so the new mapping's position is looked up by its id only afterwards;
    // item ids are that position plus 1.
    mapping->setSelectedId (mappings->indexOfId (id) + 1, false);
}

void MorvinControl::duplicateCurrentFingering()
{
    const auto* current = mappings->getMapping (mapping->getSelectedId() - 1);
    if (current == nullptr)
        return;
    const int id = mappings->duplicate (current->id);
    rebuildList (false);
    mapping->setSelectedId (mappings->indexOfId (id) + 1, false);
}

void MorvinControl::createFingeringFromChanter()
{
    // Starts from the last fingering decoded, whether it came live, from a preview or from
    // playback.
    const int id = addMapping (Mapping::getFingeringAsString (lastFingering, 255, false), 0, 0);
    rebuildList (false);
    mapping->setSelectedId (mappings->indexOfId (id) + 1, false);
}

void MorvinControl::deleteCurrentFingering()
{
    if (const auto* current = mappings->getMapping (mapping->getSelectedId() - 1))
        mappings->remove (current->id);
    rebuildList (false);
    mapping->setSelectedId (1, false);
}

void MorvinControl::swapFingering()
{
    // loadCurrentMapping keeps the id it loaded before in previousId. If that mapping has been
    // deleted, the index is negative and the selection stays.
    if (const int index = mappings->indexOfId (previousId); index >= 0)
        mapping->setSelectedId (index + 1, false);
}

void MorvinControl::rebuildList (bool keepSelection)
{
    // The id is noted before the list is cleared and sorted, because the selection is a position
    // and may mean another mapping afterwards.
    const auto* selected = mappings->getMapping (mapping->getSelectedId() - 1);
    const int keptId = selected != nullptr ? selected->id : -1;

    mapping->clear();
    // Names are made for the present fundamental before the sort and before the items take them
    // over.
    mappings->rebuildNames (fundamental->getValue());
    mappings->sort();
    for (int i = 0; i < mappings->size(); ++i)
        mapping->addItem (i + 1, mappings->getMapping (i)->name);
    if (keepSelection && keptId >= 0)
        mapping->setSelectedId (mappings->indexOfId (keptId) + 1, true);
    mapping->finalizeList();
    // Published after sorting, since the decoder uses a match's position plus 1 as the item id and
    // both orders have to agree.
    mappings->publish();
}

void MorvinControl::loadCurrentMapping (bool withHoles)
{
    const auto* current = mappings->getMapping (mapping->getSelectedId() - 1);
    if (current == nullptr)
        return;

    previousId = currentId;
    currentId = current->id;
    // Mappings store notes relative to the fundamental: with a fundamental of 60, a stored 2 is
    // shown as 62. parameterChanged subtracts it again.
    note->setValue (fundamental->getValue() + current->note, true);
    pitch->setValue (current->pitch, true);
    for (int i = 0; i < 8; ++i)
    {
        if (withHoles)
            fingeringHoles[(size_t) i]->setValue (((current->closedMask >> i) & 1) != 0, true);
        // The box shows the opposite of the mask: a cleared care bit means that the hole is
        // ignored.
        ignoreHoles[(size_t) i]->setValue (((current->careMask >> i) & 1) == 0, true);
    }
}

void MorvinControl::updateMappingList()
{
    // The shown name is read before the list is cleared, so that the same file can be selected
    // again under its new id. If it has gone, nothing is selected here.
    const auto shown = mappingList->getValueAsString();
    mappingList->clear();
    mappingFiles.clear();

    int selected = -1;
    for (const auto& file : FolderScan::findFiles (DataFolder::get(), ".MVM"))
    {
        const int id = firstFileItem + mappingFiles.size();
        mappingList->addItem (id, file.getFileName());
        mappingFiles.add (file);
        // Of several files with the same name, the first found is selected, as in findMappingFile.
        if (selected < 0 && file.getFileName() == shown)
            selected = id;
    }
    if (selected >= 0)
        mappingList->setSelectedId (selected, true);
    mappingList->finalizeList();
}

void MorvinControl::loadFingering (const juce::String& fileName)
{
    if (const auto file = findMappingFile (fileName); file != juce::File())
        loadFingeringFile (file);
}

juce::File MorvinControl::findMappingFile (const juce::String& fileName) const
{
    for (const auto& f : mappingFiles)
        if (f.getFileName() == fileName)
            return f;
    return {};
}

void MorvinControl::loadFingeringFile (const juce::File& file)
{
    // A file that does not load leaves the selection and the remembered ids as they were.
    if (! mappings->load (file))
        return;

    // The remembered ids belong to the replaced mappings and must not lead swapFingering to one of
    // the new ones.
    currentId = previousId = -1;
    rebuildList (false);
    mapping->setSelectedId (1, false);
}

void MorvinControl::saveFingering (const juce::File& file)
{
    if (! mappings->save (file))
        return;
    // Under the name already shown, the list needs no change. Otherwise the folder is scanned
    // again first, so that a new file has an item to select.
    if (file.getFileName() != mappingList->getValueAsString())
    {
        updateMappingList();
        for (int i = 0; i < mappingFiles.size(); ++i)
            if (mappingFiles[i] == file)
                mappingList->setSelectedId (firstFileItem + i, false);
    }
}

void MorvinControl::checkFingering()
{
    const auto path = juce::SystemStats::getEnvironmentVariable (exportVariable, {});
    if (! juce::File::isAbsolutePath (path))
        return;

    const int f0 = fundamental->getValue();
    // Written as UTF-8 without a byte order mark and with plain line feeds, replacing what the
    // file held.
    juce::File (path).replaceWithText (mappings->getFirmwareTables (f0), false, false, "\n");
    for (const auto& line : juce::StringArray::fromLines (mappings->getFingeringAnalysis (f0)))
        DiagnosticLog::printf ("%s\n", line.toRawUTF8());
}

//==============================================================================
// Calibration and the preset

void MorvinControl::saveConfiguration (const juce::File& file)
{
    calibration->saveConfiguration (file);
}

void MorvinControl::loadConfiguration (const juce::File& file)
{
    calibration->loadConfiguration (file);
}

void MorvinControl::saveConfig (juce::XmlElement* preset) const
{
    if (preset == nullptr)
        return;
    // The preset keeps only the mapping file's name, not its fingerings; loadConfig finds the file
    // again by that name among the scanned ones.
    auto* element = preset->createNewChildElement ("MORVIN");
    element->setAttribute ("fingering", mappingList->getValueAsString());
    XmlFileWriter::setDoubleAttribute (*element, "glissando_threshold", glissandoThreshold->getValue());
    XmlFileWriter::setDoubleAttribute (*element, "glissando_rate",
                                       glissandoRate != nullptr ? glissandoRate->getValue() : 0.0);
}

void MorvinControl::loadConfig (const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    // The device hears the delay even when the preset keeps the value.
    const double before = glissandoThreshold->getValue();
    glissandoThreshold->setValue (element->getDoubleAttribute ("glissando_threshold", defaultGlissandoThreshold),
                                  false);
    // A changed value reaches the device through parameterChanged, so the delay is posted directly
    // only when nothing changed.
    if (glissandoThreshold->getValue() == before)
        sendGlissandoDelay();
    if (glissandoRate != nullptr)
        glissandoRate->setValue (element->getDoubleAttribute ("glissando_rate", 0.0), false);

    const auto name = element->getStringAttribute ("fingering");
    if (name.isEmpty())
        return;
    // A name with no matching file leaves the present mappings in place.
    for (int i = 0; i < mappingFiles.size(); ++i)
        if (mappingFiles[i].getFileName() == name)
        {
            mappingList->setSelectedId (firstFileItem + i, true);
            loadFingeringFile (mappingFiles[i]);
            return;
        }
}

//==============================================================================
// Reactions

void MorvinControl::forceParameterUpdate (KelParameter* p)
{
    if (p == mappingList)
        updateMappingList();
}

void MorvinControl::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == chanterType)
    {
        // A negative program means that the definition asks for none: the device is then sent the
        // raw program or the last wanted one again.
        const int program = midiMapper.getFingeringPC();
        if (program >= 0)
        {
            wantedProgram = program;
            sendProgram (program);
        }
        else
        {
            sendProgram (rawMode->getValue() ? rawProgram : wantedProgram.load());
        }
    }
    else if (source == fundamental || source == glissandoRate)
    {
        // Stored notes are relative, so a new fundamental changes the names and the shown note but
        // not the fingering; the hole boxes are therefore left alone.
        rebuildList (true);
        loadCurrentMapping (false);
    }
}

void MorvinControl::parameterChanged (KelParameter* p)
{
    const auto queuePreview = [this] (bool keep, int noteValue, bool withNote) {
        // The message thread may wait for the lock, while the audio thread only tries it.
        const juce::SpinLock::ScopedLockType lock (injectionLock);
        // An edit replaces a preview still waiting, so only the latest value is heard; a selection
        // adds to it.
        if (! keep)
            injectionCount = 0;
        const auto* current = mappings->getMapping (mapping->getSelectedId() - 1);
        // Up to two messages are added, so room for both is checked first; without it the preview
        // is dropped.
        if (current == nullptr || injectionCount + 2 > (int) injection.size())
            return;
        if (withNote)
            injection[(size_t) injectionCount++] = juce::MidiMessage::noteOn (1, noteValue, (juce::uint8) 127);
        injection[(size_t) injectionCount++] =
            juce::MidiMessage::pitchWheel (1, juce::jlimit (0, 16383, centredWheel + current->pitch));
        injectionPending = true;
        // Tells the decoder to leave the edited holes and fields alone at its next matched
        // fingering.
        editGuard = true;
    };
    // Null when nothing is selected. It is not used after rebuildList, which sorts the mappings;
    // the preview looks the selected one up again.
    auto* edited = mappings->getMapping (mapping->getSelectedId() - 1);

    // Bit 0 is the chanter and bit 1 the drones: 1 for the chanter alone, 3 for both.
    if (p == startChanterPressure || p == startDronePressure)
        sender->post (controller (pressureStart, (startChanterPressure->getValue() ? 1 : 0)
                                                     | (startDronePressure->getValue() ? 2 : 0)));
    else if (p == play)
    {
        if (play->getValue())
            restartPlay = true;
    }
    else if (p == mvmMode)
        rawMode->setEditable (! mvmMode->getValue());
    else if (p == follow)
    {
        for (auto* q : std::initializer_list<KelParameter*> { note, pitch, mapping, playSpeed })
            q->setEditable (! follow->getValue());
    }
    else if (p == rawMode)
        sendProgram (rawMode->getValue() ? rawProgram : wantedProgram.load());
    else if (p == glissandoThreshold)
        sendGlissandoDelay();
    else if (p == mappingList)
    {
        if (const int index = mappingList->getSelectedId() - firstFileItem;
            juce::isPositiveAndBelow (index, mappingFiles.size()))
            loadFingeringFile (mappingFiles[index]);
        if (mvmMode->getValue())
            presetModified->setValue (true, false);
    }
    else if (p == mapping)
    {
        // A selection without a mapping goes back to the previous one, if that still exists.
        if (edited == nullptr)
        {
            if (const int index = mappings->indexOfId (previousId); index >= 0)
                mapping->setSelectedId (index + 1, false);
            return;
        }
        loadCurrentMapping (true);
        queuePreview (true, edited->note + referenceNote, true);
    }
    else if (p == pitch && edited != nullptr)
    {
        edited->pitch = juce::jlimit (-2000, 2000, (int) pitch->getValue());
        rebuildList (true);
        // Only the bend is queued, so a sounding note is retuned without being struck again.
        queuePreview (false, 0, false);
    }
    else if (p == note && edited != nullptr)
    {
        // A note outside what the chanter definitions can take changes nothing.
        const int relative = note->getValue() - fundamental->getValue();
        if (relative + referenceNote < 0 || relative + referenceNote > 127)
            return;
        edited->note = relative;
        rebuildList (true);
        queuePreview (false, relative + referenceNote, true);
    }
    else if (edited != nullptr)
    {
        for (int i = 0; i < 9; ++i)
        {
            if (p == fingeringHoles[(size_t) i])
            {
                const int bit = 1 << i;
                // Closing a hole sets its bit and opening clears it: hole 3 is bit 4, which turns
                // a mask of 3 into 7.
                edited->closedMask =
                    fingeringHoles[(size_t) i]->getValue() ? (edited->closedMask | bit) : (edited->closedMask & ~bit);
                rebuildList (true);
                return;
            }
            if (p == ignoreHoles[(size_t) i])
            {
                const int bit = 1 << i;
                const bool ignore = ignoreHoles[(size_t) i]->getValue();
                edited->careMask = ignore ? (edited->careMask & ~bit) : (edited->careMask | bit);
                // The count follows the cleared care bits one step at a time, so it stays right
                // only if each call stands for a real change of the box.
                edited->dontCareCount += ignore ? 1 : -1;
                rebuildList (true);
                return;
            }
        }
    }
}
