// The MIDI settings in files: the configuration's MIDI element, read at
// start-up and written at the quit, and each preset's, read and written
// through the engine.

#include "input/MidiMapper.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelMIDIParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "engine/KelSource.h"
#include "support/EngineFixture.h"
#include "support/FactoryLibrary.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>

using kel::test::attributeNames;

namespace
{
using kel::test::EngineFixture;

// Gives the element as a single line without the XML header. JUCE keeps attributes in the order
// they were set, so comparing this text checks their order too.
juce::String oneLine (const juce::XmlElement& e)
{
    return e.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

// Joins the children without a separator and leaves out the element's own attributes. An element
// without children gives an empty string.
juce::String childrenText (const juce::XmlElement& e)
{
    juce::String text;
    for (auto* child : e.getChildIterator())
        text << oneLine (*child);
    return text;
}

// The exact order of the attributes in the MIDI element. A setting added to or moved in what is
// written has to change here as well.
const juce::StringArray writtenOrder { "transpose",        "ChanterMidiChannel", "ChanterMidiON", "KeyboardMidiChannel",
                                       "KeyboardMidiON",   "ControlMidiChannel", "controlerType", "chanterFondamental",
                                       "ChanterModeMgtOn", "Staccato",           "Velocity",      "Holdtime" };

// An unknown name and a parameter of another kind both end as a null pointer, and both throw with
// the name as the message. GoogleTest reports the exception as a failure of the running test, so
// callers need no check of their own.
template <typename Kind> Kind& common (const char* name)
{
    auto* p = dynamic_cast<Kind*> (KelParameterManager::getCommonParameter (name));
    if (p == nullptr)
        throw std::runtime_error (name);
    return *p;
}

/** One start and quit of the services with an engine, as the program runs,
    on the current data folder; what the configuration file then holds. */
juce::MemoryBlock startAndQuit()
{
    kel::test::RecordingWarningPresenter warnings; // an empty data folder has no instrument
    {
        // The services are built before the engine and destroyed after it. The inner block
        // matters: its end is the quit, so the file is read once both are gone and the last save
        // is done.
        kel::test::ScopedServices services;
        KelSource engine;
        kel::test::settle(); // what start-up left for the message loop reaches the engine
    }
    juce::MemoryBlock bytes;
    KelParameterManager::getConfigFile().loadFileAsData (bytes);
    return bytes;
}

// The size goes along because a memory block has no terminating null. Text that does not parse
// gives a null pointer, which the callers assert against before using the root.
std::unique_ptr<juce::XmlElement> parseConfig (const juce::MemoryBlock& bytes)
{
    return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()));
}

/** Holds the switches' clock still: every press is a short one. */
struct StillClock
{
    StillClock()
    {
        // With the time fixed at 0, no time ever passes between a press and its release, however
        // slowly the test runs.
        KelBoolParameter::setClock ([] { return (juce::int64) 0; });
    }
    // The clock is set through a static call and would otherwise stay in force for later tests.
    // Doing this in a destructor also covers a test that an ASSERT leaves early.
    ~StillClock() { KelBoolParameter::setClock (nullptr); }
};
} // namespace

//==============================================================================
TEST (MidiMapperConfig, AFirstRunWritesTheEquipmentBetweenTheRootsAttributesAndTheLanguage)
{
    // There is no configuration file yet, so what is written comes from the program's own
    // defaults. These differ from what an empty MIDI element reads: here the chanter channel is 1
    // and the keyboard is off, there they are 0 and on.
    kel::test::TempDataFolder folder;
    const auto root = parseConfig (startAndQuit());
    ASSERT_NE (root, nullptr);
    // The count is asserted first because both children are then reached by index. Exactly two
    // means that nothing else is written under the root.
    ASSERT_EQ (root->getNumChildElements(), 2);
    EXPECT_EQ (root->getChildElement (1)->getTagName(), "LANGUAGE");

    // The engine's first selection of the generic definition gave the reference note.
    EXPECT_EQ (
        oneLine (*root->getChildElement (0)),
        "<MIDI transpose=\"0\" ChanterMidiChannel=\"1\" ChanterMidiON=\"1\" KeyboardMidiChannel=\"0\" KeyboardMidiON=\"0\" "
        "ControlMidiChannel=\"0\" controlerType=\"2\" chanterFondamental=\"70\" ChanterModeMgtOn=\"1\" Staccato=\"0\" "
        "Velocity=\"0\" Holdtime=\"0.10000000000000000555\"/>");
}

