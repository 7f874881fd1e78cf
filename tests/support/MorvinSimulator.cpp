/*
 * Plays a MIDI device for tests, turning state into outgoing messages and incoming bytes back into
 * state. Outgoing traffic is built by the static message functions and leaves through toProgram(),
 * which stamps it and queues it in the connected collector. Incoming traffic enters at send(),
 * which logs it, and decode() checks the framing before decodeController() or decodeTableEntry()
 * changes the state. A 14-bit value needs its two halves in succession, so the first waits in
 * pending until the second completes it. One recursive lock covers the state, because selecting a
 * sensor sends replies while its message is still being decoded.
 */
#include "MorvinSimulator.h"

#include <gtest/gtest.h>

namespace kel::test
{
namespace
{
constexpr int heartbeatController = 126;
constexpr int fingeringHoleEightClosed = 94;
constexpr int fingeringHoleEightOpen = 95;
constexpr int onHigh = 102, onLow = 103, offHigh = 104, offLow = 105;
constexpr int selectionController = 106;
constexpr int delayHigh = 107, delayLow = 108; // from the program: the glissando delay
// Controller 107 carries a delay in one direction and a level in the other, so its meaning depends
// on who sends it. The same holds for 109.
constexpr int levelHigh = 107, secondHigh = 109; // to the program: the readings
constexpr int pressureStartController = 109;
constexpr int maxThreshold = 1024;
constexpr int maxDelayMs = 1000;
constexpr int maxPitch = 2000;
constexpr int tableEntryBytes = 7;
constexpr juce::uint8 lowTableHeader = 0x5F, highTableHeader = 0x5E; // as CC 95 and CC 94
constexpr int pressureChanterBit = 0x20, pressureDronesBit = 0x40;
constexpr int programBits = 0x1F;

std::string hex (const juce::MidiMessage& m)
{
    return juce::String::toHexString (m.getRawData(), m.getRawDataSize()).toStdString();
}
} // namespace

MorvinSimulator::MorvinSimulator (int channelToUse)
    : channel (channelToUse), clock ([] { return juce::Time::getMillisecondCounterHiRes(); })
{
    jassert (channel >= 1 && channel <= 16);
}

// Each leftover error becomes a non-fatal test failure, so all of them are listed. A test that
// provokes errors on purpose must call takeErrors() first. No lock is taken here, so other threads
// must have finished with the object.
MorvinSimulator::~MorvinSimulator()
{
    for (const auto& e : errors)
        ADD_FAILURE() << "the simulated sensor chanter was sent " << e;
}

void MorvinSimulator::connectTo (juce::MidiMessageCollector* collector)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    input = collector;
}

// This clock stamps table entries and nothing else; outgoing messages keep real time. It must hold
// a callable, since an empty one would throw when the next valid table entry arrives.
void MorvinSimulator::setClock (std::function<double()> newClock)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    clock = std::move (newClock);
}

//==============================================================================
juce::MidiMessage MorvinSimulator::heartbeatMessage (int ch, int prog, bool chanter, bool drones)
{
    // The program is cut to five bits so that it cannot spill into the flags: program 127 goes out
    // as 31, and with the chanter flag as 31 + 32 = 63.
    return juce::MidiMessage::controllerEvent (ch, heartbeatController,
                                               (prog & programBits) | (chanter ? pressureChanterBit : 0)
                                                   | (drones ? pressureDronesBit : 0));
}

juce::MidiMessage MorvinSimulator::fingeringMessage (int ch, int fingering)
{
    // A data byte holds seven bits, so the eighth hole is carried by the choice of controller.
    // Fingering 0x85 becomes CC 94 with value 5, and 0x05 becomes CC 95 with value 5.
    const bool holeEight = (fingering & 0x80) != 0;
    return juce::MidiMessage::controllerEvent (ch, holeEight ? fingeringHoleEightClosed : fingeringHoleEightOpen,
                                               fingering & 0x7F);
}

juce::MidiMessage MorvinSimulator::coverageMessage (int ch, int sensor, int coverage)
{
    return juce::MidiMessage::aftertouchChange (ch, sensor, coverage);
}

