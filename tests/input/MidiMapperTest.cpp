/*
 * Runs the MIDI mapper inside a real engine and checks which notes, parameter values and log lines
 * come out of the messages it is given. Most tests hand messages straight to the mapper through
 * MapperFixture, while a few play whole engine blocks. Engine parameters are reached through the
 * fixture's param, shared ones through the static lookup in common. Nothing deferred happens by
 * itself: a test polls the message thread, pumps its loop, calls the timer callback or plays a
 * block before it reads the result, and clears earlier pending work first when it wants to know
 * what caused a change.
 */
#include "input/MidiMapper.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelNoteEnumParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "app/KelStringParameter.h"
#include "app/MessageThreadPoller.h"
#include "app/NotationManager.h"
#include "app/SettingsSaver.h"
#include "app/Translation.h"
#include "engine/KelSource.h"
#include "support/EngineFixture.h"
#include "support/TestSupport.h"
#include "support/WavFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace
{
constexpr int blockSize = kel::test::EngineFixture::blockSize;
constexpr double rate = kel::test::EngineFixture::rate;
// Channel 1 is the chanter's start-up choice. The keyboard starts on every channel, so tests that
// need it on channel 2 alone select item 3, the channel plus one.
constexpr int chanterChannel = 1, keyboardChannel = 2, screenChannel = 16;

// With velocity 0 this makes what MIDI treats as a note-off, which the console test relies on.
juce::MidiMessage on (int channel, int note, int velocity = 100)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
}
juce::MidiMessage off (int channel, int note)
{
    return juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0);
}

// A chanter of a few notes only (68 to 73 unless told), in a preset of its
// own: the notes it lacks are redirected.
void writeGappedChanter (const juce::File& root, int lowest = 68, int highest = 73)
{
    // One sine serves as the sound of every sample, since the tests look at which notes exist and
    // not at how they differ in sound.
    kel::test::writeSoundFile (root.getChildFile ("t.wav"), 8000, 1, rate,
                               [] (int, int i) { return 0.3f * (float) std::sin (i * 0.06); });
    // The reference note is 70 whatever range is written. The default range 68 to 73 contains it,
    // but a range of 60 to 65 leaves the instrument without its own reference.
    juce::String instrument = "<KEL_INSTRUMENT NAME=\"Gaps\" Bb3=\"70\">";
    juce::String voice = "<VOICE ISCHANTER=\"1\">";
    // Both ends are included, so 68 to 73 gives six samples. The two texts grow together because
    // each NOTE of the voice finds its sample by name, N68 for note 68.
    for (int note = lowest; note <= highest; ++note)
    {
        instrument << "<SAMPLE><NAME>N" << note << "</NAME><FILE>t.wav</FILE><FREQ>440</FREQ><NOTE>" << note
                   << "</NOTE></SAMPLE>";
        voice << "<NOTE INSTRUMENT=\"Gaps\" SAMPLE=\"N" << note << "\"/>";
    }
    root.getChildFile ("gaps.CHT").replaceWithText (instrument + "</KEL_INSTRUMENT>");
    // MODE 0 is the mode that the list shows as item 10, mixolydian, once this preset is loaded.
    root.getChildFile ("gaps.PST")
        .replaceWithText ("<KEL_PRESET_LIST><LIST_GROUP NAME=\"Test\">"
                          "<PRESET NAME=\"gaps\" VERSION=\"3\" MODE=\"0\">"
                          + voice + "</VOICE></PRESET></LIST_GROUP></KEL_PRESET_LIST>");
}

// An engine and its mapper on a data folder, messages handed to the mapper
// as the audio block does.
class MapperFixture : public kel::test::EngineFixture
{
public:
    // The base class is built first, so the files are written and the engine exists before its
    // mapper is fetched. With factory false the preset written by addFiles is the one that gets
    // loaded.
    explicit MapperFixture (const std::function<void (const juce::File&)>& addFiles = {}, bool factory = true)
        : EngineFixture (factory, addFiles), mapper (engine->getMapper())
    {
        // Runs what start-up left for the message thread, so that it does not land in the middle
        // of a test.
        MessageThreadPoller::pollNow();
    }

    /** The mapper's answer, and the message as it left. */
    bool send (juce::MidiMessage& message) { return mapper->processMidiMessage (message); }

    /** The note the engine takes from a message answered true, or -1 when answered false. */
    int noteFor (juce::MidiMessage message)
    {
        // The message is a copy, so the caller's own stays as it was. The mapper must process it
        // before the rewritten note is read, and the conditional guarantees that order.
        return mapper->processMidiMessage (message) ? mapper->getRewrittenNote() : -1;
    }

    // 0 is out, 1 means the role used a message, 2 that it saw one and let it pass, and 3 that
    // both happened since the last tick.
    int lamp (const char* name) { return (int) param<KelDoubleParameter> (name).getValue(); }

    // Takes the list's item id, not the mode id. From 10 up the item is the mode id plus 10, so 11
    // selects mode 1; 9 is the plain chanter mode and 8 the custom table. False lets the mapper
    // react to the change at once.
    void selectMode (int item) { param<KelStringEnumParameter> ("MIDI_CHANTER_MODE").setSelectedId (item, false); }

    // Borrowed from the engine, so it is valid only as long as the fixture.
    MidiMapper* mapper;
};

// Throws with the parameter's name when the name is unknown or the type is not Kind: the cast
// gives null in both cases, and the test fails with that name instead of reading through a null
// pointer.
template <typename Kind> Kind& common (const char* name)
{
    auto* p = dynamic_cast<Kind*> (KelParameterManager::getCommonParameter (name));
    if (p == nullptr)
        throw std::runtime_error (name);
    return *p;
}

// Keeps the order of the list, so indexOf on the result gives an item's position.
juce::Array<int> itemIds (const KelEnumParameter& list)
{
    juce::Array<int> ids;
    for (int i = 0; i < list.getNumItems(); ++i)
        ids.add (list.getItemId (i));
    return ids;
}

bool configSaveAsked()
{
    return KelParameterManager::getConfigSaver()->isSavePending();
}

/** Asked for, or already written by the poller while the message loop ran. */
bool configSavedSince (int writesBefore)
{
    // A pending save disappears once it is written, so the number of writes is looked at as well.
    // writesBefore has to be read before the change under test.
    return configSaveAsked() || KelParameterManager::getConfigSaver()->getNumWrites() > writesBefore;
}
} // namespace