// Runs one full start and quit per case, in a fresh folder, and looks only at the file that
// results. A case states what differs from an empty element, and the other settings are still
// compared with their defaults.
TEST (MidiMapperConfig, ReadsEveryFormOfTheElementAndWritesItBackInItsOwn)
{
    // What an empty element reads, as written back; each case lists what differs.
    const std::map<juce::String, juce::String> emptyElement {
        { "transpose", "0" },        { "ChanterMidiChannel", "0" },
        { "ChanterMidiON", "1" },    { "KeyboardMidiChannel", "0" },
        { "KeyboardMidiON", "1" },   { "ControlMidiChannel", "0" },
        { "controlerType", "2" },    { "chanterFondamental", "70" },
        { "ChanterModeMgtOn", "1" }, { "Staccato", "0" },
        { "Velocity", "0" },         { "Holdtime", "0.10000000000000000555" },
    };

    // A missing channel is filled from its neighbour after that one has been corrected. With
    // channel 2 and controlChannel 6, the chanter becomes 2 + 1 = 3, the keyboard copies 3 and the
    // control becomes 7. With chanter 4 and keyboard 16, the keyboard falls back to 0 and the
    // control copies that 0, not the 4. An older channel 15 becomes 16, which is out of range and
    // so ends as 0.
    const struct
    {
        const char* what;
        const char* element;
        // Split at the spaces, so a value listed here cannot contain one.
        const char* differences; // name=value ..., as written back
        // In the bindings case the unknown parameter disappears, and inversed and toggle are
        // filled in as 0 where they were missing. Program changes are sorted by number, and equal
        // numbers keep their order in the file: b on 3, then a and c on 7.
        const char* children; // as written back
    } cases[] = {
        { "an empty element", "<MIDI/>", "", "" },
        { "every setting as written",
          "<MIDI transpose=\"-5\" ChanterMidiChannel=\"3\" ChanterMidiON=\"0\" KeyboardMidiChannel=\"4\" KeyboardMidiON=\"0\" "
          "ControlMidiChannel=\"15\" controlerType=\"2\" chanterFondamental=\"62\" ChanterModeMgtOn=\"0\" Staccato=\"1\" "
          "Velocity=\"1\" Holdtime=\"0.25\"/>",
          "transpose=-5 ChanterMidiChannel=3 ChanterMidiON=0 KeyboardMidiChannel=4 KeyboardMidiON=0 ControlMidiChannel=15 "
          "chanterFondamental=62 ChanterModeMgtOn=0 Staccato=1 Velocity=1 Holdtime=0.25",
          "" },
        { "a transposition reads as an integer", "<MIDI transpose=\"-3.9\"/>", "transpose=-3", "" },
        { "the keyboard takes the chanter's channel, the control the keyboard's", "<MIDI ChanterMidiChannel=\"3\"/>",
          "ChanterMidiChannel=3 KeyboardMidiChannel=3 ControlMidiChannel=3", "" },
        { "the control takes the keyboard's channel", "<MIDI ChanterMidiChannel=\"3\" KeyboardMidiChannel=\"7\"/>",
          "ChanterMidiChannel=3 KeyboardMidiChannel=7 ControlMidiChannel=7", "" },
        { "older channels count from 0", "<MIDI channel=\"2\" controlChannel=\"6\"/>",
          "ChanterMidiChannel=3 KeyboardMidiChannel=3 ControlMidiChannel=7", "" },
        { "an older -1 is every channel", "<MIDI channel=\"-1\" KeyboardMidiChannel=\"2\" controlChannel=\"-1\"/>",
          "KeyboardMidiChannel=2", "" },
        { "stored channels beyond 15",
          "<MIDI ChanterMidiChannel=\"16\" KeyboardMidiChannel=\"4\" ControlMidiChannel=\"99\"/>",
          "KeyboardMidiChannel=4", "" },
        { "stored channels below 0",
          "<MIDI ChanterMidiChannel=\"4\" KeyboardMidiChannel=\"-2\" ControlMidiChannel=\"-7\"/>",
          "ChanterMidiChannel=4", "" },
        { "an older channel 15 is 16, the on-screen keyboards'",
          "<MIDI channel=\"15\" controlChannel=\"15\" KeyboardMidiChannel=\"2\"/>", "KeyboardMidiChannel=2", "" },
        { "older channels beyond any integer", "<MIDI channel=\"2147483647\" controlChannel=\"99999999999\"/>", "",
          "" },
        { "a keyboard beyond 15 leaves the control every channel",
          "<MIDI ChanterMidiChannel=\"4\" KeyboardMidiChannel=\"16\"/>", "ChanterMidiChannel=4", "" },
        { "an older MIDI chanter: the generic one, keyboard off, chanter on",
          "<MIDI chanterMidi=\"1\" controlerType=\"16\" ChanterMidiON=\"0\" KeyboardMidiON=\"1\"/>", "KeyboardMidiON=0",
          "" },
        { "a keyboard as controller: no chanter, no chanter modes",
          "<MIDI controlerType=\"1\" ChanterMidiON=\"1\" KeyboardMidiON=\"0\" ChanterModeMgtOn=\"1\"/>",
          "ChanterMidiON=0 ChanterModeMgtOn=0", "" },
        // Hevia listens on channel 3 and sends 60 for the reference note:
        // neither its first selection nor its change message undoes the file.
        { "a definition by id keeps the stored channels and reference note",
          "<MIDI controlerType=\"16\" ChanterMidiChannel=\"5\" chanterFondamental=\"65\"/>",
          "controlerType=16 ChanterMidiChannel=5 KeyboardMidiChannel=5 ControlMidiChannel=5 chanterFondamental=65",
          "" },
        { "an id no definition has", "<MIDI controlerType=\"4242\"/>", "", "" },
        { "bindings in learn-list order, program changes by number",
          "<MIDI><PC NUMBER=\"7\" PRESET=\"a\"/>"
          "<MIDI_PARAM name=\"GLISSANDO\" value=\"115\" CC=\"1\" inversed=\"0\" toggle=\"0\"/>"
          "<MIDI_PARAM name=\"NO_SUCH_PARAMETER\" value=\"9\" CC=\"1\" inversed=\"0\" toggle=\"0\"/>"
          "<PC NUMBER=\"3\" PRESET=\"b\"/>"
          "<MIDI_PARAM name=\"DRONE_ON\" value=\"36\" CC=\"0\" inversed=\"1\" toggle=\"2\"/>"
          "<MIDI_PARAM name=\"VOLUME\" value=\"7\" CC=\"1\"/>"
          "<PC NUMBER=\"7\" PRESET=\"c\"/></MIDI>",
          "",
          "<MIDI_PARAM name=\"VOLUME\" value=\"7\" CC=\"1\" inversed=\"0\" toggle=\"0\"/>"
          "<MIDI_PARAM name=\"DRONE_ON\" value=\"36\" CC=\"0\" inversed=\"1\" toggle=\"2\"/>"
          "<MIDI_PARAM name=\"GLISSANDO\" value=\"115\" CC=\"1\" inversed=\"0\" toggle=\"0\"/>"
          "<PC NUMBER=\"3\" PRESET=\"b\"/><PC NUMBER=\"7\" PRESET=\"a\"/><PC NUMBER=\"7\" PRESET=\"c\"/>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        kel::test::TempDataFolder folder;
        // The file has to be in place before the start that reads it. It belongs to this pass's
        // temporary folder, so nothing carries over from one case to the next.
        KelParameterManager::getConfigFile().replaceWithText (juce::String ("<KEL_CONFIG version=\"3\">") + c.element
                                                              + "<LANGUAGE language=\"english\"/></KEL_CONFIG>");

        const auto root = parseConfig (startAndQuit());
        ASSERT_NE (root, nullptr);
        // Still two children: the element was rewritten in place of the one read, not added beside
        // it.
        ASSERT_EQ (root->getNumChildElements(), 2);
        const auto& midi = *root->getChildElement (0);
        ASSERT_EQ (midi.getTagName(), "MIDI");
        // Compares names and order together, so an older attribute such as channel or chanterMidi
        // must be gone from what is written.
        EXPECT_EQ (attributeNames (midi), writtenOrder);

        // Works on a copy, because the differences of one case must not reach the next.
        auto expected = emptyElement;
        // An empty list of differences gives no tokens and leaves the defaults as they are. A
        // misspelt name would add an entry that the written element lacks, so the comparison below
        // would fail instead of passing unnoticed.
        for (const auto& pair : juce::StringArray::fromTokens (c.differences, " ", ""))
            expected[pair.upToFirstOccurrenceOf ("=", false, false)] = pair.fromFirstOccurrenceOf ("=", false, false);
        for (const auto& [name, value] : expected)
            EXPECT_EQ (midi.getStringAttribute (name), value) << name;
        // Most cases expect an empty text here, which also shows that a start does not add
        // bindings to a file that had none.
        EXPECT_EQ (childrenText (midi), c.children);
    }
}

TEST (MidiMapperConfig, WhatARunWritesTheNextWritesAgainByteForByte)
{
    kel::test::TempDataFolder folder;
    // The input is deliberately not in the form the program writes: the language comes before the
    // MIDI element, the channel is the older kind, and the program changes and bindings are out of
    // order. Holdtime 0.335 has no exact binary form, so its text must also survive being read and
    // written.
    KelParameterManager::getConfigFile().replaceWithText (
        "<KEL_CONFIG version=\"3\" hint_number=\"4\"><LANGUAGE language=\"english\"/>"
        "<MIDI channel=\"2\" transpose=\"7\" controlerType=\"16\" chanterFondamental=\"63\" Holdtime=\"0.335\" Velocity=\"1\">"
        "<PC NUMBER=\"12\" PRESET=\"Jig &amp; reel\"/><PC NUMBER=\"2\" PRESET=\"Slow air\"/>"
        "<MIDI_PARAM name=\"GLISSANDO_NOTE\" value=\"114\" CC=\"1\"/><MIDI_PARAM name=\"VOLUME\" value=\"7\" CC=\"1\" inversed=\"1\"/>"
        "</MIDI></KEL_CONFIG>");

    const auto first = startAndQuit();
    // The second run reads what the first one wrote. Only these two results are compared, as the
    // first run is expected to rearrange the input.
    const auto second = startAndQuit();
    // Two files that could not be read would be equal as well, so an empty result has to fail by
    // itself.
    EXPECT_GT (first.getSize(), 0u);
    EXPECT_EQ (first, second) << second.toString();
}

//==============================================================================
TEST (MidiMapperConfig, LoadingProgramChangesReplacesTheWholeTable)
{
    kel::test::TempDataFolder folder;
    kel::test::ScopedServices services;
    // Parsed once and loaded again on each pass, as loading takes a plain pointer and these
    // objects keep the ownership.
    const auto pairs = juce::parseXML ("<MIDI><PC NUMBER=\"7\" PRESET=\"a\"/><PC NUMBER=\"3\" PRESET=\"b\"/></MIDI>");
    const auto none = juce::parseXML ("<MIDI/>");

    // The type of the list is spelled out because it cannot be deduced from a pointer and a
    // nullptr together.
    for (const auto* next : std::initializer_list<const juce::XmlElement*> { none.get(), nullptr })
    {
        // The table is filled again on each pass, so that the second way of clearing it also
        // starts from two entries and not from an empty table.
        MidiMapper::loadPC (pairs.get());
        ASSERT_EQ (MidiMapper::getPCTable().size(), 2);
        MidiMapper::loadPC (next);
        EXPECT_TRUE (MidiMapper::getPCTable().isEmpty())
            << (next != nullptr ? "an element without pairs" : "no element");
        // The reverse lookup, from preset name to number, has to forget the old pairs too. It
        // gives -1 for a preset without a number.
        EXPECT_EQ (MidiMapper::getPC ("b"), -1);
    }
}

//==============================================================================
TEST (MidiMapperConfig, ADefinitionAppliedAsDefaultIsWrittenAndItsBindingsAct)
{
    // The two definitions are opposites in what they bring. OpenPipes has a chanter channel and
    // one control channel but no glissando controllers; Morvin has no chanter channel, takes
    // control on every channel and has both glissando controllers.
    const struct
    {
        const char* name;
        int id;
        int controlChannel; // as written: 0 every channel
        int chanterChannel; // as written: OpenPipes brings 1; Morvin none, so the file's 5 stays
        int reference, drone;
        bool droneStaysOn; // automatic: a short press switches on and its release leaves it on
        int glissando, glissandoNote; // controllers, -1 none
        const char* children;
    } cases[] = {
        { "OpenPipes - Bb3=MIDI 60", 37, 3, 1, 60, 48, false, -1, -1,
          "<MIDI_PARAM name=\"VOLUME\" value=\"7\" CC=\"1\" inversed=\"0\" toggle=\"0\"/>"
          "<MIDI_PARAM name=\"DRONE_ON\" value=\"48\" CC=\"0\" inversed=\"0\" toggle=\"0\"/>" },
        { "Morvin - GHB standard", 131015, 0, 5, 70, 34, true, 115, 114,
          "<MIDI_PARAM name=\"VOLUME\" value=\"7\" CC=\"1\" inversed=\"0\" toggle=\"0\"/>"
          "<MIDI_PARAM name=\"DRONE_ON\" value=\"34\" CC=\"0\" inversed=\"0\" toggle=\"2\"/>"
          "<MIDI_PARAM name=\"GLISSANDO_NOTE\" value=\"114\" CC=\"1\" inversed=\"0\" toggle=\"0\"/>"
          "<MIDI_PARAM name=\"GLISSANDO\" value=\"115\" CC=\"1\" inversed=\"0\" toggle=\"0\"/>" },
    };

    // Declared before the fixtures, so the presses below count as short in each case.
    StillClock clock;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The function receives the data folder and writes the configuration there, in time for
        // the engine's start. The file's values differ from those of both definitions, so that a
        // value left in place can be told from one that was replaced.
        EngineFixture f (false, [] (const juce::File& root) {
            root.getChildFile ("kel_config.xml")
                .replaceWithText (
                    "<KEL_CONFIG version=\"3\"><MIDI ChanterMidiChannel=\"5\" ControlMidiChannel=\"6\" chanterFondamental=\"65\">"
                    "<MIDI_PARAM name=\"VOLUME\" value=\"7\" CC=\"1\" inversed=\"0\" toggle=\"0\"/></MIDI></KEL_CONFIG>");
        });
        auto& mapper = *f.engine->getMapper();
        auto& reference = common<KelNoteParameter> ("MIDI_BB3_EQUIV");
        // Confirms that the file was read before the definition is changed. Otherwise the later
        // check on the reference note could pass without the new definition having replaced
        // anything.
        EXPECT_EQ (reference.getValue(), 65);

        // Choosing the definition by hand replaces the file's reference note: 65 becomes 60 for
        // OpenPipes and 70 for Morvin.
        common<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_DEFAULT").setSelectedId (c.id, false);
        // The selection reaches the mapper through the message loop, so the test has to let that
        // loop run until the definition is in force. The rest depends on it, hence the assertion.
        ASSERT_TRUE (kel::test::pumpUntil ([&] { return mapper.getCurrentControler()->getId() == c.id; }));
        EXPECT_EQ (reference.getValue(), c.reference);

        // The message is copied into a local that is not const, so whatever the mapper does to it
        // stays within this call.
        const auto send = [&] (const juce::MidiMessage& message) {
            auto m = message;
            return mapper.processMidiMessage (m);
        };
        // A control channel of 0 accepts every channel, so any number would do for sending; 9
        // differs from the file's channels 5 and 6.
        const int channel = c.controlChannel == 0 ? 9 : c.controlChannel;
        auto& drone = f.param<KelBoolParameter> ("DRONE_ON");
        // The drone starts switched off, so that finding it on can only come from the note sent
        // below.
        drone.setValue (false, false);
        // For OpenPipes, which listens on 3, the same note on channel 4 must do nothing. With
        // every channel accepted there is no other channel to try.
        if (c.controlChannel != 0)
        {
            send (juce::MidiMessage::noteOn (channel + 1, c.drone, (juce::uint8) 100));
            EXPECT_FALSE (drone.getValue()) << "another channel";
        }
        send (juce::MidiMessage::noteOn (channel, c.drone, (juce::uint8) 100));
        EXPECT_TRUE (drone.getValue());
        send (juce::MidiMessage::noteOff (channel, c.drone));
        // The release decides between the two kinds of binding. With toggle 0 the drone follows
        // the key and goes off again; with toggle 2 the short press leaves it on.
        EXPECT_EQ (drone.getValue(), c.droneStaysOn);

        if (c.glissando >= 0)
        {
            // The top controller value, 127, has to give the full range, 1.0. The second
            // controller carries a note number instead, so its value 72 arrives unscaled.
            send (juce::MidiMessage::controllerEvent (channel, c.glissando, 127));
            EXPECT_NEAR (f.param<KelDoubleParameter> ("GLISSANDO").getValue(), 1.0, 1e-6);
            send (juce::MidiMessage::controllerEvent (channel, c.glissandoNote, 72));
            EXPECT_EQ (f.param<KelNoteParameter> ("GLISSANDO_NOTE").getValue(), 72);
        }

        // The quit releases the definitions before the last save.
        f.engine.reset();
        // The services go after the engine, and the file is read only when both are gone, as its
        // final content is not settled before.
        f.services.reset();
        auto root = juce::XmlDocument::parse (f.folder.get().getChildFile ("kel_config.xml"));
        ASSERT_NE (root, nullptr);
        const auto* midi = root->getChildByName ("MIDI");
        ASSERT_NE (midi, nullptr);
        EXPECT_EQ (midi->getIntAttribute ("controlerType"), c.id);
        EXPECT_EQ (midi->getIntAttribute ("ChanterMidiChannel"), c.chanterChannel);
        // The file's 6 must not survive: the definition sets 3, or 0 for every channel.
        EXPECT_EQ (midi->getIntAttribute ("ControlMidiChannel"), c.controlChannel);
        EXPECT_EQ (midi->getIntAttribute ("chanterFondamental"), c.reference);
        // The volume binding comes from the file and stays, while the others are added by the
        // definition. In these, CC is 1 for a controller and 0 for a note, as for the drone.
        EXPECT_EQ (childrenText (*midi), c.children);
    }
}