std::pair<juce::MidiMessage, juce::MidiMessage> MorvinSimulator::pairMessages (int ch, int firstController, int value)
{
    // The value is split into two 7-bit halves, high first: 1000 gives 7 and 104, as 7 * 128 + 104
    // = 1000. Bits above the fourteenth are dropped.
    return { juce::MidiMessage::controllerEvent (ch, firstController, (value >> 7) & 0x7F),
             juce::MidiMessage::controllerEvent (ch, firstController + 1, value & 0x7F) };
}

juce::MidiMessage MorvinSimulator::tableEntryMessage (int fingering, int note, int pitch)
{
    // Masking keeps negative pitches within two data bytes: -100 becomes 16284, sent as 127 and
    // 28.
    const int wheel = pitch & 0x3FFF; // 14-bit two's complement
    const juce::uint8 bytes[] = { 0xF0,
                                  fingering < 128 ? lowTableHeader : highTableHeader,
                                  (juce::uint8) (fingering & 0x7F),
                                  (juce::uint8) ((note + noteReference) & 0x7F),
                                  (juce::uint8) (wheel >> 7),
                                  (juce::uint8) (wheel & 0x7F),
                                  0xF7 };
    return juce::MidiMessage (bytes, (int) sizeof (bytes));
}

//==============================================================================
void MorvinSimulator::toProgram (const juce::MidiMessage& message)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    // The collector places messages by their time stamp in seconds on JUCE's high-resolution
    // counter, so the stamp is taken here and not from the replaceable clock.
    if (input != nullptr)
        input->addMessageToQueue (
            juce::MidiMessage (message).withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
}

void MorvinSimulator::sendHeartbeat()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    toProgram (heartbeatMessage (channel, program, chanterPressure, dronePressure));
}

void MorvinSimulator::sendFingering (int fingering)
{
    toProgram (fingeringMessage (channel, fingering));
}

void MorvinSimulator::sendCoverage (int sensor, int coverage)
{
    toProgram (coverageMessage (channel, sensor, coverage));
}

void MorvinSimulator::sendPair (int firstController, int value)
{
    const auto [high, low] = pairMessages (channel, firstController, value);
    const std::lock_guard<std::recursive_mutex> guard (lock); // the halves stay together
    toProgram (high);
    toProgram (low);
}

void MorvinSimulator::sendSelection (int sensor)
{
    toProgram (juce::MidiMessage::controllerEvent (channel, selectionController, sensor));
}

void MorvinSimulator::deliver (const juce::MidiMessage& message)
{
    toProgram (message);
}

// Called from decodeController() with the lock held. The sensor goes first, so that the program
// knows whose thresholds the two pairs are. The number indexes the arrays, so it must already be
// checked as 1..10.
void MorvinSimulator::reportSelection (int sensor)
{
    sendSelection (sensor);
    sendPair (onHigh, onThresholds[(size_t) sensor]);
    sendPair (offHigh, offThresholds[(size_t) sensor]);
}

void MorvinSimulator::tick()
{
    // Held across both pairs, so that a selection arriving on another thread cannot make the level
    // and the second value come from different sensors.
    const std::lock_guard<std::recursive_mutex> guard (lock);
    if (selectedSensor == 0)
        return;
    sendPair (levelHigh, levels[(size_t) selectedSensor]);
    sendPair (secondHigh, seconds[(size_t) selectedSensor]);
}

//==============================================================================
void MorvinSimulator::fail (const juce::MidiMessage& message, const std::string& why)
{
    // Recording an error does not stop anything by itself; callers that must give up on the
    // message return right after it.
    errors.push_back (why + " (" + hex (message) + ")");
}

void MorvinSimulator::send (const juce::MidiMessage& message)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    // Taken before the message is stored, so it is the message's own position in the log. Rejected
    // messages are logged too and use up an index.
    const int index = (int) received.size();
    received.push_back (message);

    // A wrong thread is recorded but the message is still decoded, so the state follows what was
    // sent.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        fail (message, "a message off the message thread");

    decode (message, index);
}

