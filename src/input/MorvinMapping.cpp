/*
 * Holds the fingering rules as an editable list and resolves a fingering, a bit mask of closed
 * holes, to the rule that fits it best. Rule text is parsed into two masks; the search takes the
 * matching rule with the fewest don't-care holes, and the first listed on a tie, so list order
 * matters. The firmware tables, analysis, upload messages and published table are all built from
 * that one choice. Edits, sorting and loading touch the list alone: lookup and publishedCount read
 * the published copy and see a change after the next publish.
 */
#include "MorvinMapping.h"

#include "app/DiagnosticLog.h"
#include "app/NotationManager.h"
#include "app/SafeXmlReader.h"
#include "app/XmlFileWriter.h"

#include <algorithm>
#include <cstdlib>

int MorvinControl::Mapping::idCounter = 1;

namespace
{
const char* const mappingTag = "MAPPING";
const char* const rootTag = "MAPPING_CHANTER";

// The device's table entry: the first byte tells which half of the
// fingerings it is, as CC 95 and CC 94 do.
constexpr juce::uint8 sysExStart = 0xF0;
constexpr juce::uint8 sysExEnd = 0xF7;
constexpr juce::uint8 lowerHalfTag = 0x5F;
constexpr juce::uint8 upperHalfTag = 0x5E;
// A pitch travels as two data bytes of seven bits, because SysEx data bytes must keep their top
// bit clear.
constexpr int fourteenBits = 0x3FFF;

// The analysis is in French, for the firmware's authors.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
} // namespace

//==============================================================================
MorvinControl::Mapping::Mapping (const juce::String& text, int noteToPlay, int pitchOffset)
{
    initialisation (text, noteToPlay, pitchOffset);
}

MorvinControl::Mapping::Mapping (const juce::XmlElement& element)
{
    // Files come from a shared folder: keep what reaches the wire in range.
    const int fileNote = SafeXmlReader::getIntAttribute (element, "note", 0);
    const auto text = element.getStringAttribute ("fingering");
    const int filePitch = SafeXmlReader::getIntAttribute (element, "pitch", 0);
    // The clamp belongs to this constructor; the one taking text, note and pitch stores its
    // caller's values as given.
    initialisation (text, juce::jlimit (lowestNote, highestNote, fileNote),
                    juce::jlimit (-maxPitch, maxPitch, filePitch));
}

// Character n describes hole n, which is bit n in both masks. 'X' is closed, '?' is don't care,
// and anything else, including a lowercase 'x' or a missing character, is open. "X?O" gives
// closedMask 1 and one don't-care; careMask gets bits 0 and 2 plus those of the holes after the
// text's end. closedMask therefore stays within careMask.
void MorvinControl::Mapping::initialisation (const juce::String& text, int noteToPlay, int pitchOffset)
{
    // A fresh id for each rule, so an id kept across a sort or a removal finds the same rule or
    // none. Rules read by load get new ids too.
    id = idCounter++;
    note = noteToPlay;
    pitch = pitchOffset;
    closedMask = 0;
    careMask = 0;
    dontCareCount = 0;

    for (int hole = 0; hole < numHoles; ++hole)
    {
        const auto c = hole < text.length() ? text[hole] : 'O';
        if (c == 'X')
        {
            closedMask |= 1 << hole;
            careMask |= 1 << hole;
        }
        else if (c == '?')
            ++dontCareCount;
        else
            careMask |= 1 << hole;
    }
}

std::unique_ptr<juce::XmlElement> MorvinControl::Mapping::buildXmlElement() const
{
    auto element = std::make_unique<juce::XmlElement> (mappingTag);
    element->setAttribute ("fingering", getFingeringAsString (closedMask, careMask, false));
    element->setAttribute ("note", note);
    element->setAttribute ("pitch", pitch);
    return element;
}

// The inverse of the parsing: the text built with forDisplay false reads back to the same masks.
// The display form shows an open hole as the digit 0 instead of the letter O.
juce::String MorvinControl::Mapping::getFingeringAsString (int closed, int care, bool forDisplay)
{
    juce::String text;
    for (int hole = 0; hole < numHoles; ++hole)
    {
        const int bit = 1 << hole;
        if ((care & bit) == 0)
            text << '?';
        else if ((closed & bit) != 0)
            text << 'X';
        else
            text << (forDisplay ? '0' : 'O');
    }
    return text;
}

// The note is stored relative to the fundamental, so the name goes stale when the fundamental, the
// holes, the note or the pitch change.
void MorvinControl::Mapping::updateName (int fundamental)
{
    name = getFingeringAsString (closedMask, careMask, true) + " " + NotationManager::getNoteName (fundamental + note);
    if (pitch != 0)
        name << " pitch=" << pitch;
}

bool MorvinControl::Mapping::matches (int fingering) const noexcept
{
    // XOR leaves a 1 where a hole differs from the rule, and careMask drops the don't-care holes.
    // With closedMask 1 and careMask 5, fingering 3 gives 2 & 5 = 0 and matches; fingering 5 gives
    // 4 & 5 = 4 and does not.
    return ((fingering ^ closedMask) & careMask) == 0;
}

