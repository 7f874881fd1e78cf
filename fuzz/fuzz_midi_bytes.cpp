// Raw MIDI bytes, as a device or a file can send them: the first bytes give
// the chanter, keyboard and control channels, the MIDI chanter definition (a
// plain one or a raw sensor chanter), the learn modes and the console; the
// rest is cut into messages taken as they are, status and data bytes alike,
// on every channel, and played through the engine's block.

#include "FuzzSupport.h"

#include "app/KelBoolParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "engine/KelSource.h"

#include <memory>

namespace
{
constexpr int header = 5;
constexpr int sensorChanter = 131015; // a raw definition: the sensor chanter's path
constexpr int maxBlocks = 64;

void selectItem (KelSource& engine, const char* name, int index)
{
    if (auto* list = engine.getParameterManager()->findParameterAs<KelStringEnumParameter> (name))
        if (list->getNumItems() > 0)
            list->setSelectedId (list->getItemId (index % list->getNumItems()), false);
}

void setSwitch (KelSource& engine, const char* name, bool on)
{
    if (auto* flag = engine.getParameterManager()->findParameterAs<KelBoolParameter> (name))
        flag->setValue (on, false);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < header)
        return 0;

    const auto folder = kel::fuzz::freshDataFolder();
    kel::fuzz::addFactoryLibrary (folder);
    auto engine = std::make_unique<KelSource>();
    engine->prepareToPlay (kel::fuzz::blockSize, kel::fuzz::sampleRate);

    selectItem (*engine, "MIDI_CHANTER_CHANNEL", data[0]);
    selectItem (*engine, "MIDI_KEYBOARD_CHANNEL", data[1]);
    selectItem (*engine, "MIDI_CONTROL_CHANNEL", data[2]);
    if ((data[3] & 1) != 0)
    {
        if (auto* type =
                engine->getParameterManager()->findParameterAs<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_CURRENT"))
            type->setSelectedId (sensorChanter, false);
    }
    else
    {
        selectItem (*engine, "MIDI_CHANTER_TYPE_CURRENT", data[3] >> 1);
    }
    setSwitch (*engine, "MIDI_CONTROL_LEARN", (data[4] & 1) != 0);
    setSwitch (*engine, "PRESET_PC_LEARN", (data[4] & 2) != 0);
    setSwitch (*engine, "MIDI_CONSOLE_ACTIVE", (data[4] & 4) != 0);
    selectItem (*engine, "MIDI_CONTROL_PARAMETER", data[4] >> 3);

    // Each message: a length byte (1 to 4 bytes follow; its high bit ends the
    // block after it), then the bytes as they are.
    juce::AudioBuffer<float> out (2, kel::fuzz::blockSize);
    juce::MidiBuffer midi;
    size_t at = header;
    int blocks = 0;
    while (at < size && blocks < maxBlocks)
    {
        const int length = juce::jmin ((int) (data[at] & 3) + 1, (int) (size - at - 1));
        const bool endsBlock = (data[at] & 0x80) != 0;
        ++at;
        if (length > 0)
            midi.addEvent (juce::MidiMessage (data + at, length), (int) (data[at - 1] >> 2 & 0x1f) * 8);
        at += (size_t) juce::jmax (0, length);

        if (endsBlock || at >= size)
        {
            out.clear();
            engine->processBlock (out, midi, 0, kel::fuzz::blockSize);
            kel::fuzz::requireFinite (out, kel::fuzz::blockSize, "engine block");
            midi.clear();
            ++blocks;
        }
    }

    engine.reset();
    return 0;
}