//==============================================================================
TEST (MidiMapperConfig, ADefinitionNamedWithoutAReferencePlaysFromItsOwn)
{
    // Hevia sends 60 for the reference note; 60, 62 and 64 are then the
    // factory chanter's 70, 72 and 74, which every mode keeps.
    const struct
    {
        const char* element;
        int channel; // where the chanter listens, as the file gives it
        int reference, lowest;
    } cases[] = {
        { "<MIDI controlerType=\"16\"/>", 1, 60, 60 },
        { "<MIDI channel=\"2\" controlerType=\"16\"/>", 3, 60, 60 },
        { "<MIDI controlerType=\"16\" chanterFondamental=\"65\"/>", 1, 65, 65 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.element);
        EngineFixture f (true, [&] (const juce::File& root) {
            root.getChildFile ("kel_config.xml")
                .replaceWithText (juce::String ("<KEL_CONFIG version=\"3\">") + c.element + "</KEL_CONFIG>");
        });
        f.param<KelBoolParameter> ("DRONE_ON").setValue (false, false);
        // No message loop is run here first: the definition named in the file has to be in force
        // as soon as the fixture is built.
        ASSERT_EQ (f.engine->getMapper()->getCurrentControler()->getId(), 16);
        EXPECT_EQ (common<KelNoteParameter> ("MIDI_BB3_EQUIV").getValue(), c.reference);

        for (const int step : { 0, 2, 4 })
        {
            const int note = c.lowest + step;
            // Each note is processed in a block of its own and released before the next, so that
            // currentNote reflects a single held key: 62 with the reference 60 has to give 72.
            f.block ({ juce::MidiMessage::noteOn (c.channel, note, (juce::uint8) 100) });
            EXPECT_EQ (f.currentNote(), 70 + step) << note;
            f.block ({ juce::MidiMessage::noteOff (c.channel, note) });
        }
    }
}

