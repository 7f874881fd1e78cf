// The control role of the MIDI mapper, driven through the engine's collector:
// MIDI learn and the learnt bindings, the learn editor, controller 123 and
// the program-change table.

#include "input/MidiMapper.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelMIDIParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "app/KelStringParameter.h"
#include "app/MessageThreadPoller.h"
#include "app/SafeXmlReader.h"
#include "app/SettingsSaver.h"
#include "engine/KelSource.h"
#include "support/PresetFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using PCTable = std::vector<std::pair<int, juce::String>>;

constexpr int channel = 1; // the chanter's; the control role listens on every channel
// The names for the flag that setMidiCC stores and isMidiCC returns: true binds an entry to a
// controller number, false to a note number.
constexpr bool byController = true, byNote = false;
constexpr int momentary = KelMIDIParameter::momentary, toggle = KelMIDIParameter::toggle,
              automatic = KelMIDIParameter::automatic;
// A message that a binding, a learn or the table takes gives usedMark; one left to the other roles
// gives passedMark. The tests read 0 as no message seen since the lamps were last put out.
constexpr int usedMark = 1, passedMark = 2; // MIDI_CONTROL_ACTIVITY

juce::MidiMessage on (int note)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100);
}
juce::MidiMessage off (int note)
{
    return juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0);
}
juce::MidiMessage cc (int number, int value)
{
    return juce::MidiMessage::controllerEvent (channel, number, value);
}
// Numbered 1 to 128, as the table keeps them.
juce::MidiMessage pc (int number)
{
    // The wire counts programs from 0, so number 5 travels as 4 and 128 as 127. The lowest number
    // to pass is therefore 1.
    return juce::MidiMessage::programChange (channel, number - 1);
}

// The copy keeps the table's order, so comparing two PCTables also checks where a pair stands and
// whether one is repeated.
PCTable pcTable()
{
    PCTable table;
    for (const auto& pair : MidiMapper::getPCTable())
        table.push_back (pair);
    return table;
}

// The table is static and outlasts a test case, so it is emptied first and then filled in the
// given order. setPresetPC drops older pairs with the same number or name, so a table with
// duplicates has to go through loadPC instead.
void setTable (const PCTable& pairs)
{
    MidiMapper::loadPC (nullptr);
    for (const auto& [number, name] : pairs)
        MidiMapper::setPresetPC (name, number);
}

// Serves as a baseline: a test polls until earlier saves are written, notes this count, makes its
// change and hands the count to writtenConfig.
int configWrites()
{
    return KelParameterManager::getConfigSaver()->getNumWrites();
}

/** The configuration file as the poller leaves it, or null when nothing was
    written since writesBefore. Two polls: a save asked for by the mapper's own
    poll task is written at the next one. */
std::unique_ptr<juce::XmlElement> writtenConfig (int writesBefore)
{
    MessageThreadPoller::pollNow();
    MessageThreadPoller::pollNow();
    // Without a new write the file on disk still holds the earlier state. Returning null keeps a
    // test from reading that as the result of its change.
    if (configWrites() <= writesBefore)
        return nullptr;
    return SafeXmlReader::parseFile (KelParameterManager::getConfigFile());
}

/** An entry's saved binding as "CC value inversed toggle", or "" for none. */
juce::String savedBinding (const juce::XmlElement* config, const juce::String& name)
{
    // A null configuration is accepted, so the result of writtenConfig can be passed straight in;
    // it reads as no binding.
    auto* midi = config != nullptr ? config->getChildByName ("MIDI") : nullptr;
    if (midi == nullptr)
        return {};
    // The first element with the name is used and its attributes are joined as text. "0 60 0 2" is
    // note 60, not inversed, automatic: the last figure is the switch type's id less one, so
    // momentary is saved as 0.
    for (auto* binding : midi->getChildWithTagNameIterator ("MIDI_PARAM"))
        if (binding->getStringAttribute ("name") == name)
            return juce::StringArray { binding->getStringAttribute ("CC"), binding->getStringAttribute ("value"),
                                       binding->getStringAttribute ("inversed"),
                                       binding->getStringAttribute ("toggle") }
                .joinIntoString (" ");
    return {};
}

// Pairs come in file order, so the result can be compared with pcTable(). A null configuration or
// one without a MIDI element gives an empty table.
PCTable savedPCs (const juce::XmlElement* config)
{
    PCTable table;
    if (auto* midi = config != nullptr ? config->getChildByName ("MIDI") : nullptr)
        for (auto* pair : midi->getChildWithTagNameIterator ("PC"))
            table.emplace_back (pair->getIntAttribute ("NUMBER"), pair->getStringAttribute ("PRESET"));
    return table;
}

// The automatic switch's clock, moved by hand.
juce::int64 clockNow = 0;
// The function takes no arguments, so the time it returns has to live outside it, in clockNow.
// Tests set clockNow before playing the block that is to see it.
juce::int64 handClock()
{
    return clockNow;
}

// Tied to a scope so that handClock is taken out again even when a failed ASSERT leaves the test
// early; otherwise later tests would run on a clock that stands still.
struct ScopedHandClock
{
    ScopedHandClock() { KelBoolParameter::setClock (handClock); }
    ~ScopedHandClock() { KelBoolParameter::setClock (nullptr); }
};

// An engine on the small chanter (notes 70 and 72) with the user's presets
// a (1001) and b (1002); "a" is current.
class ControlFixture : public kel::test::EngineFixture
{
public:
    ControlFixture()
        : EngineFixture (false,
                         [] (const juce::File& root) {
                             kel::test::writeSmallChanter (root);
                             root.getChildFile ("kel_preset.PST")
                                 .replaceWithText (kel::test::presetListText ({ { "Mine", { "a", "b" } } }));
                         }),
          mapper (*engine->getMapper())
    {
        // Runs the poll tasks left over from building the engine, so that their effects do not
        // fall into the first step a test checks.
        MessageThreadPoller::pollNow();
    }

    // The result is a reference, so a wrong name cannot be reported as null, and ASSERT cannot be
    // used in a function that returns a value. The exception fails the test and carries the name.
    static KelMIDIParameter& descriptor (const char* name)
    {
        auto* d = KelParameterManager::getMIDIParameter (name);
        if (d == nullptr)
            throw std::runtime_error (name);
        return *d;
    }