void MorvinSimulator::decode (const juce::MidiMessage& message, int index)
{
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();

    if (size < 1)
        return fail (message, "an empty message");

    const int status = data[0];
    // Handled ahead of the data-byte check below, which would reject the closing F7. Any half
    // still waiting is dropped, so a later second half cannot join it.
    if (status == 0xF0)
    {
        if (pending.controller >= 0)
            fail (message, "a message between the halves of a pair");
        pending.controller = -1;
        if (size != tableEntryBytes)
            return fail (message, "a system-exclusive message of the wrong length");
        return decodeTableEntry (data, index);
    }

    for (int i = 1; i < size; ++i)
        if (data[i] >= 0x80)
            return fail (message, "a data byte above 127");

    if ((status & 0xF0) != 0xB0 && (status & 0xF0) != 0xC0)
        return fail (message, "a status the device does not take");
    // Channel 1 is a low nibble of 0. The channel given to the constructor applies to outgoing
    // messages and plays no part here.
    if ((status & 0x0F) != 0)
        return fail (message, "a message on a channel other than 1");

    if ((status & 0xF0) == 0xC0)
    {
        if (pending.controller >= 0)
            fail (message, "a message between the halves of a pair");
        pending.controller = -1;
        if (size != 2)
            return fail (message, "a program change of the wrong length");
        program = data[1];
        return;
    }

    if (size != 3)
        return fail (message, "a controller of the wrong length");

    const int controller = data[1], value = data[2];
    // After CC 102 just CC 103 may follow. Anything else, even a repeated 102, is reported and the
    // waiting half dropped, but the new controller is still decoded on its own merits.
    if (pending.controller >= 0 && controller != pending.controller + 1)
    {
        fail (message, "a message between the halves of a pair");
        pending.controller = -1;
    }

    if (controller < onHigh || controller > pressureStartController)
        return fail (message, "a controller the device does not take");

    // decodeController() does not see the raw message, so its errors lack the bytes. A grown list
    // shows that it added one, and the bytes are appended here.
    const auto before = errors.size();
    decodeController (controller, value);
    if (errors.size() > before)
        errors.back() += " (" + hex (message) + ")";
}

void MorvinSimulator::decodeController (int controller, int value)
{
    switch (controller)
    {
        case onHigh:
        case offHigh:
        case delayHigh: pending = { controller, value }; return;

        case onLow:
        case offLow:
        case delayLow:
        {
            // With nothing waiting, pending.controller is -1 and matches no second half.
            if (pending.controller != controller - 1)
                return errors.push_back ("a second half without its first");
            // For example, halves 8 and 0 make 1024, the highest threshold accepted; 8 and 1 make
            // 1025 and are refused.
            const int whole = pending.value * 128 + value;
            // Cleared before the range checks, so a refused value leaves no half behind.
            pending.controller = -1;

            if (controller == delayLow)
            {
                if (whole > maxDelayMs)
                    return errors.push_back ("a glissando delay above " + std::to_string (maxDelayMs) + " ms");
                glissandoDelay = whole;
                return;
            }
            // Checked before the selection, so an excessive threshold is an error even when no
            // sensor is selected.
            if (whole > maxThreshold)
                return errors.push_back ("a threshold above " + std::to_string (maxThreshold));
            if (selectedSensor == 0)
                return; // no sensor is meant
            (controller == onLow ? onThresholds : offThresholds)[(size_t) selectedSensor] = whole;
            return;
        }

        case selectionController:
            // Zero is accepted and means no sensor. A refused number leaves the earlier selection
            // in place.
            if (value != 0 && ! validSensor (value))
                return errors.push_back ("a sensor number outside 0..10");
            selectedSensor = value;
            if (value != 0)
                reportSelection (value);
            return;

        case pressureStartController:
            // Here the flags sit in bits 0 and 1, unlike the heartbeat's: 1 is the chanter, 2 the
            // drones and 3 both.
            if (value > 3)
                return errors.push_back ("pressure-start flags beyond bits 0 and 1");
            chanterPressure = (value & 1) != 0;
            dronePressure = (value & 2) != 0;
            return;

        default:
            jassertfalse; // decode() lets only these through
            return;
    }
}