//==============================================================================
namespace
{
/** A factory preset with a MIDI element of our own (none when empty). */
std::unique_ptr<juce::XmlElement> presetWithMidi (const kel::test::FactoryLibrary& library, const juce::String& midi,
                                                  int mode)
{
    // The list keeps ownership of this preset. A missing one throws, since the tests could not go
    // on without it.
    const auto* base = library.findPreset ("Highland - Dry practice");
    if (base == nullptr)
        throw std::runtime_error ("no factory preset to build on");
    // A deep copy, so the changes below leave the library's own preset as it was for later cases.
    auto preset = std::make_unique<juce::XmlElement> (*base);
    preset->setAttribute ("NAME", "fixture"); // not the factory default, which keeps its notes as they are
    preset->setAttribute ("MODE", mode);
    // The preset's stored element has to go first; otherwise there would be two, and the one under
    // test might not be the one read.
    preset->removeChildElement (preset->getChildByName ("MIDI"), true);
    // The parsed element is released from its pointer because the parent takes over its ownership.
    if (midi.isNotEmpty())
        preset->addChildElement (juce::parseXML (midi).release());
    return preset;
}

// Looks at the last child alone, so an element written in another place counts as missing. The
// text returned in that case is not XML, so it cannot equal an expected element and shows the
// reason in the failure.
juce::String builtMidi (const KelSource& engine)
{
    const auto built = engine.buildCurrentPresetContent();
    const auto* last = built->getChildElement (built->getNumChildElements() - 1);
    return last != nullptr && last->hasTagName ("MIDI") ? oneLine (*last) : "no MIDI element last";
}
} // namespace

