/*
 * Turns the XML text of a MIDI chanter definition into a filled object, either from bytes compiled
 * into the program or from a file. Both constructors parse through SafeXmlReader and hand the root
 * element to read(), so the two sources obey the same rules. A bad definition still yields an
 * object, only with valid false, so callers must ask isValid() before using one. Notes are stored
 * as offsets from the reference note, and the lookup subtracts that same number again.
 */
#include "MIDIControler.h"

#include "app/DiagnosticLog.h"
#include "app/FolderScan.h"
#include "app/SafeXmlReader.h"
#include "app/WarningPresenter.h"

#include <KelResources.h>

namespace
{
// Points into the program's resources: the bytes are neither copied nor freed here.
struct BuiltIn
{
    const char* data;
    int size;
};

// In name order (by code point), as the chanter list shows them.
const BuiltIn builtIns[] = {
    { KelResources::controller_3_CTM, KelResources::controller_3_CTMSize },
    { KelResources::controller_10_CTM, KelResources::controller_10_CTMSize },
    { KelResources::controller_18_CTM, KelResources::controller_18_CTMSize },
    { KelResources::controller_17_CTM, KelResources::controller_17_CTMSize },
    { KelResources::controller_44_CTM, KelResources::controller_44_CTMSize },
    { KelResources::controller_46_CTM, KelResources::controller_46_CTMSize },
    { KelResources::controller_47_CTM, KelResources::controller_47_CTMSize },
    { KelResources::controller_43_CTM, KelResources::controller_43_CTMSize },
    { KelResources::controller_22_CTM, KelResources::controller_22_CTMSize },
    { KelResources::controller_2_CTM, KelResources::controller_2_CTMSize },
    { KelResources::controller_16_CTM, KelResources::controller_16_CTMSize },
    { KelResources::controller_15_CTM, KelResources::controller_15_CTMSize },
    { KelResources::controller_13_CTM, KelResources::controller_13_CTMSize },
    { KelResources::controller_11_CTM, KelResources::controller_11_CTMSize },
    { KelResources::controller_14_CTM, KelResources::controller_14_CTMSize },
    { KelResources::controller_12_CTM, KelResources::controller_12_CTMSize },
    { KelResources::controller_4_CTM, KelResources::controller_4_CTMSize },
    { KelResources::controller_141015_CTM, KelResources::controller_141015_CTMSize },
    { KelResources::controller_131015_CTM, KelResources::controller_131015_CTMSize },
    { KelResources::controller_161015_CTM, KelResources::controller_161015_CTMSize },
    { KelResources::controller_151015_CTM, KelResources::controller_151015_CTMSize },
    { KelResources::controller_100_CTM, KelResources::controller_100_CTMSize },
    { KelResources::controller_37_CTM, KelResources::controller_37_CTMSize },
    { KelResources::controller_48_CTM, KelResources::controller_48_CTMSize },
    { KelResources::controller_49_CTM, KelResources::controller_49_CTMSize },
    { KelResources::controller_9_CTM, KelResources::controller_9_CTMSize },
    { KelResources::controller_8_CTM, KelResources::controller_8_CTMSize },
    { KelResources::controller_5_CTM, KelResources::controller_5_CTMSize },
    { KelResources::controller_7_CTM, KelResources::controller_7_CTMSize },
    { KelResources::controller_23_CTM, KelResources::controller_23_CTMSize },
    { KelResources::controller_35_CTM, KelResources::controller_35_CTMSize },
    { KelResources::controller_34_CTM, KelResources::controller_34_CTMSize },
    { KelResources::controller_31_CTM, KelResources::controller_31_CTMSize },
    { KelResources::controller_32_CTM, KelResources::controller_32_CTMSize },
    { KelResources::controller_36_CTM, KelResources::controller_36_CTMSize },
    { KelResources::controller_30_CTM, KelResources::controller_30_CTMSize },
    { KelResources::controller_24_CTM, KelResources::controller_24_CTMSize },
    { KelResources::controller_6_CTM, KelResources::controller_6_CTMSize },
    { KelResources::controller_21_CTM, KelResources::controller_21_CTMSize },
    { KelResources::controller_19_CTM, KelResources::controller_19_CTMSize },
    { KelResources::controller_33_CTM, KelResources::controller_33_CTMSize },
    { KelResources::controller_26_CTM, KelResources::controller_26_CTMSize },
    { KelResources::controller_25_CTM, KelResources::controller_25_CTMSize },
    { KelResources::controller_29_CTM, KelResources::controller_29_CTMSize },
    { KelResources::controller_27_CTM, KelResources::controller_27_CTMSize },
    { KelResources::controller_28_CTM, KelResources::controller_28_CTMSize },
    { KelResources::controller_20_CTM, KelResources::controller_20_CTMSize },
    { KelResources::controller_42_CTM, KelResources::controller_42_CTMSize },
};

// Ids below 2 mean something else in saved settings (1 turns the chanter
// off for the keyboard), and 1000 is the chanter list's default item.
bool isReservedId (int id) noexcept
{
    // A missing id is let through because read() rejects it on its own, without the log line about
    // reserved ids. So -2, 0, 1 and 1000 are reserved, while 2 and 999 are free.
    return id != MIDIControler::none && (id < 2 || id == 1000);
}

// A number outside the range counts as absent.
int channelOrNone (int channel, int lowest) noexcept
{
    // The chanter channel passes 0 as lowest and the control channel passes allChannels, so 16
    // becomes none for both, while -2 survives only for the control channel.
    return channel >= lowest && channel <= 15 ? channel : MIDIControler::none;
}

// A controller or note number outside MIDI counts as absent.
int midiNumberOrNone (int number) noexcept
{
    return number >= 0 && number <= 127 ? number : MIDIControler::none;
}

// A reference note far outside MIDI is useless, but is kept near enough that
// offsets from it, and sums of them, stay small numbers.
constexpr int farthestFondamental = 1024;
} // namespace