    /** Sets a binding as the configuration file would, the editor untouched. */
    static void bind (const char* name, bool controller, int number, int switchType = momentary, bool inverted = false)
    {
        // The defaults, momentary and not inverted, suit continuous entries, which show no switch
        // type. A number of -1 means unbound. Tests that look at the editor must choose the entry
        // after this call, since nothing here reloads it.
        auto& d = descriptor (name);
        d.setMidiCC (controller);
        d.setMidiCCValue (number);
        d.setSwitchType (switchType);
        d.setInverted (inverted);
    }

    /** Chooses the entry in the learn editor's list. */
    void edit (const char* name)
    {
        // List positions count from 0 but item ids from 1, hence the 1 added.
        param<KelStringEnumParameter> ("MIDI_CONTROL_PARAMETER")
            .setSelectedId (descriptor (name).getListIndex() + 1, false);
    }

    void learn (const char* name)
    {
        // The learn switch names no entry itself: what gets bound is the entry chosen in the
        // editor, so the choice has to come first.
        edit (name);
        param<KelBoolParameter> ("MIDI_CONTROL_LEARN").setValue (true, false);
    }

    juce::String presetName() { return param<KelStringParameter> ("PRESET_NAME").getValue(); }
    double pcValue() { return param<KelDoubleParameter> ("PRESET_PC_VALUE").getValue(); }
    // A parameter marked useless is one the interface hides; the number is hidden when the current
    // preset has none.
    bool pcValueHidden() { return param<KelDoubleParameter> ("PRESET_PC_VALUE").isUseless(); }
    int controlLamp() { return (int) param<KelDoubleParameter> ("MIDI_CONTROL_ACTIVITY").getValue(); }

    MidiMapper& mapper;
};

/** The position in list order of the selected item. */
int selectedIndex (const KelEnumParameter& list)
{
    // Ids need not follow the order of the list, so the position is found by searching. The result
    // is -1 when no item carries the selected id.
    for (int i = 0; i < list.getNumItems(); ++i)
        if (list.getItemId (i) == list.getSelectedId())
            return i;
    return -1;
}
} // namespace