//==============================================================================
TEST (MidiMapper, StartUpFillsTheChannelListsAndBothDefinitionLists)
{
    MapperFixture f;

    for (const char* name : { "MIDI_CHANTER_CHANNEL", "MIDI_KEYBOARD_CHANNEL", "MIDI_CONTROL_CHANNEL" })
    {
        SCOPED_TRACE (name);
        auto& list = common<KelStringEnumParameter> (name);
        ASSERT_EQ (list.getNumItems(), 16); // "_all" and 1 to 15: 16 belongs to the on-screen keyboards
        EXPECT_EQ (list.getItemKey (0), "_all");
        for (int c = 1; c <= 15; ++c)
        {
            // Item ids run one ahead of the channels: channel 1 is item 2 and channel 15 is item
            // 16, because "_all" takes the first place.
            EXPECT_EQ (list.getItemId (c), c + 1);
            EXPECT_EQ (list.getItemKey (c), juce::String (c));
        }
    }
    // Item 2 is channel 1, while item 1 is "_all". At start-up only the chanter is tied to a
    // single channel.
    EXPECT_EQ (common<KelStringEnumParameter> ("MIDI_CHANTER_CHANNEL").getSelectedId(), 2);
    EXPECT_EQ (common<KelStringEnumParameter> ("MIDI_KEYBOARD_CHANNEL").getSelectedId(), 1);
    EXPECT_EQ (common<KelStringEnumParameter> ("MIDI_CONTROL_CHANNEL").getSelectedId(), 1);

    auto& defaults = common<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_DEFAULT");
    ASSERT_EQ (defaults.getNumItems(), MidiMapper::getControllerTab().size());
    for (int i = 0; i < MidiMapper::getControllerTab().size(); ++i)
    {
        EXPECT_EQ (defaults.getItemId (i), MidiMapper::getControllerTab()[i]->getId());
        EXPECT_EQ (defaults.getItemKey (i), MidiMapper::getControllerTab()[i]->getName());
    }
    EXPECT_EQ (defaults.getSelectedId(), MidiMapper::genericControlerId);

    auto& current = f.param<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_CURRENT");
    // The preset's list holds the default item and then every definition, so it is one longer and
    // a definition at position i of the default list stands at i + 1.
    ASSERT_EQ (current.getNumItems(), defaults.getNumItems() + 1);
    EXPECT_EQ (current.getItemId (0), MidiMapper::defaultControlerItem);
    EXPECT_EQ (current.getItemKey (0), "_default_midi_chanter");
    EXPECT_EQ (itemIds (current).getLast(), itemIds (defaults).getLast());

    ASSERT_NE (f.mapper->getCurrentControler(), nullptr);
    EXPECT_EQ (f.mapper->getCurrentControler()->getId(), MidiMapper::genericControlerId);
    EXPECT_EQ (common<KelNoteParameter> ("MIDI_BB3_EQUIV").getValue(), 70);
}