std::unique_ptr<MorvinControl::Mapping> MorvinControl::Mapping::duplicate() const
{
    std::unique_ptr<Mapping> copy (new Mapping());
    copy->name = name;
    copy->closedMask = closedMask;
    copy->careMask = careMask;
    copy->dontCareCount = dontCareCount;
    copy->note = note;
    copy->pitch = pitch;
    // The copy bypasses initialisation, so it must take its own id here; sharing the original's
    // would make indexOfId stop at whichever comes first.
    copy->id = idCounter++;
    return copy;
}

//==============================================================================
int MorvinMappingList::search (int fingering) const noexcept
{
    // Above every count eight holes allow: a ninth don't-care hole is never found.
    int bound = Mapping::numHoles + 1;
    int found = -1;
    for (int i = 0; i < mappings.size(); ++i)
    {
        const auto* m = mappings.getUnchecked (i);
        // The strict comparison keeps the earlier rule when two match with equally many don't-care
        // holes.
        if (m->matches (fingering) && m->dontCareCount < bound)
        {
            bound = m->dontCareCount;
            found = i;
        }
    }
    return found;
}

// Orders by note, then by distance of the pitch from zero, then by closed holes. Pitches -20 and
// 20 tie on the second step. Since search favours the earlier of equal matches, sorting can change
// which rule a fingering gets.
void MorvinMappingList::sort()
{
    const auto before = [] (const Mapping* a, const Mapping* b) {
        if (a->note != b->note)
            return a->note < b->note;
        if (std::abs (a->pitch) != std::abs (b->pitch))
            return std::abs (a->pitch) < std::abs (b->pitch);
        return std::abs (a->closedMask) < std::abs (b->closedMask);
    };
    std::stable_sort (mappings.begin(), mappings.end(), before);
}

void MorvinMappingList::rebuildNames (int fundamental)
{
    for (auto* m : mappings)
        m->updateName (fundamental);
}

int MorvinMappingList::add (const juce::String& text, int note, int pitch)
{
    return mappings.add (new Mapping (text, note, pitch))->id;
}

int MorvinMappingList::duplicate (int id)
{
    // An unknown id gives index -1, for which the array returns nullptr rather than failing.
    const auto* original = mappings[indexOfId (id)];
    if (original == nullptr)
        return -1;
    // The copy goes to the end with the same holes, so search keeps finding the original until one
    // of them is edited or reordered.
    return mappings.add (original->duplicate().release())->id;
}

bool MorvinMappingList::remove (int id)
{
    const int position = indexOfId (id);
    if (position < 0)
        return false;
    // Deletes the rule as well, since the list owns it; positions after it move down by one.
    mappings.remove (position);
    return true;
}

int MorvinMappingList::indexOfId (int id) const noexcept
{
    for (int i = 0; i < mappings.size(); ++i)
        if (mappings.getUnchecked (i)->id == id)
            return i;
    return -1;
}

bool MorvinMappingList::load (const juce::File& file)
{
    // A missing file leaves the current list as it was. Once the file exists the list is replaced,
    // and a null parse result leaves it empty with true returned.
    if (! file.existsAsFile())
        return false;

    const auto root = SafeXmlReader::parseFile (file);
    mappings.clear();
    if (root != nullptr)
        for (const auto* child : root->getChildIterator())
            if (! child->isTextElement())
                mappings.add (new Mapping (*child));
    return true;
}

bool MorvinMappingList::save (const juce::File& file) const
{
    juce::XmlElement root (rootTag);
    for (const auto* m : mappings)
        root.addChildElement (m->buildXmlElement().release());

    // A failed write is logged with its reason here; the caller learns just that it failed.
    const auto result = XmlFileWriter::writeWithReason (root, file);
    if (result.failed())
        DiagnosticLog::printf ("Mapping file %s could not be written: %s\n", file.getFullPathName().toRawUTF8(),
                               result.getErrorMessage().toRawUTF8());
    return result.wasOk();
}

//==============================================================================
MorvinMappingList::Match MorvinMappingList::matchFor (int fingering) const noexcept
{
    const int position = search (fingering);
    if (position < 0)
        return {};
    const auto* m = mappings.getUnchecked (position);
    // The position is an index into the list as it stands now, while the id outlives reordering.
    return { position, m->id, m->note, m->pitch };
}

// The array index is the fingering itself, so a fingering without a rule still needs an entry,
// built from the default Match. Notes are absolute here: fundamental 60 and note 2 print 62.
juce::String MorvinMappingList::getFirmwareTables (int fundamental) const
{
    juce::StringArray notes, pitches;
    for (int fingering = 0; fingering < numFingerings; ++fingering)
    {
        const auto match = matchFor (fingering);
        notes.add (juce::String (fundamental + match.note));
        pitches.add (juce::String (match.pitch));
    }

    return "const PROGMEM  byte fingeringNoteTab[]  = {" + notes.joinIntoString (",") + "};\n\n"
           + "const PROGMEM  int fingeringPitchTab[]  = {" + pitches.joinIntoString (",") + "};\n\n";
}

