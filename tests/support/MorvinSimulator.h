#pragma once

#include "input/MorvinSender.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kel::test
{
/** A simulated sensor chanter, speaking the device's bytes both ways.

    To the program it sends heartbeats, fingerings, sensor coverage, the
    14-bit reports and its sensor selection, on a channel of the test's
    choosing, into a MIDI collector as an input port does (the engine is
    one). From the program it is the sender's output: it decodes every
    message byte by byte into a device's state and records an error for any
    channel, status, length or data byte the device does not take, or a
    message sent off the message thread. Errors left untaken when it is
    deleted fail the test.

    How it behaves beyond the bytes is its own: when the program selects a
    sensor it reports that sensor and its thresholds, and tick() streams the
    sensor's level and second value until the program selects 0. Thresholds
    sent while no sensor is selected are ignored, as no sensor is meant. It
    starts on program 1 with no sensor selected, every threshold, reading and
    the glissando delay at 0, and the pressure-start flags off.

    The device-to-program calls may come from any thread (a test streaming
    on the audio thread); send() comes from the message thread.
*/
class MorvinSimulator : public MorvinSender::Output
{
public:
    static constexpr int sensors = 10;
    static constexpr int tableSize = 256;
    static constexpr int rawProgram = 127;
    static constexpr int noteReference = 70; // the table's notes are sent as note + 70

    /** One fingering-table entry as the device holds it. */
    struct TableEntry
    {
        bool received = false;
        int note = 0; // relative to the reference
        int pitch = 0; // pitch-wheel offset, -8192..8191
        double arrivalMs = 0; // by the simulator's clock
        int arrivalIndex = -1; // which message of the program's it was, from 0
    };

    /** channel: 1..16, the channel of everything sent to the program. */
    explicit MorvinSimulator (int channel = 1);
    ~MorvinSimulator() override;

    /** Where messages to the program go (nullptr: nowhere). */
    void connectTo (juce::MidiMessageCollector* input);

    /** The clock of the table entries' arrival times, in milliseconds. */
    void setClock (std::function<double()> clock);

    //==============================================================================
    // The device's messages, built for any channel (a test's MIDI file too).
    static juce::MidiMessage heartbeatMessage (int channel, int program, bool chanterPressure, bool dronePressure);
    static juce::MidiMessage fingeringMessage (int channel, int fingering);
    static juce::MidiMessage coverageMessage (int channel, int sensor, int coverage);
    static std::pair<juce::MidiMessage, juce::MidiMessage> pairMessages (int channel, int firstController, int value);

    /** The program's fingering-table entry for a fingering: F0 a b c d e F7. */
    static juce::MidiMessage tableEntryMessage (int fingering, int note, int pitch);

    //==============================================================================
    // To the program.
    /** CC 126: the device's program in bits 0..4, its pressure-start flags in bits 5 and 6. */
    void sendHeartbeat();
    /** CC 94 (hole 8 closed) or CC 95 with the other seven holes. */
    void sendFingering (int fingering);
    /** Polyphonic aftertouch: sensor as note number, coverage 0..127 as pressure. */
    void sendCoverage (int sensor, int coverage);
    /** A 14-bit report: CC firstController with the high part, then firstController + 1. */
    void sendPair (int firstController, int value);
    /** CC 106 with a sensor number. */
    void sendSelection (int sensor);
    /** Any message, as it is (a lone second half, a sensor out of range). */
    void deliver (const juce::MidiMessage& message);
    /** While the program has a sensor selected: its level (CC 107/108) and
        its second value (CC 109/110). Nothing otherwise. */
    void tick();

    //==============================================================================
    // From the program.
    void send (const juce::MidiMessage& message) override;

    //==============================================================================
    // The device's state, as a test sets it up or reads it.
    void setProgram (int program);
    int getProgram() const;
    void setPressureStart (bool chanter, bool drones);
    bool chanterStartsWithPressure() const;
    bool dronesStartWithPressure() const;
    /** 0 when none; 1..10. */
    int getSelectedSensor() const;
    void setThresholds (int sensor, int on, int off);
    int getOnThreshold (int sensor) const;
    int getOffThreshold (int sensor) const;
    int getGlissandoDelay() const;
    void setReadings (int sensor, int level, int second);
    TableEntry getTableEntry (int fingering) const;

    /** Every message the program sent, in order of arrival. */
    std::vector<juce::MidiMessage> getReceived() const;

    /** The errors found so far, which are then forgotten. */
    std::vector<std::string> takeErrors();

private:
    struct Pending
    {
        int controller = -1; // the first half waiting, -1 none
        int value = 0;
    };

    void decode (const juce::MidiMessage& message, int index);
    void decodeController (int controller, int value);
    void decodeTableEntry (const juce::uint8* data, int index);
    void fail (const juce::MidiMessage& message, const std::string& why);
    void toProgram (const juce::MidiMessage& message);
    void reportSelection (int sensor);
    static bool validSensor (int sensor) { return sensor >= 1 && sensor <= sensors; }

    const int channel;
    juce::MidiMessageCollector* input = nullptr;
    std::function<double()> clock;

    mutable std::recursive_mutex lock; // reports to the program are sent while decoding
    int program = 1;
    bool chanterPressure = false, dronePressure = false;
    int selectedSensor = 0;
    std::array<int, sensors + 1> onThresholds {}, offThresholds {}, levels {}, seconds {};
    int glissandoDelay = 0;
    Pending pending;
    std::array<TableEntry, tableSize> table {};
    std::vector<juce::MidiMessage> received;
    std::vector<std::string> errors;

    JUCE_DECLARE_NON_COPYABLE (MorvinSimulator)
};
} // namespace kel::test