// Relies on decode() having checked that there are exactly seven bytes. Nothing is stored until
// all checks have passed, so a refused entry leaves the table as it was.
void MorvinSimulator::decodeTableEntry (const juce::uint8* data, int index)
{
    // Rebuilt from the bytes so that fail() can print them.
    const juce::MidiMessage message (data, tableEntryBytes);
    if (data[tableEntryBytes - 1] != 0xF7)
        return fail (message, "a system-exclusive message without its end");
    for (int i = 1; i < tableEntryBytes - 1; ++i)
        if (data[i] >= 0x80)
            return fail (message, "a data byte above 127");
    if (data[1] != lowTableHeader && data[1] != highTableHeader)
        return fail (message, "a system-exclusive message the device does not take");

    // Undoes the 14-bit two's complement: 127 and 28 give 16284, which is at least 8192, so 16384
    // is subtracted to leave -100.
    const int wheel = data[4] * 128 + data[5];
    const int pitch = wheel >= 8192 ? wheel - 16384 : wheel;
    if (pitch < -maxPitch || pitch > maxPitch)
        return fail (message, "a table entry's pitch outside -2000..2000");

    // The header supplies bit 7 and the data byte the rest, so the result is 0..255 and fits the
    // table. A repeated fingering overwrites its entry, arrival time and index included.
    const int fingering = (data[1] == highTableHeader ? 128 : 0) + data[2];
    auto& entry = table[(size_t) fingering];
    entry.received = true;
    entry.note = data[3] - noteReference;
    entry.pitch = pitch;
    entry.arrivalMs = clock();
    entry.arrivalIndex = index;
}

//==============================================================================
void MorvinSimulator::setProgram (int newProgram)
{
    // Changes the state without telling the program, which sees it with the next sendHeartbeat().
    const std::lock_guard<std::recursive_mutex> guard (lock);
    program = newProgram;
}

int MorvinSimulator::getProgram() const
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return program;
}

void MorvinSimulator::setPressureStart (bool chanter, bool drones)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    chanterPressure = chanter;
    dronePressure = drones;
}

bool MorvinSimulator::chanterStartsWithPressure() const
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return chanterPressure;
}

bool MorvinSimulator::dronesStartWithPressure() const
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return dronePressure;
}

int MorvinSimulator::getSelectedSensor() const
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return selectedSensor;
}

// Sends nothing; the values go out when the program next selects this sensor. Slot 0 of the arrays
// is unused, so sensor numbers index them directly.
void MorvinSimulator::setThresholds (int sensor, int on, int off)
{
    jassert (validSensor (sensor));
    const std::lock_guard<std::recursive_mutex> guard (lock);
    onThresholds[(size_t) sensor] = on;
    offThresholds[(size_t) sensor] = off;
}

int MorvinSimulator::getOnThreshold (int sensor) const
{
    jassert (validSensor (sensor));
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return onThresholds[(size_t) sensor];
}

int MorvinSimulator::getOffThreshold (int sensor) const
{
    jassert (validSensor (sensor));
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return offThresholds[(size_t) sensor];
}

int MorvinSimulator::getGlissandoDelay() const
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return glissandoDelay;
}

// Readings stay until replaced, and each tick() repeats them while this sensor is selected.
void MorvinSimulator::setReadings (int sensor, int level, int second)
{
    jassert (validSensor (sensor));
    const std::lock_guard<std::recursive_mutex> guard (lock);
    levels[(size_t) sensor] = level;
    seconds[(size_t) sensor] = second;
}

// Returns a copy, which later messages do not change. Check its received flag first, as an entry
// never sent holds plain defaults.
MorvinSimulator::TableEntry MorvinSimulator::getTableEntry (int fingering) const
{
    jassert (fingering >= 0 && fingering < tableSize);
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return table[(size_t) fingering];
}

std::vector<juce::MidiMessage> MorvinSimulator::getReceived() const
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return received;
}

std::vector<std::string> MorvinSimulator::takeErrors()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    // Hands over the list and leaves an empty one in a single step under the lock, so no error is
    // lost or reported twice.
    return std::exchange (errors, {});
}
} // namespace kel::test