//==============================================================================
TEST (MidiMapperControl, LearnBindsTheFirstMessageItsEntryCanTake)
{
    // The number expected is -1 where nothing may be bound, and currentNote is -1 where the
    // chanter stays silent. Controllers 96 and 97 are the odd ones: their value becomes the bound
    // number, so controller 96 with value 33 binds controller 33.
    const struct
    {
        const char* what;
        const char* entry;
        std::vector<juce::MidiMessage> messages; // one block each
        bool bound;
        bool controller;
        int number;
        int currentNote; // what the chanter plays afterwards
    } cases[] = {
        { "switch from a note-on", "DRONE_ON", { on (70) }, true, byNote, 70, -1 },
        { "switch from a note-off", "DRONE_ON", { off (61) }, true, byNote, 61, -1 },
        { "switch from a controller", "DRONE_ON", { cc (64, 127) }, true, byController, 64, -1 },
        { "continuous: notes play on until a controller", "VOLUME", { on (70), cc (7, 3) }, true, byController, 7, 70 },
        { "controller 0", "VOLUME", { cc (0, 50) }, true, byController, 0, -1 },
        { "controller 125", "VOLUME", { cc (125, 50) }, true, byController, 125, -1 },
        { "controller 96 gives its value", "VOLUME", { cc (96, 33) }, true, byController, 33, -1 },
        { "controller 97 gives its value", "DRONE_ON", { cc (97, 44) }, true, byController, 44, -1 },
        { "controller 126 passes", "VOLUME", { cc (126, 1) }, false, byController, -1, -1 },
        { "controller 127 passes", "DRONE_ON", { cc (127, 1) }, false, byController, -1, -1 },
        { "126 and 127, then one that binds",
          "VOLUME",
          { cc (126, 1), cc (127, 1), cc (11, 9) },
          true,
          byController,
          11,
          -1 },
        { "only the first", "VOLUME", { cc (7, 3), cc (8, 3) }, true, byController, 7, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case needs a fresh fixture, because a learnt binding stays in its entry:
        // "controller 126 passes" expects VOLUME at -1 although the case before it bound VOLUME to
        // 125.
        ControlFixture f;
        auto& learn = f.param<KelBoolParameter> ("MIDI_CONTROL_LEARN");
        auto& value = f.param<KelNoteParameter> ("MIDI_CONTROL_VALUE");
        auto& volume = f.param<KelDoubleParameter> ("VOLUME");
        const double volumeBefore = volume.getValue();
        f.learn (c.entry);
        // Lets the work caused by choosing the entry finish first, so that a write counted later
        // can come from the learnt message alone.
        MessageThreadPoller::pollNow();
        const int writesBefore = configWrites();

        // One block per message, so a learn ended by the first is already over when the second
        // arrives. In "only the first", controller 8 must then leave the binding at 7.
        for (const auto& m : c.messages)
            f.block ({ m });

        const auto& d = ControlFixture::descriptor (c.entry);
        EXPECT_EQ (d.getMidiCCValue(), c.number);
        EXPECT_EQ (d.isMidiCC(), c.controller);
        // Learning ends with the message that binds. A message the entry cannot take leaves it
        // armed for the next one.
        EXPECT_EQ (learn.getValue(), ! c.bound);
        // A continuous entry cannot take a note, so note 70 goes on to the chanter and still
        // sounds here, no release having been sent. The same note learnt by a switch is swallowed.
        EXPECT_EQ (f.currentNote(), c.currentNote);
        EXPECT_EQ (volume.getValue(), volumeBefore); // the learnt message drives nothing
        EXPECT_FALSE (f.param<KelBoolParameter> ("DRONE_ON").getValue());

        // The editor is reloaded by the message thread's poll, not by the block.
        EXPECT_EQ (value.getValue(), -1);
        // The polls inside writtenConfig also reload the editor, so this call has to stand between
        // the check for -1 above and those for the new number below.
        const auto config = writtenConfig (writesBefore);
        EXPECT_EQ (value.getValue(), c.number);
        EXPECT_EQ (value.isNote(), ! c.controller);
        if (c.bound)
        {
            // Item 1 of the CC/Note list is the controller, item 2 the note.
            EXPECT_EQ (f.param<KelStringEnumParameter> ("MIDI_CONTROL_CC_NOTE").getSelectedId(), c.controller ? 1 : 2);
            ASSERT_NE (config, nullptr);
            // A fresh binding is saved as neither inversed nor toggled: controller 7 gives "1 7 0
            // 0", note 70 gives "0 70 0 0".
            EXPECT_EQ (savedBinding (config.get(), c.entry),
                       juce::String (c.controller ? "1 " : "0 ") + juce::String (c.number) + " 0 0");
        }
        else
        {
            // A message that binds nothing must not cause a save either.
            EXPECT_EQ (config, nullptr);
        }
    }
}

// Sends the same two messages first with learn armed and then without it. The second half shows
// that the bindings worked, so it was the learning that held them back.
TEST (MidiMapperControl, WhileLearningBoundControlsDoNotAct)
{
    ControlFixture f;
    ControlFixture::bind ("DRONE_ON", byNote, 60);
    ControlFixture::bind ("GAIN", byController, 126); // only a file can bind 126
    auto& drone = f.param<KelBoolParameter> ("DRONE_ON");
    auto& gain = f.param<KelDoubleParameter> ("GAIN");
    auto& learn = f.param<KelBoolParameter> ("MIDI_CONTROL_LEARN");
    const double gainBefore = gain.getValue();

    f.learn ("VOLUME"); // takes neither a note nor controller 126
    f.block ({ on (60) });
    f.block ({ cc (126, 0) });
    EXPECT_FALSE (drone.getValue());
    EXPECT_EQ (gain.getValue(), gainBefore);
    // Neither message could be bound to VOLUME, so learning is still waiting and has to be
    // switched off by hand.
    EXPECT_TRUE (learn.getValue());

    learn.setValue (false, false);
    f.block ({ on (60) });
    f.block ({ cc (126, 0) });
    EXPECT_TRUE (drone.getValue());
    // Value 0 on an entry that is not inverted is the bottom of its range, so the expected gain
    // needs no scaling.
    EXPECT_EQ (gain.getValue(), gain.getMinimum());
}

//==============================================================================
TEST (MidiMapperControl, EveryEntryOnAControllerFollowsItOverItsRange)
{
    ControlFixture f;
    ControlFixture::bind ("VOLUME", byController, 7);
    ControlFixture::bind ("BALANCE", byController, 7);
    ControlFixture::bind ("GAIN", byController, 7, momentary, true);
    ControlFixture::bind ("DRONE_ON", byController, 7);
    auto& drone = f.param<KelBoolParameter> ("DRONE_ON");

    const struct
    {
        const char* name;
        bool inverted;
    } entries[] = { { "VOLUME", false }, { "BALANCE", false }, { "GAIN", true } };

    // The value 1 comes last on purpose: it leaves VOLUME above its minimum and the drone on, so a
    // stray reaction to controller 8 with value 0 would show in the checks after the loop.
    for (const int value : { 0, 64, 127, 1 })
    {
        SCOPED_TRACE (value);
        f.block ({ cc (7, value) });
        for (const auto& e : entries)
        {
            SCOPED_TRACE (e.name);
            auto& p = f.param<KelDoubleParameter> (e.name);
            // Inversion mirrors the value before scaling: for GAIN, 0 counts as 127 and gives the
            // maximum, while 127 counts as 0 and gives the minimum.
            const int c = e.inverted ? 127 - value : value;
            const double lo = p.getMmiMinValue(), hi = p.getMmiMaxValue();
            // The travel is linear in the displayed dB, not in the stored value. Value 64 should
            // stand at 64/127, about 50.4 %, of the way from lo to hi.
            EXPECT_NEAR (p.getMmiValue(), lo + (hi - lo) * c / 127.0, 0.01); // in dB
            if (c == 0)
            {
                // At the bottom the stored value must be the minimum exactly; being close in dB is
                // not enough. The top is allowed a rounding error.
                EXPECT_EQ (p.getValue(), p.getMinimum());
            }
            if (c == 127)
            {
                EXPECT_NEAR (p.getValue(), p.getMaximum(), 1e-6);
            }
        }
        // A switch is on for every tested value above 0, so 1 turns it on just as 127 does; the
        // threshold is not at the middle.
        EXPECT_EQ (drone.getValue(), value > 0);
    }

    // Another controller, or a note of the same number, drives none of them.
    const double volume = f.param<KelDoubleParameter> ("VOLUME").getValue();
    f.block ({ cc (8, 0), on (7) });
    EXPECT_EQ (f.param<KelDoubleParameter> ("VOLUME").getValue(), volume);
    EXPECT_TRUE (drone.getValue());
}

// Walks the list by row instead of by name, so an entry added to the list is covered without a
// change here. It asks only that the two ends of the controller give different values.
TEST (MidiMapperControl, EveryEntryOfTheListIsDrivenByItsController)
{
    ControlFixture f;
    // Brings the different kinds of parameter down to one number, so that a single comparison
    // serves them all. Which number stands for a state does not matter, as long as two states
    // differ.
    const auto valueOf = [] (KelParameter* p) -> double {
        if (auto* b = dynamic_cast<KelBoolParameter*> (p))
            return b->getValue() ? 1 : 0;
        if (auto* list = dynamic_cast<KelEnumParameter*> (p))
            return list->getSelectedId();
        if (auto* n = dynamic_cast<KelNoteParameter*> (p))
            return n->getValue();
        if (auto* d = dynamic_cast<KelDoubleParameter*> (p))
            return d->getValue();
        return std::nan ("");
    };

    for (int row = 0; row < KelParameterManager::getNbMIDIParam(); ++row)
    {
        auto* d = KelParameterManager::getMIDIParam (row);
        ASSERT_NE (d, nullptr);
        SCOPED_TRACE (d->getName());
        // A descriptor holds just the binding; the parameter it drives is found by the same name
        // and must exist.
        auto* target = f.engine->getParameterManager()->findParameter (d->getName());
        ASSERT_NE (target, nullptr);
        ControlFixture::bind (d->getName().toRawUTF8(), byController, 30);
        f.block ({ cc (30, 0) });
        const double atZero = valueOf (target);
        f.block ({ cc (30, 127) });
        EXPECT_NE (valueOf (target), atZero);
        // Unbinds the row before the next one takes controller 30. Otherwise the entries already
        // tested would move along with the one under test.
        d->setMidiCCValue (-1);
    }
}

// Plays presses and releases of note 60 against a clock set by hand, so the limit between a short
// and a long hold can be tested to the millisecond.
TEST (MidiMapperControl, NotesDriveSwitchesByTheirType)
{
    ScopedHandClock clock;
    struct Step
    {
        bool press;
        juce::int64 at; // ms
        bool drone; // afterwards
    };
    // In "automatic, held 1000 ms", the press at 0 turns the drone on and the release at 1000
    // leaves it on. The press at 2000 changes nothing, and its release at 3000, again after 1000
    // ms, turns it off. One millisecond more, and the first release already turns it off.
    const struct
    {
        const char* what;
        int type;
        bool inverted, start;
        std::vector<Step> steps;
    } cases[] = {
        { "momentary", momentary, false, false, { { true, 0, true }, { false, 10, false } } },
        { "momentary, inverted", momentary, true, false, { { true, 0, false }, { false, 10, true } } },
        { "toggle",
          toggle,
          false,
          false,
          { { true, 0, true }, { false, 10, true }, { true, 20, false }, { false, 30, false } } },
        { "toggle, inverted: the release toggles", toggle, true, false, { { true, 0, false }, { false, 10, true } } },
        { "automatic, held 1000 ms: toggles",
          automatic,
          false,
          false,
          { { true, 0, true }, { false, 1000, true }, { true, 2000, true }, { false, 3000, false } } },
        { "automatic, held 1001 ms: momentary",
          automatic,
          false,
          false,
          { { true, 0, true }, { false, 1001, false } } },
        { "automatic from on, short", automatic, false, true, { { true, 0, true }, { false, 1000, false } } },
        { "automatic from on, held 1001 ms", automatic, false, true, { { true, 0, true }, { false, 1001, false } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ControlFixture f;
        ControlFixture::bind ("DRONE_ON", byNote, 60, c.type, c.inverted);
        auto& drone = f.param<KelBoolParameter> ("DRONE_ON");
        // The starting state is set directly, not by a note, so no earlier press enters into the
        // timing of the first step.
        drone.setValue (c.start, false);
        for (const auto& s : c.steps)
        {
            // The clock has to be moved before the block, since the switch reads it while the
            // message is handled. A step at 0 is therefore played at 50000, and the hold is the
            // difference between two steps.
            clockNow = 50000 + s.at;
            f.block ({ s.press ? on (60) : off (60) });
            EXPECT_EQ (drone.getValue(), s.drone) << (s.press ? "press at " : "release at ") << s.at;
        }
    }
}

// Two kinds of entry that do not scale like a volume: a note takes the controller's value as its
// number, while a list shares the 128 values out among its items.
TEST (MidiMapperControl, AControllerSetsAGlissandoNoteAsANoteAndSpreadsTheHarmonyListInListOrder)
{
    ControlFixture f;
    ControlFixture::bind ("GLISSANDO_NOTE", byController, 20);
    ControlFixture::bind ("CHANTER_SECOND_HARMONY", byController, 21);

    auto& glissandoNote = f.param<KelNoteParameter> ("GLISSANDO_NOTE");
    // No scaling is applied: 62 must give note 62, and both ends of the range must arrive
    // unchanged.
    for (const int value : { 62, 0, 127 })
    {
        f.block ({ cc (20, value) });
        EXPECT_EQ (glissandoNote.getValue(), value);
    }

    auto& harmony = f.param<KelStringEnumParameter> ("CHANTER_SECOND_HARMONY");
    const int items = harmony.getNumItems();
    // With more than two items the list cannot pass by behaving like an on/off switch.
    ASSERT_GT (items, 2);
    std::vector<int> perItem ((size_t) items, 0);
    int previous = 0;
    for (int value = 0; value <= 127; ++value)
    {
        f.block ({ cc (21, value) });
        // The position is compared, not the id, because the spread has to follow the order in
        // which the list is shown.
        const int index = selectedIndex (harmony);
        // From the first item to the last, one step at a time.
        ASSERT_GE (index, previous) << value;
        // Value 0 must select the first item. After that a step of one value may move on by one
        // item at most, so none is skipped.
        ASSERT_LE (index, value == 0 ? 0 : previous + 1) << value;
        ++perItem[(size_t) index];
        previous = index;
    }
    EXPECT_EQ (previous, items - 1);
    for (const int count : perItem) // as even as 128 values allow
    {
        // The shares may differ by one at most. With 5 items, for example, the lower bound is 128
        // / 5 = 25 and the upper is 132 / 5 = 26.
        EXPECT_GE (count, 128 / items);
        EXPECT_LE (count, (128 + items - 1) / items);
    }
}

// Compares what becomes of note 70 under different bindings. It is kept from the chanter only when
// a switch is bound to that very note; a controller of the same number or a continuous entry lets
// it play.
TEST (MidiMapperControl, ABoundNoteNeverReachesTheChanterAndANoteOnAContinuousEntryPlaysOn)
{
    const struct
    {
        const char* what;
        const char* entry;
        bool controller;
        int currentNote;
        bool drone;
    } cases[] = {
        { "unbound", nullptr, byNote, 70, false },
        { "a switch on the note", "DRONE_ON", byNote, -1, true },
        { "a switch on the controller of that number", "DRONE_ON", byController, 70, false },
        { "a continuous entry on the note (from a file)", "VOLUME", byNote, 70, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ControlFixture f;
        if (c.entry != nullptr)
            ControlFixture::bind (c.entry, c.controller, 70);
        auto& volume = f.param<KelDoubleParameter> ("VOLUME");
        const double volumeBefore = volume.getValue();

        f.block ({ on (70) });
        EXPECT_EQ (f.currentNote(), c.currentNote);
        // The engine counts the chanter as stopped exactly when no note is expected to sound, so
        // both views must agree.
        EXPECT_EQ (f.engine->isChanterStopped(), c.currentNote < 0);
        EXPECT_EQ (f.param<KelBoolParameter> ("DRONE_ON").getValue(), c.drone);
        EXPECT_EQ (volume.getValue(), volumeBefore);
        f.block ({ off (70) });
        // The release must leave the chanter silent in each case, whether or not the press had
        // reached it.
        EXPECT_EQ (f.currentNote(), -1);
    }
}

//==============================================================================
TEST (MidiMapperControl, TheEditorShowsTheChosenEntry)
{
    // A continuous entry shows no switch type, and its CC/Note choice is locked. BALANCE on note
    // 70 therefore shows item 2, not editable, and its number as a plain 70, not as a note.
    const struct
    {
        const char* what;
        const char* entry;
        bool controller;
        int number, type;
        bool inverted;
        bool switchShown;
        int ccNoteItem;
        bool ccNoteEditable, valueIsNote;
    } cases[] = {
        { "continuous on a controller", "VOLUME", byController, 7, toggle, true, false, 1, false, false },
        // Shown as it is bound, though it cannot be changed to a note here.
        { "continuous on a note (from a file)", "BALANCE", byNote, 70, momentary, false, false, 2, false, false },
        { "unbound continuous", "GAIN", byController, -1, momentary, false, false, 1, false, false },
        { "switch on a note", "DRONE_ON", byNote, 60, automatic, false, true, 2, true, true },
        { "switch on a controller", "TEMPERED", byController, 64, toggle, true, true, 1, true, false },
    };

    // One fixture serves all the cases, since each binds an entry of its own and the earlier
    // bindings do not affect what the editor shows.
    ControlFixture f;
    auto& switchType = f.param<KelStringEnumParameter> ("MIDI_CONTROL_SWITCH_TYPE");
    auto& ccNote = f.param<KelStringEnumParameter> ("MIDI_CONTROL_CC_NOTE");
    auto& value = f.param<KelNoteParameter> ("MIDI_CONTROL_VALUE");
    auto& inversed = f.param<KelBoolParameter> ("MIDI_CONTROL_INVERSED");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ControlFixture::bind (c.entry, c.controller, c.number, c.type, c.inverted);
        f.edit ("CHT_MUTE"); // another entry, so that choosing this one reloads
        f.edit (c.entry);
        EXPECT_EQ (! switchType.isUseless(), c.switchShown);
        // The type is compared only where it is shown. VOLUME is bound with the type toggle, but
        // for a continuous entry that has no meaning.
        if (c.switchShown)
        {
            EXPECT_EQ (switchType.getSelectedId(), c.type);
        }
        EXPECT_EQ (ccNote.getSelectedId(), c.ccNoteItem);
        EXPECT_EQ (ccNote.isEditable(), c.ccNoteEditable);
        EXPECT_EQ (value.isNote(), c.valueIsNote);
        EXPECT_EQ (value.getValue(), c.number);
        EXPECT_EQ (inversed.getValue(), c.inverted);
    }
}

// Every case starts from the binding "0 60 0 0" and changes one control of the editor, so exactly
// one field of the expected text differs.
TEST (MidiMapperControl, EachEditorChangeIsStoredInTheEntryAndSaved)
{
    const struct
    {
        const char* what;
        std::function<void (ControlFixture&)> change;
        juce::String saved; // CC value inversed toggle
    } cases[] = {
        { "switch type",
          [] (ControlFixture& f) {
              f.param<KelStringEnumParameter> ("MIDI_CONTROL_SWITCH_TYPE").setSelectedId (automatic, false);
          },
          "0 60 0 2" },
        { "inversion",
          [] (ControlFixture& f) { f.param<KelBoolParameter> ("MIDI_CONTROL_INVERSED").setValue (true, false); },
          "0 60 1 0" },
        { "CC/Note",
          [] (ControlFixture& f) { f.param<KelStringEnumParameter> ("MIDI_CONTROL_CC_NOTE").setSelectedId (1, false); },
          "1 60 0 0" },
        { "value", [] (ControlFixture& f) { f.param<KelNoteParameter> ("MIDI_CONTROL_VALUE").setValue (65, false); },
          "0 65 0 0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ControlFixture f;
        ControlFixture::bind ("DRONE_ON", byNote, 60);
        // The entry is chosen after it is bound, so the editor holds note 60 when the change is
        // made.
        f.edit ("DRONE_ON");
        MessageThreadPoller::pollNow();
        const int writesBefore = configWrites();

        c.change (f);
        const auto& d = ControlFixture::descriptor ("DRONE_ON");
        // The entry itself is checked before any poll: the editor must store a change at once, and
        // only the write to the file may wait.
        EXPECT_EQ (juce::String (d.isMidiCC() ? 1 : 0) + " " + juce::String (d.getMidiCCValue()) + " "
                       + juce::String (d.isInverted() ? 1 : 0) + " " + juce::String (d.getSwitchType() - 1),
                   c.saved);
        const auto config = writtenConfig (writesBefore);
        ASSERT_NE (config, nullptr);
        EXPECT_EQ (savedBinding (config.get(), "DRONE_ON"), c.saved);
        // The editor shows what the entry now holds (CC/Note reloads it).
        EXPECT_EQ (f.param<KelNoteParameter> ("MIDI_CONTROL_VALUE").isNote(), ! d.isMidiCC());
    }
}

// The edited entry is the one cleared, and both the editor and the descriptor show -1 at once,
// without a poll. The note sent afterwards shows that the old binding no longer acts.
TEST (MidiMapperControl, ClearUnbindsTheEditedEntry)
{
    ControlFixture f;
    ControlFixture::bind ("DRONE_ON", byNote, 60, toggle);
    f.edit ("DRONE_ON");
    f.mapper.clearCmd();
    EXPECT_EQ (f.param<KelNoteParameter> ("MIDI_CONTROL_VALUE").getValue(), -1);
    EXPECT_EQ (ControlFixture::descriptor ("DRONE_ON").getMidiCCValue(), -1);

    f.block ({ on (60) });
    EXPECT_FALSE (f.param<KelBoolParameter> ("DRONE_ON").getValue());
}

//==============================================================================
TEST (MidiMapperControl, AProgramChangeIsLearntForTheCurrentPresetAlone)
{
    ControlFixture f;
    ASSERT_EQ (f.presetName(), "a");
    // Number 5 belongs to the other preset and "a" already has number 3. Learning 5 for "a" must
    // remove both pairs, leaving { 5, "a" } alone.
    setTable ({ { 5, "b" }, { 3, "a" } });
    auto& learn = f.param<KelBoolParameter> ("PRESET_PC_LEARN");
    learn.setValue (true, false);
    MessageThreadPoller::pollNow();
    const int writesBefore = configWrites();

    f.block ({ pc (5) });
    EXPECT_FALSE (learn.getValue());
    EXPECT_EQ (f.controlLamp(), usedMark);
    // The learn switch and the lamp change within the block. The table and the shown number are
    // looked at only after the polls this call makes.
    const auto config = writtenConfig (writesBefore);
    EXPECT_EQ (pcTable(), (PCTable { { 5, "a" } }));
    EXPECT_EQ (f.pcValue(), 5);
    EXPECT_FALSE (f.pcValueHidden());
    // A code of -1 means that no preset is waiting to be applied.
    EXPECT_EQ (f.engine->getNextPresetCode(), -1); // learnt, not played
    ASSERT_NE (config, nullptr);
    EXPECT_EQ (savedPCs (config.get()), (PCTable { { 5, "a" } }));

    // Learnt, it now plays: from b, number 5 brings a back.
    f.engine->setCurrentPreset (1002);
    f.block ({ pc (5) });
    MessageThreadPoller::pollNow();
    EXPECT_EQ (f.engine->getNextPresetCode(), 1001);
}

// Setting a pair first drops every pair with that name or that number and then adds the new one at
// the end. From { 5, "B" }, { 3, "A" }, setting 3 for "B" drops both and leaves { 3, "B" }.
TEST (MidiMapperControl, ANumberAndANameAreBoundOnce)
{
    const PCTable start { { 5, "B" }, { 3, "A" } };
    const struct
    {
        const char* what;
        int number;
        const char* name;
        PCTable after;
    } cases[] = {
        { "a number of another name", 5, "A", { { 5, "A" } } },
        { "a name and a number taken by two pairs", 3, "B", { { 3, "B" } } },
        { "a new pair goes last", 7, "C", { { 5, "B" }, { 3, "A" }, { 7, "C" } } },
        { "a new number for a name", 9, "A", { { 5, "B" }, { 9, "A" } } },
        { "0 only unbinds", 0, "A", { { 5, "B" } } },
        { "-1 only unbinds", -1, "B", { { 3, "A" } } },
        { "-1 of an unbound name", -1, "C", start },
    };
    ControlFixture f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setTable (start);
        MidiMapper::setPresetPC (c.name, c.number);
        EXPECT_EQ (pcTable(), c.after);
        // getPC answers -1 for a name without a pair. This also holds after a 0, which is not
        // stored as a number.
        EXPECT_EQ (MidiMapper::getPC (c.name), c.number >= 1 ? c.number : -1);
    }
}

// A pair in the table counts as a hit even when its name belongs to no preset: "ghost" lights the
// lamp as used but queues nothing. A number without a pair is passed on to the other roles.
TEST (MidiMapperControl, AProgramChangeHitQueuesItsPresetAndAnUnboundOneGoesOn)
{
    const struct
    {
        const char* what;
        PCTable table;
        int number;
        int lamp, queued;
        const char* presetAfter;
    } cases[] = {
        { "bound to b", { { 2, "b" } }, 2, usedMark, 1002, "b" },
        { "bound to no preset", { { 2, "ghost" } }, 2, usedMark, -1, "a" },
        { "no pair", { { 2, "b" } }, 9, passedMark, -1, "a" },
        { "128", { { 128, "b" } }, 128, usedMark, 1002, "b" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ControlFixture f;
        ASSERT_EQ (f.presetName(), "a");
        setTable (c.table);
        f.mapper.timerCallback(); // lamps out

        f.block ({ pc (c.number) });
        EXPECT_EQ (f.controlLamp(), c.lamp);
        EXPECT_EQ (f.engine->getNextPresetCode(), -1); // the message thread queues it
        MessageThreadPoller::pollNow();
        EXPECT_EQ (f.engine->getNextPresetCode(), c.queued);
        f.block();
        // A change that must come can be waited for, but one that must not come has no event to
        // wait on, hence the fixed time in the other branch.
        if (c.queued > 0)
            EXPECT_TRUE (kel::test::pumpUntil ([&] { return f.presetName() == c.presetAfter; }));
        else
            kel::test::pumpFor (250); // a few of the preset timer's ticks, which must apply nothing
        EXPECT_EQ (f.presetName(), c.presetAfter);
        f.block ({ on (70) }); // and the engine plays on
        EXPECT_EQ (f.currentNote(), 70);
    }

    // A pair naming no preset leaves a preset already queued alone.
    ControlFixture f;
    setTable ({ { 2, "ghost" } });
    // Preset 1002 is queued before the message arrives. The hit on "ghost" has no code to queue
    // and must not overwrite this one with -1.
    f.engine->setNextPresetCode (1002, false);
    f.block ({ pc (2) });
    MessageThreadPoller::pollNow();
    EXPECT_EQ (f.engine->getNextPresetCode(), 1002);
}

// Controller 123 does two things at once: it silences the chanter and the drones, and it is still
// handled like any other controller, so it can be learnt or drive an entry bound to it.
TEST (MidiMapperControl, Controller123StopsChanterAndDronesAndStillReachesLearnAndBindings)
{
    const struct
    {
        const char* what;
        bool learning; // VOLUME
        bool bound; // VOLUME on 123
        int volumeBinding;
        bool volumeAtMinimum;
    } cases[] = {
        { "nothing bound", false, false, -1, false },
        { "VOLUME bound to it", false, true, 123, true },
        { "learning VOLUME", true, false, 123, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ControlFixture f;
        if (c.bound)
            ControlFixture::bind ("VOLUME", byController, 123);
        if (c.learning)
            f.learn ("VOLUME");
        // This note sounds even while VOLUME is being learnt, because a continuous entry does not
        // take notes. That is why the checks before the controller hold in all the cases.
        f.block ({ on (70) });
        f.param<KelBoolParameter> ("DRONE_ON").setValue (true, false);
        ASSERT_EQ (f.currentNote(), 70);
        ASSERT_FALSE (f.engine->isChanterStopped());

        // The value 0 tells the last two cases apart: bound, it pulls VOLUME to its minimum; being
        // learnt, it sets the binding and leaves the volume where it was.
        f.block ({ cc (123, 0) });
        EXPECT_TRUE (f.engine->isChanterStopped());
        EXPECT_EQ (f.currentNote(), -1);
        EXPECT_FALSE (f.param<KelBoolParameter> ("DRONE_ON").getValue());
        EXPECT_EQ (ControlFixture::descriptor ("VOLUME").getMidiCCValue(), c.volumeBinding);
        auto& volume = f.param<KelDoubleParameter> ("VOLUME");
        EXPECT_EQ (volume.getValue() == volume.getMinimum(), c.volumeAtMinimum);
    }
}

TEST (MidiMapperControl, TheShownNumberFollowsThePresetAndSetCurrentPC)
{
    ControlFixture f;
    // No preset of the fixture is called "x", so its pair can stand for a number held by somebody
    // else.
    setTable ({ { 5, "b" }, { 3, "x" } });
    // The number and its visibility are checked together: -1 must also be hidden, and a bound
    // number must be visible.
    const auto shows = [&] (int number) { return f.pcValue() == number && f.pcValueHidden() == (number < 0); };

    f.engine->setCurrentPreset (1002);
    // The shown number follows a change of preset through the message thread, so it is waited for
    // and not read straight away.
    EXPECT_TRUE (kel::test::pumpUntil ([&] { return shows (5); })) << f.pcValue();
    f.engine->setCurrentPreset (1001);
    EXPECT_TRUE (kel::test::pumpUntil ([&] { return shows (-1); })) << f.pcValue();

    // The cases start from { 5, "b" }, { 3, "x" }, { 9, "a" } with "a" current. Setting 3 drops
    // both the pair of "x" and { 9, "a" }, then adds { 3, "a" } at the end.
    const struct
    {
        int number;
        PCTable after;
        int shown;
    } cases[] = {
        { 7, { { 5, "b" }, { 3, "x" }, { 7, "a" } }, 7 },
        { 3, { { 5, "b" }, { 3, "a" } }, 3 },
        { -1, { { 5, "b" }, { 3, "x" } }, -1 },
        { 0, { { 5, "b" }, { 3, "x" } }, -1 }, // nothing bound: nothing shown
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.number);
        setTable ({ { 5, "b" }, { 3, "x" }, { 9, "a" } });
        f.mapper.setCurrentPC (c.number);
        EXPECT_EQ (pcTable(), c.after);
        // For 0 the getter returns -1, not the number that was passed in.
        EXPECT_EQ (f.mapper.getCurrentPC(), c.shown);
        EXPECT_TRUE (shows (c.shown)) << f.pcValue();
    }
}

TEST (MidiMapperControl, ClearPCRemovesEveryPairOfTheCurrentPreset)
{
    ControlFixture f;
    // Two numbers for one name can come only from loaded XML, because setPresetPC would drop { 3,
    // "a" } on adding { 9, "a" }.
    juce::XmlElement midi ("MIDI");
    for (const auto& [number, name] : PCTable { { 3, "a" }, { 5, "b" }, { 9, "a" } })
    {
        auto* pair = midi.createNewChildElement ("PC");
        pair->setAttribute ("NUMBER", number);
        pair->setAttribute ("PRESET", name);
    }
    MidiMapper::loadPC (&midi);
    // Learn is armed here so that the check below can show that clearing also ends it.
    f.param<KelBoolParameter> ("PRESET_PC_LEARN").setValue (true, false);
    MessageThreadPoller::pollNow();
    const int writesBefore = configWrites();

    f.mapper.clearPC();
    EXPECT_EQ (pcTable(), (PCTable { { 5, "b" } }));
    EXPECT_FALSE (f.param<KelBoolParameter> ("PRESET_PC_LEARN").getValue());
    EXPECT_EQ (f.pcValue(), -1);
    EXPECT_TRUE (f.pcValueHidden());
    const auto config = writtenConfig (writesBefore);
    ASSERT_NE (config, nullptr);
    EXPECT_EQ (savedPCs (config.get()), (PCTable { { 5, "b" } }));

    // Their numbers go on to the other roles; the other preset's still plays.
    for (const int number : { 3, 9 })
    {
        // Puts the lamps out before each message, so the mark read afterwards cannot be left over
        // from the one before.
        f.mapper.timerCallback();
        f.block ({ pc (number) });
        EXPECT_EQ (f.controlLamp(), passedMark) << number;
    }
    f.block ({ pc (5) });
    MessageThreadPoller::pollNow();
    EXPECT_EQ (f.engine->getNextPresetCode(), 1002);
}

// After the move the number belongs to the new name and its pair stands last in the table, after {
// 3, "b" }. Without a number for "a", the table stays as it was.
TEST (MidiMapperControl, ASaveAsWithMoveCarriesTheNumberToTheNewName)
{
    const struct
    {
        const char* what;
        PCTable before, after;
    } cases[] = {
        { "a bound", { { 5, "a" }, { 3, "b" } }, { { 3, "b" }, { 5, "n" } } },
        { "a unbound", { { 5, "b" } }, { { 5, "b" } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ControlFixture f;
        ASSERT_EQ (f.presetName(), "a");
        setTable (c.before);
        kel::test::ScriptedQuestionConfirmer confirmer (true);
        MessageThreadPoller::pollNow();
        const int writesBefore = configWrites();

        ASSERT_TRUE (f.engine->saveCurrentPresetInFolderAs ("n", 0, "Mine", true, true, false));
        EXPECT_EQ (f.presetName(), "n");
        EXPECT_EQ (pcTable(), c.after);
        const auto config = writtenConfig (writesBefore);
        // A write is expected in both cases, even where the table did not change.
        ASSERT_NE (config, nullptr);
        EXPECT_EQ (savedPCs (config.get()), c.after);
        // With no number bound, getPC("n") is -1, so the second case waits for the editor to show
        // -1.
        EXPECT_TRUE (kel::test::pumpUntil ([&] { return f.pcValue() == MidiMapper::getPC ("n"); }));
    }
}

//==============================================================================
TEST (MidiMapperControl, MidiFedAndBlocksPulledWhileTheMessageThreadEditsLearnsAndClears)
{
    // Three threads share this engine: one queues MIDI, one pulls blocks, and this one does the
    // message thread's work. How they interleave is not fixed, so the end of the test checks a
    // rule that must hold for any order and not a particular result.
    ControlFixture f;
    ControlFixture::bind ("VOLUME", byController, 7);
    ControlFixture::bind ("DRONE_ON", byNote, 60, automatic);
    ControlFixture::bind ("CHANTER_SECOND_HARMONY", byController, 21);
    ControlFixture::bind ("GLISSANDO_NOTE", byController, 20);
    setTable ({ { 2, "b" }, { 3, "a" } });

    std::atomic<bool> done { false };
    std::thread midi ([&] {
        for (int i = 0; ! done; ++i)
        {
            // Queued messages are stamped in seconds, while the counter gives milliseconds.
            const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;
            // As 37 and 128 share no factor, i * 37 jumps about the list yet reaches every value
            // in 128 rounds. The last message sweeps all controller numbers, 123, 126 and 127
            // among them, and the program changes run from 1 to 4, of which 2 and 3 start out
            // bound.
            for (const auto& m : { cc (7, i % 128), cc (21, (i * 37) % 128), cc (20, 60 + i % 12), on (60), off (60),
                                   on (70), off (70), pc (1 + i % 4), cc (i % 128, 64) })
                f.engine->addMessageToQueue (m.withTimeStamp (now));
            // The pause limits how fast messages pile up in the queue compared with the blocks
            // that empty it.
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });
    std::atomic<int> blocksPlayed { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, kel::test::EngineFixture::blockSize);
        while (! done)
        {
            f.engine->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, buffer.getNumSamples()));
            // Counted after the block has returned, so a higher count means a block that was
            // played to its end.
            ++blocksPlayed;
        }
    });

    const char* entries[] = { "VOLUME", "DRONE_ON", "CHANTER_SECOND_HARMONY", "TEMPERED" };
    auto& switchType = f.param<KelStringEnumParameter> ("MIDI_CONTROL_SWITCH_TYPE");
    auto& inversed = f.param<KelBoolParameter> ("MIDI_CONTROL_INVERSED");
    auto& ccNote = f.param<KelStringEnumParameter> ("MIDI_CONTROL_CC_NOTE");
    auto& value = f.param<KelNoteParameter> ("MIDI_CONTROL_VALUE");
    // A fixed number of rounds, each meeting a block played since the one
    // before, however the threads are scheduled.
    for (int i = 0; i < 300; ++i)
    {
        // Read before the edits, so the wait at the end of the round is met by a block that
        // finished after the round began.
        const int played = blocksPlayed;
        f.edit (entries[i % 4]);
        // The types have the ids 1 to 3, so i % 3 runs through all of them.
        switchType.setSelectedId (1 + i % 3, false);
        inversed.setValue (i % 2 == 0, false);
        if (i % 3 == 0)
            ccNote.setSelectedId (1 + i % 2, false);
        value.setValue (20 + i % 60, false);
        // The periods 3, 5, 7 and 11 share no factor, so the actions meet in changing
        // combinations: both learns are armed together at every 35th round, for instance.
        if (i % 5 == 0)
            f.param<KelBoolParameter> ("MIDI_CONTROL_LEARN").setValue (true, false);
        if (i % 7 == 0)
            f.param<KelBoolParameter> ("PRESET_PC_LEARN").setValue (true, false);
        if (i % 11 == 0)
            f.mapper.clearPC();
        // No message loop runs by itself during this test, so the poll, the preset timer and the
        // queued callbacks are driven here by hand.
        MessageThreadPoller::pollNow();
        f.engine->timerCallback(); // the preset timer applies what the hits queued
        kel::test::pumpQueued();
        EXPECT_TRUE (
            kel::test::pumpUntil ([&] { return blocksPlayed > played; })); // not ASSERT: the threads must be joined
    }
    // The flag has to be set before the joins, or they would wait for ever. The joins have to come
    // before the fixture goes out of scope, since both threads use its engine.
    done = true;
    midi.join();
    audio.join();

    // Whatever happened, no number and no name is bound twice.
    juce::Array<int> numbers;
    juce::StringArray names;
    for (const auto& [number, name] : pcTable())
    {
        EXPECT_FALSE (numbers.contains (number)) << number;
        EXPECT_FALSE (names.contains (name)) << name;
        numbers.add (number);
        names.add (name);
    }
}

// Each message carries a data byte above 127 or lacks its data bytes. It must be dropped whole: no
// lamp, no learning, no change to the table and no note.
TEST (MidiMapperControl, MessagesWithDataBytesPast127AreDroppedBeforeTheyIndexAnything)
{
    // Builds the message from bare bytes, because the named JUCE constructors used at the top keep
    // data bytes within 7 bits and could not produce these.
    const auto raw = [] (std::initializer_list<juce::uint8> bytes) {
        return juce::MidiMessage (bytes.begin(), (int) bytes.size());
    };
    // The wire byte 0xc8 is 200. As a program it is number 201 in the table's counting, as a
    // controller or a note it is 200.
    const struct
    {
        const char* what;
        juce::MidiMessage message;
    } cases[] = {
        { "program change 201", raw ({ 0xc0, 0xc8 }) },   { "program change 256", raw ({ 0xc0, 0xff }) },
        { "controller 200", raw ({ 0xb0, 0xc8, 0x40 }) }, { "controller value 255", raw ({ 0xb0, 0x07, 0xff }) },
        { "note 200", raw ({ 0x90, 0xc8, 0x64 }) },       { "velocity 255", raw ({ 0x90, 0x46, 0xff }) },
        { "a note-on cut short", raw ({ 0x90 }) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ControlFixture f;
        setTable ({ { 2, "b" } });
        // Both learns are armed, so a message that slipped through would be bound and would switch
        // one of them off.
        f.param<KelBoolParameter> ("PRESET_PC_LEARN").setValue (true, false);
        f.param<KelBoolParameter> ("MIDI_CONTROL_LEARN").setValue (true, false);
        MessageThreadPoller::pollNow();
        f.mapper.timerCallback(); // lamps out

        f.block ({ c.message });
        // Neither mark appears: the message was not used, and it was not passed on to the other
        // roles either.
        EXPECT_EQ (f.controlLamp(), 0);
        EXPECT_TRUE (f.param<KelBoolParameter> ("PRESET_PC_LEARN").getValue());
        EXPECT_TRUE (f.param<KelBoolParameter> ("MIDI_CONTROL_LEARN").getValue());
        EXPECT_EQ (pcTable(), (PCTable { { 2, "b" } }));
        EXPECT_EQ (f.currentNote(), -1);

        // Learn has to be off before the closing note, because an entry that takes notes would
        // swallow it and the chanter would stay silent.
        f.param<KelBoolParameter> ("MIDI_CONTROL_LEARN").setValue (false, false);
        f.block ({ on (70) }); // and the engine plays on
        EXPECT_EQ (f.currentNote(), 70);
    }
}