TEST (MidiMapper, DefinitionsFromTheDataFolderJoinInNameOrderAndBadOnesAreDropped)
{
    // The body is valid in every file made with this, so it is the attributes, or the file's
    // extension, that decide whether the definition is kept.
    const auto definition = [] (const juce::String& attributes) {
        return "<MIDI_CONTROLEUR " + attributes + "><NOTE midi=\"70\"/><NOTE midi=\"72\"/></MIDI_CONTROLEUR>";
    };
    MapperFixture f ([&] (const juce::File& root) {
        // create() also makes the missing folders deep and er. The file lies two levels down and
        // has a lower-case extension, and it must be found all the same.
        root.getChildFile ("deep/er/hevia2.ctm").create();
        root.getChildFile ("deep/er/hevia2.ctm")
            .replaceWithText (definition ("name=\"Hevia\" id=\"500\" fondamental=\"70\""));
        root.getChildFile ("Aardvark.CTM")
            .replaceWithText (definition ("name=\"Aardvark\" id=\"501\" fondamental=\"70\""));
        root.getChildFile ("noname.CTM").replaceWithText (definition ("id=\"502\" fondamental=\"70\""));
        root.getChildFile ("noid.CTM").replaceWithText (definition ("name=\"No id\" fondamental=\"70\""));
        // The next two files are well formed but carry ids a definition may not use, 1 and 1000,
        // so both are dropped.
        root.getChildFile ("reserved.CTM")
            .replaceWithText (definition ("name=\"Reserved\" id=\"1\" fondamental=\"70\""));
        root.getChildFile ("item.CTM").replaceWithText (definition ("name=\"Item\" id=\"1000\" fondamental=\"70\""));
        // A NOTE without its midi attribute makes the whole definition unusable, not just that
        // note.
        root.getChildFile ("nomidi.CTM")
            .replaceWithText ("<MIDI_CONTROLEUR name=\"No midi\" id=\"503\"><NOTE/></MIDI_CONTROLEUR>");
        root.getChildFile ("broken.CTM").replaceWithText ("Broken: name=\"Broken\" id=\"504\", and no XML");
        // The content would do, but only the .CTM extension, in either case, marks a definition.
        root.getChildFile ("other.txt").replaceWithText (definition ("name=\"Other\" id=\"505\" fondamental=\"70\""));
    });

    juce::StringArray names;
    for (auto* controler : MidiMapper::getControllerTab())
        names.add (controler->getName());
    EXPECT_EQ (names[0], "Aardvark");
    // indexOf finds the first of two equal names. The built-in Hevia, id 16, must be that one, and
    // the one from the folder, id 500, must follow it directly.
    const int hevia = names.indexOf ("Hevia");
    ASSERT_GE (hevia, 0);
    EXPECT_EQ (MidiMapper::getControllerTab()[hevia]->getId(), 16); // the built-in one first
    EXPECT_EQ (names[hevia + 1], "Hevia");
    EXPECT_EQ (MidiMapper::getControllerTab()[hevia + 1]->getId(), 500);
    for (const char* dropped : { "No id", "Reserved", "Item", "No midi", "Broken", "Other" })
        EXPECT_FALSE (names.contains (dropped)) << dropped;

    // Both lists have to show the order of the controller table: 501 before 16, and 500 right
    // behind 16.
    for (auto* list : { &common<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_DEFAULT"),
                        &f.param<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_CURRENT") })
    {
        const auto ids = itemIds (*list);
        EXPECT_LT (ids.indexOf (501), ids.indexOf (16));
        EXPECT_EQ (ids.indexOf (500), ids.indexOf (16) + 1);
    }
}

//==============================================================================
TEST (MidiMapper, EachRoleTakesItsChannelAndLightsItsLamp)
{
    MapperFixture f;
    auto& chanterList = common<KelStringEnumParameter> ("MIDI_CHANTER_CHANNEL");
    auto& keyboardList = common<KelStringEnumParameter> ("MIDI_KEYBOARD_CHANNEL");
    auto& keyboardOn = common<KelBoolParameter> ("MIDI_KEYBOARD_ON");
    auto& chanterOn = common<KelBoolParameter> ("MIDI_CHANTER_ON");

    const struct
    {
        const char* what;
        int chanterItem; // 1 "_all", else channel + 1
        bool keyboard; // MIDI_KEYBOARD_ON, keyboard channel "_all"
        bool chanter; // MIDI_CHANTER_ON
        juce::MidiMessage message;
        // True means the engine has a note decision to take from the message; false means the
        // mapper took nothing from it.
        bool answer;
        // A start message carries no channel, so it reaches only the roles set to every channel:
        // with the chanter on channel 1 its lamp stays 0 while the keyboard's shows 2. An
        // on-screen note on channel 16 is used without lighting the chanter's or the keyboard's
        // lamp.
        int controlLamp, chanterLamp, keyboardLamp;
    } cases[] = {
        { "chanter note", 2, false, true, on (1, 70), true, 2, 1, 0 },
        { "note on another channel, keyboard off", 2, false, true, on (2, 70), false, 2, 0, 0 },
        { "note on another channel, keyboard on", 2, true, true, on (2, 70), true, 2, 0, 1 },
        { "controller on the chanter channel", 2, true, true, juce::MidiMessage::controllerEvent (1, 7, 3), false, 2, 2,
          2 },
        { "on-screen keyboard note", 2, false, true, on (16, 70), true, 2, 0, 0 },
        { "on-screen controller goes on", 1, true, true, juce::MidiMessage::controllerEvent (16, 7, 3), false, 2, 2,
          2 },
        { "no channel, chanter on one channel", 2, true, true, juce::MidiMessage::midiStart(), false, 2, 0, 2 },
        { "no channel, chanter on every channel", 1, false, true, juce::MidiMessage::midiStart(), false, 2, 2, 0 },
        { "chanter role off", 2, false, false, on (1, 70), false, 2, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        chanterList.setSelectedId (c.chanterItem, true);
        keyboardOn.setValue (c.keyboard, true);
        keyboardList.setSelectedId (1, true);
        chanterOn.setValue (c.chanter, true);
        // The tick puts the lamps out, so the values read below come from this row's message
        // alone.
        f.mapper->timerCallback();

        // send() may rewrite the message, and the table is const, so a copy goes in.
        auto message = c.message;
        EXPECT_EQ (f.send (message), c.answer);
        EXPECT_EQ (f.lamp ("MIDI_CONTROL_ACTIVITY"), c.controlLamp);
        EXPECT_EQ (f.lamp ("MIDI_CHANTER_ACTIVITY"), c.chanterLamp);
        EXPECT_EQ (f.lamp ("MIDI_KEYBOARD_ACTIVITY"), c.keyboardLamp);
    }

    // Used and passed between two ticks make 3; the tick puts every lamp out.
    chanterList.setSelectedId (2, true);
    // The last row left the chanter role off, and it must be on again for its lamp to light.
    chanterOn.setValue (true, true);
    f.mapper->timerCallback();
    auto note = on (1, 70);
    auto controller = juce::MidiMessage::controllerEvent (1, 7, 3);
    f.send (note);
    f.send (controller);
    // The note was used, which is 1, and the controller passed, which is 2; together they show 3.
    EXPECT_EQ (f.lamp ("MIDI_CHANTER_ACTIVITY"), 3);
    f.mapper->timerCallback();
    for (const char* lamp : { "MIDI_CONTROL_ACTIVITY", "MIDI_CHANTER_ACTIVITY", "MIDI_KEYBOARD_ACTIVITY" })
        EXPECT_EQ (f.lamp (lamp), 0) << lamp;
}

//==============================================================================
TEST (MidiMapper, TheKeyboardPlaysTheLastKeyHeld)
{
    MapperFixture f;
    common<KelBoolParameter> ("MIDI_KEYBOARD_ON").setValue (true, true);
    // The list item is the channel plus one, so channel 2 is item 3.
    common<KelStringEnumParameter> ("MIDI_KEYBOARD_CHANNEL").setSelectedId (keyboardChannel + 1, true);
    auto& detune = common<KelDoubleParameter> ("MIDI_KEYBOARD_DETUNE");
    detune.setValue (2, true);

    struct Step
    {
        juce::MidiMessage in;
        int note, velocity; // what the engine is handed: a note-on of note at velocity
    };
    // Traced with a transposition of 2: 60, 64 and 67 pile up and sound as 62, 66 and 69.
    // Releasing 64 takes it out of the middle and 67 keeps sounding; releasing 67 uncovers 60, as
    // 64 is already gone.
    const Step steps[] = {
        { on (keyboardChannel, 60, 30), 62, 30 }, { on (keyboardChannel, 64, 40), 66, 40 },
        { on (keyboardChannel, 67, 50), 69, 50 }, { off (keyboardChannel, 64), 69, 50 }, // not the top: the top goes on
        { off (keyboardChannel, 67), 62, 30 }, // back to 60, with its own velocity
        { off (keyboardChannel, 60), 62, 0 }, // the last key: the chanter is released
    };
    for (const auto& s : steps)
    {
        auto m = s.in;
        ASSERT_TRUE (f.send (m)) << s.in.getDescription();
        // A release leaves as a note-on too, either of the key that takes over or, for the last
        // key, with velocity 0. The true argument makes JUCE count velocity 0 as a note-on.
        EXPECT_TRUE (m.isNoteOn (true));
        EXPECT_EQ (m.getNoteNumber(), s.note) << s.in.getDescription();
        EXPECT_EQ (f.mapper->getRewrittenNote(), s.note);
        EXPECT_EQ ((int) m.getVelocity(), s.velocity) << s.in.getDescription();
    }

    // A key struck again while held sounds, but keeps its place in the stack.
    for (auto m : { on (keyboardChannel, 60), on (keyboardChannel, 64), on (keyboardChannel, 60) })
        f.send (m);
    // 60 and 64 are held, each once, although 60 was struck twice. Letting go of 64 therefore
    // hands over to 60, which sounds as 62.
    auto release = off (keyboardChannel, 64);
    EXPECT_TRUE (f.send (release));
    EXPECT_EQ (release.getNoteNumber(), 62);
    EXPECT_GT (release.getVelocity(), 0);

    // The on-screen keyboards ignore the transposition and the keyboard switch.
    auto last = off (keyboardChannel, 60);
    // Empties the stack before the keyboard is switched off, so no held key reaches into the
    // on-screen checks.
    f.send (last);
    common<KelBoolParameter> ("MIDI_KEYBOARD_ON").setValue (false, true);
    // 50 comes out as 50 and not 52, with the keyboard role off.
    EXPECT_EQ (f.noteFor (on (screenChannel, 50)), 50);
    EXPECT_EQ (f.noteFor (off (screenChannel, 50)), 50);
    common<KelBoolParameter> ("MIDI_KEYBOARD_ON").setValue (true, true);

    // The wheel bends without the chanter's jump filter; controllers pass.
    auto& bend = f.param<KelDoubleParameter> ("PITCHBEND");
    auto wheel = juce::MidiMessage::pitchWheel (keyboardChannel, 8192);
    EXPECT_TRUE (f.send (wheel)); // used: the engine's note decision skips it
    // For the chanter a jump from 8192 to 0 would be ignored. The keyboard applies it, and the
    // factor is a semitone down, two to the power of -1/12.
    wheel = juce::MidiMessage::pitchWheel (keyboardChannel, 0);
    f.send (wheel);
    EXPECT_NEAR (bend.getValue(), 0.943874, 1e-6);
    // Puts out the lamps lit by the notes and the wheel, so the controller alone shows as 2 and
    // not 3.
    f.mapper->timerCallback();
    auto controller = juce::MidiMessage::controllerEvent (keyboardChannel, 1, 64);
    EXPECT_FALSE (f.send (controller));
    EXPECT_EQ (f.lamp ("MIDI_KEYBOARD_ACTIVITY"), 2);
}

TEST (MidiMapper, KeyboardNotesNeverWrapAndTheLastReleaseEndsTheNoteThatSounds)
{
    MapperFixture f;
    common<KelBoolParameter> ("MIDI_KEYBOARD_ON").setValue (true, true);
    common<KelStringEnumParameter> ("MIDI_KEYBOARD_CHANNEL").setSelectedId (keyboardChannel + 1, true);
    auto& detune = common<KelDoubleParameter> ("MIDI_KEYBOARD_DETUNE");

    // A release before any key names nothing.
    auto release = off (keyboardChannel, 60);
    EXPECT_FALSE (f.send (release));

    // Transposed below 0: no instrument has it, so the chanter falls silent.
    detune.setValue (-36, true);
    // 20 - 36 is -16. The message is still answered true, because the engine has to act on it by
    // falling silent.
    auto low = on (keyboardChannel, 20);
    EXPECT_TRUE (f.send (low));
    EXPECT_EQ (f.mapper->getRewrittenNote(), MidiMapper::noSuchNote);
    release = off (keyboardChannel, 20);
    EXPECT_FALSE (f.send (release)); // nothing of this key sounds

    // The transposition changes while a key is held: its release still ends it.
    detune.setValue (2, true);
    // The key sounds as 60 + 2. With the transposition then at 5, a release worked out afresh
    // would name 65 and leave 62 sounding.
    EXPECT_EQ (f.noteFor (on (keyboardChannel, 60)), 62);
    detune.setValue (5, true);
    EXPECT_EQ (f.noteFor (off (keyboardChannel, 60)), 62);
}

//==============================================================================
TEST (MidiMapper, TheChanterWheelBendsASemitoneAndIgnoresAJumpToZero)
{
    const struct
    {
        // Sent in turn to one mapper. A 0 is ignored straight after 8192, but taken when 4000 came
        // in between; with nothing before it, the last value counts as 8192 and the 0 is ignored
        // as well.
        std::vector<int> values;
        // The full range spans a semitone either way, so 16383 gives two to the power of 1/12,
        // 1.059463. The middle of 0 to 16383 is 8191.5, which is why 8192 gives 1.000004 and not
        // 1.
        double bend;
        int lastApplied;
    } cases[] = {
        { { 16383 }, 1.059463, 16383 },  { { 8192 }, 1.000004, 8192 },       { { 4000 }, 0.970876, 4000 },
        { { 8192, 0 }, 1.000004, 8192 }, { { 8192, 4000, 0 }, 0.943874, 0 }, { { 0 }, 1.0, 8192 }, // 8192 before any
    };
    for (const auto& c : cases)
    {
        // The mapper remembers the last wheel value it applied, so each sequence needs a new one.
        MapperFixture f;
        auto& bend = f.param<KelDoubleParameter> ("PITCHBEND");
        for (const int v : c.values)
        {
            auto wheel = juce::MidiMessage::pitchWheel (chanterChannel, v);
            EXPECT_TRUE (f.send (wheel)); // used: the engine's note decision skips it
        }
        // The tolerance is tighter than six decimals, so the expected figures must be rounded just
        // as the parameter holds them.
        EXPECT_NEAR (bend.getValue(), c.bend, 1e-9) << c.values.back();
        EXPECT_EQ (f.mapper->getLastChanterPitchWheel(), c.lastApplied);
    }

    // Switched off, the wheel goes on to the keyboard role.
    MapperFixture f;
    f.param<KelBoolParameter> ("MIDI_CHANTER_PITCHBEND").setValue (false, true);
    // The keyboard channel is still "_all", so the wheel on channel 1 reaches that role after the
    // chanter has let it go. Both roles pass it on and the bend stays at 1.
    common<KelBoolParameter> ("MIDI_KEYBOARD_ON").setValue (true, true);
    auto wheel = juce::MidiMessage::pitchWheel (chanterChannel, 16383);
    f.send (wheel);
    EXPECT_EQ (f.lamp ("MIDI_CHANTER_ACTIVITY"), 2);
    EXPECT_EQ (f.lamp ("MIDI_KEYBOARD_ACTIVITY"), 2);
    EXPECT_DOUBLE_EQ (f.param<KelDoubleParameter> ("PITCHBEND").getValue(), 1.0);
}

TEST (MidiMapper, ChanterNotesFollowTheSelectedMode)
{
    MapperFixture f; // the generic chanter sends 70 for the reference; the factory chanter has it at 70

    const struct
    {
        const char* mode;
        int item;
        // device is the note sent, instrument the note played. Two device notes may meet on one:
        // under aeolian_c both 68 and 69 play 67. Notes beyond the table, such as 40 and 95, stay
        // as they are.
        int device, instrument;
    } cases[] = {
        { "mixolydian", 10, 71, 72 },
        { "mixolydian", 10, 73, 74 },
        { "mixolydian", 10, 81, 80 },
        { "mixolydian", 10, 70, 70 },
        { "dorian", 11, 74, 73 },
        { "dorian", 11, 58, 58 },
        { "dorian", 11, 86, 85 },
        { "aeolian_c", 14, 68, 67 },
        { "aeolian_c", 14, 69, 67 },
        { "outside the table", 10, 95, 95 },
        { "outside the table", 10, 40, 40 },
        { "chanter mode", 9, 73, 73 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " " + juce::String (c.device));
        // Selecting item 9, the chanter mode, switches the alteration off, so it is switched on
        // before each mode is chosen and the rows do not depend on their order.
        f.param<KelBoolParameter> ("MIDI_CHANTER_ALTERATION").setValue (true, false);
        f.selectMode (c.item);
        // The translation is asked for on its own first; the note-on and the note-off sent below
        // must then agree with it.
        EXPECT_EQ (f.mapper->translateChanterToInstrumentNote (c.device), c.instrument);
        auto m = on (chanterChannel, c.device);
        ASSERT_TRUE (f.send (m));
        EXPECT_EQ (m.getNoteNumber(), c.instrument);
        auto release = off (chanterChannel, c.device);
        ASSERT_TRUE (f.send (release));
        EXPECT_EQ (release.getNoteNumber(), c.instrument);
    }
}

TEST (MidiMapper, SelectingModes)
{
    MapperFixture f;
    auto& mode = f.param<KelStringEnumParameter> ("MIDI_CHANTER_MODE");
    auto& alteration = f.param<KelBoolParameter> ("MIDI_CHANTER_ALTERATION");
    f.selectMode (11);
    // Item 11 stands for mode id 1, and the checks below use both numbers.
    ASSERT_EQ (f.mapper->getCurrentModeId(), 1);

    // An id without a mode leaves one warning and changes neither the mode nor the list.
    f.mapper->setCurrentModeById (99);
    ASSERT_EQ (f.warnings.warnings.size(), 1u);
    EXPECT_EQ (f.warnings.warnings[0].title, "Kelmara");
    EXPECT_EQ (f.warnings.warnings[0].message, "Chanter mode not found");
    EXPECT_EQ (f.mapper->getCurrentModeId(), 1);
    EXPECT_EQ (mode.getSelectedId(), 11);

    // Choosing a mode that exists adds no second warning.
    f.mapper->setCurrentModeById (1);
    EXPECT_EQ (f.warnings.warnings.size(), 1u);

    // "Chanter mode" switches scale modification off; the list shows the
    // first mode, hidden, ready for when it comes back.
    for (const int before : { 11, 10 })
    {
        // The pass before ended with the alteration off. The second pass starts from item 10, the
        // very item the list must end on, so the change has to work without the selection moving.
        alteration.setValue (true, false);
        f.selectMode (before);
        f.selectMode (9);
        EXPECT_FALSE (alteration.getValue());
        EXPECT_EQ (mode.getSelectedId(), 10) << before;
        EXPECT_TRUE (mode.isUseless());
        // Under mixolydian 71 would give 72; with the alteration off it stays 71.
        EXPECT_EQ (f.mapper->translateChanterToInstrumentNote (71), 71);
    }
}

TEST (MidiMapper, UnplayableNotesAreRedirectedAndAlteredNoteByNote)
{
    // Without the factory data the gapped preset is the one loaded, which the next line confirms
    // before anything depends on it.
    MapperFixture f ([] (const juce::File& root) { writeGappedChanter (root); }, false);
    ASSERT_EQ (f.param<KelStringParameter> ("PRESET_NAME").getValue(), "gaps");
    auto& outNotes = f.param<KelNoteEnumParameter> ("MIDI_CHANTER_OUT_NOTE");
    auto& inNotes = f.param<KelNoteEnumParameter> ("MIDI_CHANTER_IN_NOTE");
    auto& detune = f.param<KelDoubleParameter> ("MIDI_CHANTER_DETUNE");
    auto& mode = f.param<KelStringEnumParameter> ("MIDI_CHANTER_MODE");
    ASSERT_EQ (mode.getSelectedId(), 10); // mixolydian

    // 73 is offset 3, mixolydian's 74, which this chanter lacks: the best
    // playable note below, 72.
    EXPECT_EQ (f.noteFor (on (chanterChannel, 73)), 72);
    // 94 lies far above the chanter and still comes down to 72, while 69 goes to 68.
    EXPECT_EQ (f.mapper->translateChanterToInstrumentNote (94), 72);
    EXPECT_EQ (f.mapper->translateChanterToInstrumentNote (69), 68);

    // The note lists: what the device sends, what the chanter plays, moved notes marked.
    ASSERT_EQ (inNotes.getNumItems(), 27);
    // Positions count from 0 with the device's 68 first, so position 5 is 73 and position 2 is the
    // reference, 70.
    EXPECT_EQ (inNotes.getItemNote (5), 73);
    EXPECT_EQ (outNotes.getItemNote (5), 72);
    // The mark is set in both lists where the played note differs from the sent one. 73 becomes 72
    // and is marked; 70 stays 70 and is not.
    EXPECT_TRUE (outNotes.getItemMark (5));
    EXPECT_TRUE (inNotes.getItemMark (5));
    EXPECT_EQ (outNotes.getItemNote (2), 70);
    EXPECT_FALSE (outNotes.getItemMark (2));

    // The chanter's note-on selected its item; the editor shows its shift.
    EXPECT_EQ (outNotes.getSelectedId(), 6);
    // The shift is the played note less the sent one: 72 - 73.
    EXPECT_EQ (detune.getValue(), -1);

    // Moved a semitone further down, the note plays 71 through the custom table.
    detune.setValue (-2, false);
    EXPECT_EQ (mode.getSelectedId(), 8);
    EXPECT_EQ (f.mapper->getCurrentModeId(), MidiTransposer::customId);
    EXPECT_EQ (f.mapper->translateChanterToInstrumentNote (73), 71);
    EXPECT_EQ (outNotes.getItemNote (5), 71);
    EXPECT_EQ (f.param<KelNoteParameter> ("NEXT_NOTE").getValue(), 71); // heard at once
    EXPECT_TRUE (f.param<KelBoolParameter> ("PRESET_MODIFIED").getValue());

    // The factory default preset keeps its notes as they are.
    f.param<KelStringParameter> ("PRESET_NAME").setValue (KelSource::defaultPresetName, true);
    // Selecting the mode again makes the mapper work out its table under the new preset name. 73
    // now gives mixolydian's 74, which the gapped chanter lacks.
    f.selectMode (10);
    EXPECT_EQ (f.mapper->translateChanterToInstrumentNote (73), 74);
}

TEST (MidiMapper, RedirectionLeavesANoteAloneWhenNothingIsPlayable)
{
    // A device whose notes this chanter (60 to 65, reference 70 missing too)
    // has none of: the search ends after its last note and the reference.
    MapperFixture f (
        [] (const juce::File& root) {
            // Neither the device's 100 and 101 nor the reference 70 lies within 60 to 65, so the
            // search for a playable note finds none.
            writeGappedChanter (root, 60, 65);
            root.getChildFile ("far.CTM").replaceWithText (
                "<MIDI_CONTROLEUR name=\"Far\" id=\"600\" fondamental=\"70\"><NOTE midi=\"100\"/><NOTE midi=\"101\"/></MIDI_CONTROLEUR>");
            root.getChildFile ("high.CTM")
                .replaceWithText (
                    "<MIDI_CONTROLEUR name=\"High\" id=\"601\" fondamental=\"300\"><NOTE midi=\"100\"/></MIDI_CONTROLEUR>");
        },
        false);
    f.param<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_CURRENT").setSelectedId (600, false);
    ASSERT_EQ (f.mapper->getCurrentControler()->getId(), 600);
    // With no note to fall back on, the device note goes through unchanged.
    EXPECT_EQ (f.mapper->translateChanterToInstrumentNote (100), 100);
    EXPECT_EQ (f.mapper->translateChanterToInstrumentNote (101), 101);

    // A reference note beyond MIDI leaves the learnt one alone.
    f.param<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_CURRENT").setSelectedId (601, false);
    EXPECT_EQ (f.mapper->getCurrentControler()->getId(), 601);
    EXPECT_EQ (common<KelNoteParameter> ("MIDI_BB3_EQUIV").getValue(), 70);
}

//==============================================================================
TEST (MidiMapper, TheReferenceNoteIsLearntFromTheNextNotesForFiveSeconds)
{
    MapperFixture f;
    auto& learn = f.param<KelBoolParameter> ("MIDI_CHANTER_LEARN");
    auto& timerText = f.param<KelStringParameter> ("MIDI_CHANTER_LEARN_TIMER");
    auto& reference = common<KelNoteParameter> ("MIDI_BB3_EQUIV");
    EXPECT_TRUE (timerText.isUseless());

    learn.setValue (true, false);
    EXPECT_FALSE (timerText.isUseless());
    // Clears any save asked for so far, so the one found after the two notes must come from
    // learning.
    MessageThreadPoller::pollNow();
    ASSERT_FALSE (configSaveAsked());

    // Both notes go to the engine as they are; the last one is the reference.
    EXPECT_EQ (f.noteFor (on (chanterChannel, 72)), 72);
    // This second note replaces the 72 learnt just before, so the learn stays open after the first
    // note.
    EXPECT_EQ (f.noteFor (on (chanterChannel, 70)), 70);
    EXPECT_EQ (reference.getValue(), 70);
    EXPECT_TRUE (configSaveAsked());
    // Clears that save too; the one checked after the countdown is then a new request.
    MessageThreadPoller::pollNow();

    // Whole seconds left, rounded up: "5" for ticks 1 to 4, "4" from tick 5 ... "0" at tick 25.
    for (int tick = 1; tick <= 25; ++tick)
    {
        f.mapper->timerCallback();
        // 25 ticks make five seconds, so one is 200 ms. The division drops the remainder: tick 4
        // gives 5 - 0, tick 5 gives 5 - 1 and tick 25 gives 0.
        EXPECT_EQ (timerText.getValue(), juce::String (5 - tick / 5)) << "tick " << tick;
        EXPECT_EQ (learn.getValue(), tick < 25) << "tick " << tick;
    }
    EXPECT_TRUE (timerText.isUseless());
    EXPECT_TRUE (configSaveAsked());
    // One tick more after the end must not take the text below zero.
    f.mapper->timerCallback();
    EXPECT_EQ (timerText.getValue(), "0");

    // A note-off after the learn ends the note its note-on became.
    EXPECT_EQ (f.noteFor (off (chanterChannel, 72)), 72);
}

//==============================================================================
TEST (MidiMapper, ADefaultDefinitionBringsItsChannelsAndBindings)
{
    MapperFixture f;
    auto& defaults = common<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_DEFAULT");
    auto& morvin = f.param<KelBoolParameter> ("SENSOR_IS_MORVIN");
    // Holds the MIDI binding of DRONE_ON, whereas param would give the parameter itself.
    auto* drone = KelParameterManager::getMIDIParameter ("DRONE_ON");
    auto* glissando = KelParameterManager::getMIDIParameter ("GLISSANDO");
    auto* glissandoNote = KelParameterManager::getMIDIParameter ("GLISSANDO_NOTE");
    EXPECT_TRUE (morvin.isUseless());

    const struct
    {
        const char* name;
        // chanterItem 4 is channel 3 and controlItem 1 is every channel. -1 in the glissando
        // columns means that the row does not check those bindings.
        int id, chanterItem, controlItem, reference, drone, droneSwitch, glissando, glissandoNote;
        bool sensor;
        int pc;
    } cases[] = {
        { "Hevia", 16, 4, 1, 60, 36, KelMIDIParameter::momentary, -1, -1, false, 1 },
        { "Morvin - GHB standard", 131015, 4, 1, 70, 34, KelMIDIParameter::automatic, 115, 114, true, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Any older save is written first and the writes are counted before the selection, so what
        // configSavedSince finds belongs to this definition.
        MessageThreadPoller::pollNow();
        const int writesBefore = KelParameterManager::getConfigSaver()->getNumWrites();
        defaults.setSelectedId (c.id, false);
        // A new default takes effect once the message loop has run, so the test waits for it
        // before it reads channels and bindings.
        ASSERT_TRUE (kel::test::pumpUntil ([&] { return f.mapper->getCurrentControler()->getId() == c.id; }));

        EXPECT_EQ (common<KelStringEnumParameter> ("MIDI_CHANTER_CHANNEL").getSelectedId(), c.chanterItem);
        EXPECT_EQ (common<KelStringEnumParameter> ("MIDI_CONTROL_CHANNEL").getSelectedId(), c.controlItem);
        EXPECT_EQ (common<KelNoteParameter> ("MIDI_BB3_EQUIV").getValue(), c.reference);
        // The drone is bound to a note and not to a controller, so the value checked next is a
        // note number: 36 for the first row.
        EXPECT_FALSE (drone->isMidiCC());
        EXPECT_EQ (drone->getMidiCCValue(), c.drone);
        EXPECT_EQ (drone->getSwitchType(), c.droneSwitch);
        EXPECT_FALSE (drone->isInverted());
        if (c.glissando >= 0)
        {
            EXPECT_TRUE (glissando->isMidiCC());
            EXPECT_EQ (glissando->getMidiCCValue(), c.glissando);
            EXPECT_EQ (glissandoNote->getMidiCCValue(), c.glissandoNote);
            EXPECT_EQ (glissandoNote->getSwitchType(), KelMIDIParameter::momentary);
        }
        EXPECT_EQ (! morvin.isUseless(), c.sensor);
        EXPECT_EQ (f.mapper->isCurrentControlerRaw(), c.sensor);
        EXPECT_EQ (f.mapper->getFingeringPC(), c.pc);
        // The first item shows the translated label followed by the default definition's name, so
        // it has to change with each row.
        EXPECT_EQ (f.param<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_CURRENT").getItemValue (0),
                   Translation::translate ("_default_midi_chanter") + " (" + c.name + ")");
        EXPECT_TRUE (configSavedSince (writesBefore));
    }

    // A preset's own definition moves no channel and no binding.
    common<KelStringEnumParameter> ("MIDI_CHANTER_CHANNEL").setSelectedId (2, true);
    // Put back to false so that the true checked below can only come from choosing the definition.
    f.param<KelBoolParameter> ("PRESET_MODIFIED").setValue (false, true);
    f.param<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_CURRENT").setSelectedId (16, false);
    EXPECT_EQ (f.mapper->getCurrentControler()->getId(), 16);
    EXPECT_FALSE (f.mapper->isFollowingDefault());
    EXPECT_EQ (common<KelStringEnumParameter> ("MIDI_CHANTER_CHANNEL").getSelectedId(), 2);
    // Still the 34 of the Morvin default, not Hevia's 36.
    EXPECT_EQ (drone->getMidiCCValue(), 34);
    // The reference note does follow a preset's own definition: Hevia's 60 replaces 70.
    EXPECT_EQ (common<KelNoteParameter> ("MIDI_BB3_EQUIV").getValue(), 60);
    EXPECT_TRUE (f.param<KelBoolParameter> ("PRESET_MODIFIED").getValue());

    // An id no definition carries keeps the current one; the default item follows the default.
    f.mapper->setMIDIControllerById (424242, false);
    EXPECT_EQ (f.mapper->getCurrentControler()->getId(), 16);
    f.param<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_CURRENT")
        .setSelectedId (MidiMapper::defaultControlerItem, false);
    // The default was never changed by the preset's choice, so going back to it brings Morvin
    // again.
    EXPECT_EQ (f.mapper->getCurrentControler()->getId(), 131015);
    EXPECT_TRUE (f.mapper->isFollowingDefault());
}

TEST (MidiMapper, TheDefaultItemNamesTheDefaultDefinitionInTheCurrentLanguage)
{
    MapperFixture f;
    auto& current = f.param<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_CURRENT");
    common<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_DEFAULT").setSelectedId (16, false);
    // The text follows the new default only after the loop has run. It must be settled before the
    // language changes, or the next wait could not tell which change it saw.
    ASSERT_TRUE (kel::test::pumpUntil ([&] { return current.getItemValue (0).endsWith (" (Hevia)"); }));

    Translation::setCurrentLanguage (kel::test::utf8 ("français"));
    const auto french = Translation::translate ("_default_midi_chanter") + " (Hevia)";
    // Without a French text the label would fall back to its key, and the comparison below would
    // say nothing about the language.
    ASSERT_NE (french, "_default_midi_chanter (Hevia)");
    EXPECT_TRUE (kel::test::pumpUntil ([&] { return current.getItemValue (0) == french; })) << current.getItemValue (0);
    // The language is set through a static call and would outlast the fixture, so it is set back
    // for the tests that follow.
    Translation::setCurrentLanguage ("english");
}

TEST (MidiMapper, ARecomputationAskedForOffTheMessageThreadRunsAtItsNextPoll)
{
    MapperFixture f;
    ASSERT_EQ (f.mapper->translateChanterToInstrumentNote (71), 72); // mixolydian

    // As a learnt controller would switch scale modification off, from the audio thread.
    std::thread ([&] { f.param<KelBoolParameter> ("MIDI_CHANTER_ALTERATION").setValue (false, false); }).join();
    // The other thread has finished by now, so there is no race: the change is stored, but the
    // translation still follows the old table until the poll.
    EXPECT_EQ (f.mapper->translateChanterToInstrumentNote (71), 72);
    MessageThreadPoller::pollNow();
    EXPECT_EQ (f.mapper->translateChanterToInstrumentNote (71), 71);
    EXPECT_TRUE (f.param<KelStringEnumParameter> ("MIDI_CHANTER_MODE").isUseless());
}

TEST (MidiMapper, APresetStartsFromTheDefaultDefinition)
{
    MapperFixture f;
    // Each setting is moved away from what a new preset starts with, so every check after the
    // reinit sees a real change.
    f.param<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_CURRENT").setSelectedId (16, false);
    f.param<KelBoolParameter> ("MIDI_CHANTER_ALTERATION").setValue (false, true);
    f.param<KelBoolParameter> ("MIDI_CHANTER_PITCHBEND").setValue (false, true);
    f.param<KelBoolParameter> ("MIDI_GLISSANDO").setValue (true, true);

    f.mapper->reinitMidiMapper();
    EXPECT_EQ (f.mapper->getCurrentControler()->getId(), MidiMapper::genericControlerId);
    EXPECT_TRUE (f.mapper->isFollowingDefault());
    EXPECT_EQ (f.param<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_CURRENT").getSelectedId(),
               MidiMapper::defaultControlerItem);
    EXPECT_TRUE (f.param<KelBoolParameter> ("MIDI_CHANTER_ALTERATION").getValue());
    EXPECT_TRUE (f.param<KelBoolParameter> ("MIDI_CHANTER_PITCHBEND").getValue());
    EXPECT_FALSE (f.param<KelBoolParameter> ("MIDI_GLISSANDO").getValue());
}

//==============================================================================
namespace
{
// Kept outside the struct because the clock is a plain function that cannot carry a value of its
// own. Only one ScopedConsoleClock may therefore be in use at a time.
juce::int64 consoleTime = 0;
juce::int64 fixedClock()
{
    return consoleTime;
}

// Sets the console's clock for the length of a test. Declared after the fixture, it is destroyed
// first, so the clock is handed back while the mapper still exists.
struct ScopedConsoleClock
{
    explicit ScopedConsoleClock (juce::int64 t)
    {
        consoleTime = t;
        MidiConsole::setClock (fixedClock);
    }
    ~ScopedConsoleClock() { MidiConsole::setClock (nullptr); }
};
} // namespace

TEST (MidiMapper, TheConsoleLogsEachKindNewestFirst)
{
    MapperFixture f;
    // JUCE counts months from 0, so 11 is December. The last argument asks for local time, which
    // makes the stamp read the same in any time zone.
    const auto t = juce::Time (2026, 11, 17, 9, 5, 3, 7, true).toMilliseconds();
    ScopedConsoleClock clock (t);
    const juce::String stamp = "09:05:03.007     ";
    // Checks the stamp's form by itself first, so a wrong format is not reported as a wrong line
    // in every row.
    ASSERT_EQ (MidiConsole::timeStamp (t), stamp);

    auto& console = f.param<KelStringParameter> ("MIDI_LAST_INPUT");
    auto& lastEvent = f.param<KelStringParameter> ("MIDI_LAST_EVENT");
    auto& active = f.param<KelBoolParameter> ("MIDI_CONSOLE_ACTIVE");
    active.setValue (true, false);
    EXPECT_EQ (console.getValue(), stamp + "Console ON\n");

    // Taken from the notation in use instead of written out, so the expected lines follow it.
    const auto c3 = NotationManager::getNoteName (60);
    const struct
    {
        juce::MidiMessage message;
        // line is what the console gains, event what the last event shows afterwards. Start, stop
        // and channel pressure leave the last event alone, so PB=16383 stays; channel pressure
        // adds no line either. Program 0 is shown as 1, and a note-on with velocity 0 is logged as
        // a note-off.
        juce::String line, event;
    } cases[] = {
        { on (1, 60), stamp + "Canal 1   Note On   \t60   " + c3.paddedRight (' ', 5) + "Velocity 100\n", "ON  " + c3 },
        { off (1, 60), stamp + "Canal 1   Note Off  \t60   " + c3.paddedRight (' ', 5) + "Velocity 0\n", "OFF " + c3 },
        { on (12, 60, 0), stamp + "Canal 12  Note Off  \t60   " + c3.paddedRight (' ', 5) + "Velocity 0\n",
          "OFF " + c3 },
        { juce::MidiMessage::controllerEvent (3, 7, 99), stamp + " Canal 3   Ctrl Chng \t7    --   Value    99\n",
          "CC7=99" },
        { juce::MidiMessage::programChange (1, 0), stamp + "Canal 1   Prog Chng \t1\n", "PC=1" },
        { juce::MidiMessage::pitchWheel (1, 16383), stamp + "Canal 1   Pitchbend \t16383\n", "PB=16383" },
        { juce::MidiMessage::midiStart(), "Start MIDI\n", "PB=16383" },
        { juce::MidiMessage::midiStop(), "Stop MIDI\n", "PB=16383" },
        { juce::MidiMessage::channelPressureChange (1, 5), "", "PB=16383" },
    };

    // Begins with the line that switching the console on has written; each new line is then put in
    // front.
    juce::String expected = console.getValue();
    for (const auto& c : cases)
    {
        auto m = c.message;
        f.send (m);
        // The texts are read only after this poll, as the mapper does not write them while it
        // handles the message.
        MessageThreadPoller::pollNow();
        expected = c.line + expected;
        EXPECT_EQ (console.getValue(), expected) << c.message.getDescription();
        EXPECT_EQ (lastEvent.getValue(), c.event) << c.message.getDescription();
    }

    // Switching off writes a last line of its own, and only then does the log stand still.
    active.setValue (false, false);
    EXPECT_TRUE (console.getValue().startsWith (stamp + "Console OFF\n"));
    const auto frozen = console.getValue();
    auto m = on (1, 62);
    f.send (m);
    MessageThreadPoller::pollNow();
    EXPECT_EQ (console.getValue(), frozen); // off: no line, but the last event still follows
    EXPECT_EQ (lastEvent.getValue(), "ON  " + NotationManager::getNoteName (62));

    f.mapper->clearMidiConsole();
    EXPECT_EQ (console.getValue(), "");
}

TEST (MidiMapper, TheConsoleKeepsItsNewest20000CharactersAndTheLastEventFadesAfter1000EmptyBlocks)
{
    MapperFixture f;
    ScopedConsoleClock clock (juce::Time (2026, 11, 17, 9, 5, 3, 7, true).toMilliseconds());
    auto& console = f.param<KelStringParameter> ("MIDI_LAST_INPUT");
    auto& lastEvent = f.param<KelStringParameter> ("MIDI_LAST_EVENT");
    f.param<KelBoolParameter> ("MIDI_CONSOLE_ACTIVE").setValue (true, false);

    // At about 60 characters a line, 600 lines come to some 36000, well past the limit. The last
    // one sent has i = 599 and so controller 99, which must stand at the front.
    for (int i = 0; i < 600; ++i)
    {
        auto m = juce::MidiMessage::controllerEvent (1, i % 100, 1);
        f.send (m);
        // The polls at 0, 200 and 400 and the one after the loop let the text grow in batches, so
        // the limit is met with old text already there.
        if (i % 200 == 0)
            MessageThreadPoller::pollNow();
    }
    MessageThreadPoller::pollNow();
    EXPECT_EQ (console.getValue().length(), MidiConsole::maxCharacters);
    EXPECT_TRUE (console.getValue().contains ("Ctrl Chng \t99   ")); // the newest first
    EXPECT_TRUE (console.getValue().startsWith ("09:05:03.007      Canal 1   Ctrl Chng \t99 "));

    // True stands for a block without MIDI. The event survives exactly this many of them and goes
    // with the next one.
    for (int i = 0; i < MidiConsole::emptyBlocksShown; ++i)
        f.mapper->notifyEndMidiBufferProcess (true);
    MessageThreadPoller::pollNow();
    EXPECT_EQ (lastEvent.getValue(), "CC99=1");
    f.mapper->notifyEndMidiBufferProcess (true);
    MessageThreadPoller::pollNow();
    EXPECT_EQ (lastEvent.getValue(), "");

    // A block with MIDI starts the count again.
    auto m = juce::MidiMessage::pitchWheel (1, 100);
    f.send (m);
    // Without this reset the count would already be past the limit, and the first empty block
    // would clear the new event.
    f.mapper->notifyEndMidiBufferProcess (false);
    for (int i = 0; i < MidiConsole::emptyBlocksShown; ++i)
        f.mapper->notifyEndMidiBufferProcess (true);
    MessageThreadPoller::pollNow();
    EXPECT_EQ (lastEvent.getValue(), "PB=100");
}

//==============================================================================
TEST (MidiMapper, ANoteOffEndsWhatItsNoteOnBecameWhateverChangedInBetween)
{
    MapperFixture f;
    // Each change alters something the translation may depend on: the mode, the device's
    // reference, the tone or the whole mapper state. A note-off that was translated again could
    // miss the note that sounds.
    const std::function<void (MapperFixture&)> changes[] = {
        [] (MapperFixture& m) { m.selectMode (11); },
        [] (MapperFixture&) { common<KelNoteParameter> ("MIDI_BB3_EQUIV").setValue (65, true); },
        [] (MapperFixture& m) { m.param<KelDoubleParameter> ("TONE").setValue (3, false); },
        [] (MapperFixture& m) { m.mapper->reinitMidiMapper(); },
    };
    for (const auto& change : changes)
    {
        // Undoes what the pass before has changed, so that 76 starts out as 77 every time.
        f.selectMode (10);
        common<KelNoteParameter> ("MIDI_BB3_EQUIV").setValue (70, true);
        f.param<KelDoubleParameter> ("TONE").setValue (0, false);
        const int sounding = f.noteFor (on (chanterChannel, 76)); // offset 6: 77 under mixolydian
        ASSERT_EQ (sounding, 77);
        change (f);
        EXPECT_EQ (f.noteFor (off (chanterChannel, 76)), sounding);
    }

    // A note that would leave 0..127 silences the chanter; its note-off is dropped.
    common<KelNoteParameter> ("MIDI_BB3_EQUIV").setValue (127, true);
    f.param<KelDoubleParameter> ("TONE").setValue (0, false);
    // With the device's reference at 127, note 0 is 127 semitones below it. Counted down from the
    // chanter's 70 that would be -57, which is no MIDI note.
    auto low = on (chanterChannel, 0);
    EXPECT_TRUE (f.send (low));
    EXPECT_EQ (f.mapper->getRewrittenNote(), MidiMapper::noSuchNote);
    auto lowOff = off (chanterChannel, 0);
    EXPECT_FALSE (f.send (lowOff));
}

TEST (MidiMapper, ThroughTheEngineAHeldKeyTakesOverWithoutASilentBlock)
{
    MapperFixture f;
    // With the drones off, the level measured further down can only come from the chanter.
    f.param<KelBoolParameter> ("DRONE_ON").setValue (false, false);
    auto& current = f.param<KelNoteParameter> ("CURRENT_NOTE");

    f.block ({ on (screenChannel, 70) });
    f.block ({ on (screenChannel, 74) });
    EXPECT_EQ (current.getValue(), 74);
    f.block ({ off (screenChannel, 74) });
    EXPECT_EQ (current.getValue(), 70);
    // Measured in the very block that carried the release, so a gap between the two notes would
    // show.
    EXPECT_GT (f.out.getMagnitude (0, 0, f.out.getNumSamples()), 0.01f);
    f.block ({ off (screenChannel, 70) });
    EXPECT_EQ (current.getValue(), -1);

    // A chanter tune on channel 1 plays what the preset's mode makes of it.
    for (const auto& [device, instrument] : { std::pair { 71, 72 }, { 73, 74 }, { 70, 70 } })
    {
        f.block ({ on (chanterChannel, device) });
        EXPECT_EQ (current.getValue(), instrument) << device;
        f.block ({ off (chanterChannel, device) });
        EXPECT_EQ (current.getValue(), -1);
    }
}

TEST (MidiMapper, PanicFromAPageStopsEverythingAtTheNextBlock)
{
    MapperFixture f;
    // Two keys are held, so a panic that silenced the sound but kept the stack would be found out
    // by the release at the end.
    f.block ({ on (screenChannel, 70), on (screenChannel, 72) });
    f.param<KelBoolParameter> ("DRONE_ON").setValue (true, false);
    // The chanter must be sounding first, or finding it stopped would prove nothing.
    ASSERT_FALSE (f.engine->isChanterStopped());

    f.mapper->midiPanic();
    EXPECT_FALSE (f.engine->isChanterStopped()); // nothing until the block
    f.block();
    EXPECT_TRUE (f.engine->isChanterStopped());
    EXPECT_FALSE (f.param<KelBoolParameter> ("DRONE_ON").getValue());

    // The held keys are forgotten: their releases bring nothing back.
    auto release = off (screenChannel, 72);
    f.send (release);
    // Were 70 still on the stack, this release would bring it back with a velocity above 0.
    EXPECT_EQ (release.getVelocity(), 0);
}

TEST (MidiMapper, MidiPlayedWhileTheMessageThreadSwitchesModesAndDefinitions)
{
    MapperFixture f;
    // Shared by the two threads: the test ends the loop through done, and the audio thread reports
    // through the other two.
    std::atomic<bool> done { false }, allFinite { true };
    std::atomic<int> blocksPlayed { 0 };
    // Captures the test's locals by reference, so it has to be joined before the test returns by
    // any path.
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int i = 0; ! done; ++i)
        {
            // Steps of 5 within 20 give 68, 73, 78 and 83 in turn, some of which the mode changes
            // move.
            const int note = 68 + (i * 5) % 20;
            for (const auto& m :
                 { on (chanterChannel, note), juce::MidiMessage::pitchWheel (chanterChannel, (i * 977) % 16384),
                   on (screenChannel, note), off (screenChannel, note), off (chanterChannel, note) })
                f.engine->addMessageToQueue (m.withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
            f.engine->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, blockSize));
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int s = 0; s < blockSize; ++s)
                    if (! std::isfinite (buffer.getSample (ch, s)))
                        allFinite = false;
            // Counted when the block is complete, so a rise in the number means a block was played
            // to its end.
            ++blocksPlayed;
        }
    });
    // The switches below must meet blocks being played: every few of them
    // wait for a block played since, however the threads are scheduled.
    const auto aBlockPlayedAfter = [&] (int played) {
        return kel::test::pumpUntil ([&] { return blocksPlayed > played; });
    };
    EXPECT_TRUE (aBlockPlayedAfter (0)); // not ASSERT: the thread must be joined

    auto& current = f.param<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_CURRENT");
    auto& mode = f.param<KelStringEnumParameter> ("MIDI_CHANTER_MODE");
    auto& detune = f.param<KelDoubleParameter> ("MIDI_CHANTER_DETUNE");
    // Kept so that the last part can tell a stuck note from a setting the loop happened to end on.
    const int modeBefore = mode.getSelectedId(), currentBefore = current.getSelectedId();
    const double detuneBefore = detune.getValue();
    for (int i = 0; i < 60; ++i)
    {
        // Read before the switches, so the wait at the end of the pass needs a block that finished
        // after this point.
        const int played = blocksPlayed;
        // Goes through items 10 to 26, while the definition changes on every pass and the shift
        // runs through -1, 0 and 1. The differing periods bring many combinations together.
        f.selectMode (10 + i % 17);
        current.setSelectedId (i % 2 == 0 ? 16 : MidiMapper::defaultControlerItem, false);
        f.param<KelDoubleParameter> ("MIDI_CHANTER_DETUNE").setValue (i % 3 - 1, false);
        if (i % 10 == 0)
            f.mapper->midiPanic();
        MessageThreadPoller::pollNow();
        f.mapper->timerCallback();
        // True for ten of the 60 passes, and each waits for at least one further block. That is
        // where the minimum of 10 checked below comes from.
        if (i % 6 == 0)
            EXPECT_TRUE (aBlockPlayedAfter (played));
    }
    // Read before the thread is told to stop, so blocks played after the switching are not
    // counted.
    const int playedWhileSwitching = blocksPlayed;
    done = true;
    // The thread may still write allFinite until it has been joined, so the flag is checked only
    // after this.
    audio.join();
    EXPECT_GE (playedWhileSwitching, 10);
    EXPECT_TRUE (allFinite);

    // Nothing is left stuck: back in the settings it started with, a panic
    // stops everything, and the screen's keyboard then plays its own note.
    mode.setSelectedId (modeBefore, false);
    current.setSelectedId (currentBefore, false);
    detune.setValue (detuneBefore, false);
    MessageThreadPoller::pollNow();
    f.mapper->timerCallback();
    // Lets the engine play on under the restored settings before the panic, which itself waits for
    // the block after it.
    f.blocks (4);
    f.mapper->midiPanic();
    f.block();
    EXPECT_TRUE (f.engine->isChanterStopped()) << f.currentNote();
    // The panic has run, and with the drones off the level measured below belongs to the chanter's
    // note alone.
    f.param<KelBoolParameter> ("DRONE_ON").setValue (false, false);
    f.block ({ on (screenChannel, 70) });
    EXPECT_EQ (f.currentNote(), 70);
    // A second block without messages: the held note must go on sounding by itself.
    f.block();
    EXPECT_GT (f.out.getMagnitude (0, 0, f.out.getNumSamples()), 0.01f);
    f.block ({ off (screenChannel, 70) });
    EXPECT_EQ (f.currentNote(), -1);
}