MIDIControler::MIDIControler (const char* data, int size)
{
    const juce::String source ("compiled-in MIDI chanter definition");
    // A null pointer or a negative size becomes an empty block; cast directly, a negative size
    // would turn into a huge length.
    const auto root = SafeXmlReader::parseBytes (data, data != nullptr ? (size_t) juce::jmax (0, size) : 0, source);
    read (root.get(), source);
}

MIDIControler::MIDIControler (const juce::File& file)
{
    if (! file.existsAsFile())
    {
        WarningPresenter::show ("Controler MIDI file not found", file.getFullPathName());
        return;
    }

    const auto root = SafeXmlReader::parseFile (file);
    read (root.get(), file.getFullPathName());
}

void MIDIControler::read (const juce::XmlElement* root, const juce::String& source)
{
    // A failed parse arrives as null, and the object then keeps its defaults, valid being false
    // among them.
    if (root == nullptr)
        return;

    const auto getInt = [] (const juce::XmlElement& e, const char* attribute, int defaultValue) {
        return SafeXmlReader::getIntAttribute (e, attribute, defaultValue);
    };

    // From here on valid can only be cleared. Reading continues after a failure, so one bad
    // attribute doesn't stop the others from being filled in.
    valid = true;
    name = root->getStringAttribute ("name");
    if (name.isEmpty())
        valid = false;

    id = getInt (*root, "id", none);
    if (id == none)
        valid = false;
    if (isReservedId (id))
    {
        valid = false;
        DiagnosticLog::printf ("%s: MIDI chanter definition \"%s\" dropped: its id %d is reserved\n",
                               source.toRawUTF8(), name.toRawUTF8(), id);
    }

    // Out of range is pulled to the nearest end, unlike the channels and notes below, which become
    // none: 200 gives 127, -5 gives 0, and a missing attribute gives 1.
    pc = juce::jlimit (0, 127, getInt (*root, "pc", 1));
    // Must be set before the note loop, which subtracts it. When it is absent the reference is -1,
    // so note 60 is stored as 61 and still found, because the lookup subtracts -1 too. With the
    // limit, offsets stay between -1024 and 1151.
    fondamental = juce::jlimit (-farthestFondamental, farthestFondamental, getInt (*root, "fondamental", none));
    chanterChannel = channelOrNone (getInt (*root, "chanterchannel", none), 0);
    controlChannel = channelOrNone (getInt (*root, "controlchannel", none), allChannels);
    bourdon = midiNumberOrNone (getInt (*root, "bourdon", none));
    raw = root->getBoolAttribute ("raw", false);
    glissandoNote = midiNumberOrNone (getInt (*root, "glissandoNote", none));
    glissando = midiNumberOrNone (getInt (*root, "glissando", none));
    mvm = root->getBoolAttribute ("mvm", false);

    // The tag name is not looked at: each child element counts as a note, and its place among the
    // kept notes is the index getMidiNoteIndex() returns.
    for (const auto* child : root->getChildIterator())
    {
        // Text between the elements carries no midi number and would otherwise make the whole
        // definition invalid.
        if (child->isTextElement())
            continue;
        // A full list ends the loop without clearing valid, so whatever follows the 128th note is
        // ignored, even a bad number.
        if (notes.size() == maxNotes)
            break;

        const int midi = getInt (*child, "midi", none);
        // A missing attribute reads as -1 and fails here as well. One such note is enough to have
        // the whole definition dropped.
        if (midi < 0 || midi > 127)
        {
            valid = false;
            continue;
        }
        // With a fondamental of 58, midi 60 is stored as 2 and midi 57 as -1, so a negative offset
        // is an ordinary value here, not a mark for absent.
        notes.add (midi - fondamental);
    }
}

int MIDIControler::getMidiNoteIndex (int note) const noexcept
{
    // With a fondamental of 58 and notes 58, 60, 60 stored as 0, 2, 2, asking for 60 gives index 1
    // and asking for 59 gives -1.
    return notes.indexOf (note - fondamental);
}

juce::OwnedArray<MIDIControler> MIDIControler::createBuiltIns()
{
    // The returned array owns the objects. Invalid definitions are added too, so the caller has to
    // filter them with isValid(); the order is that of the table.
    juce::OwnedArray<MIDIControler> definitions;
    for (const auto& builtIn : builtIns)
        definitions.add (new MIDIControler (builtIn.data, builtIn.size));
    return definitions;
}

juce::Array<juce::File> MIDIControler::findFiles (const juce::File& folder)
{
    // Only lists the files; none is parsed here, so a file found may still give an invalid
    // definition.
    return FolderScan::findFiles (folder, ".CTM");
}