juce::String MorvinMappingList::getFingeringAnalysis (int fundamental) const
{
    const auto fingeringText = [] (const Mapping* m) {
        return m != nullptr ? Mapping::getFingeringAsString (m->closedMask, m->careMask, false) : juce::String();
    };

    auto text = utf8 ("Analyse doigt\xc3\xa9 vers mapping\n");
    juce::Array<bool> used;
    used.insertMultiple (0, false, mappings.size());

    for (int fingering = numFingerings - 1; fingering >= 0; --fingering)
    {
        const auto match = matchFor (fingering);
        // Marks rules that win at least one fingering. One left unmarked may still match some, but
        // loses each to a more specific or earlier rule.
        if (match.exists())
            used.set (match.position, true);

        // Without a match the array lookup yields nullptr, which fingeringText turns into empty
        // text.
        text << utf8 ("Doigt\xc3\xa9 n\xc2\xb0 ") << fingering << " \t "
             << Mapping::getFingeringAsString (fingering, numFingerings - 1, false)
             << utf8 (" \t correspond au mapping n\xc2\xb0") << match.position << " \t "
             << fingeringText (mappings[match.position]) << " ayant la note "
             << NotationManager::getNoteName (fundamental + match.note) << " et le pitch " << match.pitch << "\n";
    }

    text << utf8 ("\nAnalyse des mappings inutilis\xc3\xa9s\n");
    for (int i = 0; i < mappings.size(); ++i)
    {
        if (used[i])
            continue;
        const auto* m = mappings.getUnchecked (i);
        text << "Mapping inutile " << i << " \t " << fingeringText (m) << " - "
             << NotationManager::getNoteName (fundamental + m->note) << " avec le pitch " << m->pitch << "\n";
    }
    return text;
}

// Builds one message per fingering, matched or not, in ascending order, so a table entry the
// device held before is overwritten. Fingering 200 goes out with the upper half's tag and 200 &
// 0x7F = 72.
juce::Array<juce::MidiMessage> MorvinMappingList::buildUploadMessages() const
{
    juce::Array<juce::MidiMessage> messages;
    for (int fingering = 0; fingering < numFingerings; ++fingering)
    {
        const auto match = matchFor (fingering);
        // For example -100 becomes 16284, sent as 127 and 28.
        const int pitch = match.pitch & fourteenBits; // two's complement on the wire
        const juce::uint8 bytes[uploadMessageBytes] = {
            sysExStart,
            fingering < 128 ? lowerHalfTag : upperHalfTag,
            (juce::uint8) (fingering & 0x7F),
            (juce::uint8) ((match.note + Mapping::referenceNote) & 0x7F),
            (juce::uint8) ((pitch >> 7) & 0x7F),
            (juce::uint8) (pitch & 0x7F),
            sysExEnd,
        };
        messages.add (juce::MidiMessage (bytes, uploadMessageBytes));
    }
    return messages;
}

//==============================================================================
void MorvinMappingList::publish()
{
    // Fills the table not currently published, so readers of the current one are undisturbed. The
    // relaxed load suffices because publish alone changes the index here; two calls at once would
    // write the same table.
    const int next = 1 - publishedTable.load (std::memory_order_relaxed);
    auto& table = tables[(size_t) next];

    table.version.fetch_add (1, std::memory_order_relaxed); // odd: a reader still on it reads again
    // Keeps the entry writes below from becoming visible ahead of the odd version.
    std::atomic_thread_fence (std::memory_order_release);
    for (int fingering = 0; fingering < numFingerings; ++fingering)
    {
        const auto match = matchFor (fingering);
        auto& entry = table.entries[(size_t) fingering];
        entry.position.store (match.position, std::memory_order_relaxed);
        entry.id.store (match.id, std::memory_order_relaxed);
        entry.note.store (match.note, std::memory_order_relaxed);
        entry.pitch.store (match.pitch, std::memory_order_relaxed);
    }
    table.count.store (mappings.size(), std::memory_order_relaxed);
    // Even again: the release makes the entries and count visible to a reader that acquires this
    // version.
    table.version.fetch_add (1, std::memory_order_release);

    // Switched last, so a reader that picks up the new index finds a completed table.
    publishedTable.store (next, std::memory_order_release);
}

MorvinMappingList::Match MorvinMappingList::lookup (int fingering) const noexcept
{
    if (fingering < 0 || fingering >= numFingerings)
        return {};

    // The four fields are separate atomics and could come from two different publishes; reading
    // them through readPublished keeps them together. The lambda may run more than once, so it
    // must do nothing but read.
    return readPublished ([fingering] (const Table& table) {
        const auto& entry = table.entries[(size_t) fingering];
        return Match { entry.position.load (std::memory_order_relaxed), entry.id.load (std::memory_order_relaxed),
                       entry.note.load (std::memory_order_relaxed), entry.pitch.load (std::memory_order_relaxed) };
    });
}

// The rule count as of the last publish, which can differ from the list's size while edits are
// pending.
int MorvinMappingList::publishedCount() const noexcept
{
    return readPublished ([] (const Table& table) { return table.count.load (std::memory_order_relaxed); });
}