TEST (MidiMapperConfig, APresetsElementIsReadThroughTheEngineAndWrittenBackLast)
{
    EngineFixture f;
    // Built from the fixture's own data folder, so the fixture has to come first.
    kel::test::FactoryLibrary library (f.folder.get());
    auto& engine = *f.engine;
    auto& mapper = *engine.getMapper();
    constexpr int defaultItem = MidiMapper::defaultControlerItem;
    // One entry, sending offset 1 to offset 0. With the reference note 70, the chanter's 71 then
    // plays 70, where mode 0 makes it 72.
    const char* const customTable =
        "<MIDI><Transposer name=\"_custom\"><Note noteIn=\"1\" noteOut=\"0\"/></Transposer></MIDI>";

    // One engine, each preset after the one before: nothing may be left over.
    const struct
    {
        const char* what;
        const char* midi;
        int mode;
        int item, definition; // MIDI_CHANTER_TYPE_CURRENT's selection, the definition in force
        bool pitchBend;
        double emphasizer;
        bool glissando, alteration;
        int device, instrument; // a chanter note and what it plays
        const char* written;
    } cases[] = {
        { "every default", "<MIDI/>", 0, defaultItem, 2, true, 0, false, true, 71, 72,
          "<MIDI controlerType=\"-1\" PitchBend=\"1\" PitchbendEmphasizer=\"0\" Glissando=\"0\" AlterationMidi=\"1\"/>" },
        { "a definition of its own, the switches the other way",
          "<MIDI controlerType=\"16\" PitchBend=\"0\" PitchbendEmphasizer=\"40\" Glissando=\"1\" AlterationMidi=\"1\"/>",
          0, 16, 16, false, 40, true, true, 61, 72,
          "<MIDI controlerType=\"16\" PitchBend=\"0\" PitchbendEmphasizer=\"40\" Glissando=\"1\" AlterationMidi=\"1\"/>" },
        { "a keyboard follows the default definition", "<MIDI controlerType=\"1\"/>", 0, defaultItem, 2, true, 0, false,
          true, 71, 72,
          "<MIDI controlerType=\"-1\" PitchBend=\"1\" PitchbendEmphasizer=\"0\" Glissando=\"0\" AlterationMidi=\"1\"/>" },
        { "scale modification off", "<MIDI controlerType=\"-1\" AlterationMidi=\"0\"/>", 0, defaultItem, 2, true, 0,
          false, false, 71, 71,
          "<MIDI controlerType=\"-1\" PitchBend=\"1\" PitchbendEmphasizer=\"0\" Glissando=\"0\" AlterationMidi=\"0\"/>" },
        { "a stored custom table, the preset's mode", customTable, MidiTransposer::customId, defaultItem, 2, true, 0,
          false, true, 71, 70,
          "<MIDI controlerType=\"-1\" PitchBend=\"1\" PitchbendEmphasizer=\"0\" Glissando=\"0\" AlterationMidi=\"1\">"
          "<Transposer name=\"_custom\"><Note noteIn=\"1\" noteOut=\"0\"/></Transposer></MIDI>" },
        { "a definition no longer there follows the default", "<MIDI controlerType=\"4242\"/>", 0, defaultItem, 2, true,
          0, false, true, 71, 72,
          "<MIDI controlerType=\"-1\" PitchBend=\"1\" PitchbendEmphasizer=\"0\" Glissando=\"0\" AlterationMidi=\"1\"/>" },
    };

    auto& modified = f.param<KelBoolParameter> ("PRESET_MODIFIED");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The preset is marked as modified on purpose, so that the load has to clear the mark
        // rather than find it already clear.
        modified.setValue (true, true);
        ASSERT_TRUE (engine.loadCurrentPresetContent (*presetWithMidi (library, c.midi, c.mode), false));

        EXPECT_EQ (f.param<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_CURRENT").getSelectedId(), c.item);
        EXPECT_EQ (mapper.getCurrentControler()->getId(), c.definition);
        // Following the default is a state apart from the definition in force: the id is 2 in
        // those cases, yet -1 is what gets written.
        EXPECT_EQ (mapper.isFollowingDefault(), c.item == defaultItem);
        EXPECT_EQ (f.param<KelBoolParameter> ("MIDI_CHANTER_PITCHBEND").getValue(), c.pitchBend);
        EXPECT_DOUBLE_EQ (f.param<KelDoubleParameter> ("PITCHBEND_EMPHASIZER").getValue(), c.emphasizer);
        EXPECT_EQ (f.param<KelBoolParameter> ("MIDI_GLISSANDO").getValue(), c.glissando);
        EXPECT_EQ (f.param<KelBoolParameter> ("MIDI_CHANTER_ALTERATION").getValue(), c.alteration);
        EXPECT_EQ (mapper.getCurrentModeId(), c.mode);
        EXPECT_EQ (mapper.translateChanterToInstrumentNote (c.device), c.instrument);

        // Lets the change messages queued by the load arrive before the mark is checked. One of
        // them treated as a user's edit would set it again.
        kel::test::settle();
        EXPECT_FALSE (modified.getValue());
        EXPECT_EQ (builtMidi (engine), c.written);
    }

    // The custom table is written only while it is the mode (which starts
    // again from the mode selected in between).
    ASSERT_TRUE (
        engine.loadCurrentPresetContent (*presetWithMidi (library, customTable, MidiTransposer::customId), false));
    // Leaving the custom mode is enough to drop the table from the written element; no new load is
    // involved.
    mapper.setCurrentModeById (0);
    EXPECT_FALSE (builtMidi (engine).contains ("Transposer"));
    mapper.setCurrentModeById (MidiTransposer::customId);
    // Only the opening of the table is looked for, because its entries now come from mode 0 and no
    // longer from the preset.
    EXPECT_TRUE (builtMidi (engine).contains ("<Transposer name="));
}

TEST (MidiMapperConfig, EveryFactoryPresetsElementLoadsAndIsWrittenBackAsStored)
{
    EngineFixture f;
    kel::test::FactoryLibrary library (f.folder.get());
    auto& engine = *f.engine;
    auto& modified = f.param<KelBoolParameter> ("PRESET_MODIFIED");
    // Loaded before each factory preset to upset the state: another definition, mode 3 and unusual
    // switch values. A setting that a load fails to replace then shows up in the written text.
    const auto contrary = presetWithMidi (
        library,
        "<MIDI controlerType=\"16\" PitchBend=\"0\" PitchbendEmphasizer=\"-50\" Glissando=\"1\" AlterationMidi=\"0\"/>",
        3);

    int presets = 0;
    for (auto* list : library.presetLists)
    {
        for (auto* preset : list->getChildWithTagNameIterator ("PRESET"))
        {
            SCOPED_TRACE (preset->getStringAttribute ("NAME"));
            const auto* stored = preset->getChildByName ("MIDI");
            // Asserted because the stored element is dereferenced below, both for its type and for
            // the final comparison.
            ASSERT_NE (stored, nullptr);
            ++presets;

            // The order matters: the contrary preset first, then the factory one. Without it, a
            // preset could pass on values left by the one before.
            ASSERT_TRUE (engine.loadCurrentPresetContent (*contrary, false));
            ASSERT_TRUE (engine.loadCurrentPresetContent (*preset, false));
            kel::test::settle();
            // Loading a factory preset must not leave it marked as modified, even after the queued
            // messages have run.
            EXPECT_FALSE (modified.getValue());
            EXPECT_EQ (engine.getMapper()->isFollowingDefault(), stored->getIntAttribute ("controlerType") == -1);
            // The whole text has to match, so attribute order, number format and any stored table
            // are covered, not just the values.
            EXPECT_EQ (builtMidi (engine), oneLine (*stored));
        }
    }
    // With no lists or no presets the loops would check nothing and still pass, so a minimum
    // number is required.
    EXPECT_GE (presets, 6);
}
