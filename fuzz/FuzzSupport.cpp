/*
 * Shared groundwork for fuzz targets: it sets up one process to run the engine without windows or
 * user files, feeds it notes, presets and tunes, and checks what comes out. The first call for a
 * fresh data folder triggers the one-time set-up, and later calls only empty that folder, so each
 * input starts without files left by the one before. Playing goes through a single block loop that
 * tests its output for NaN and infinity. A broken expectation prints its details to stderr and
 * aborts, which is how a failure becomes visible to the fuzzer.
 */
#include "FuzzSupport.h"

#include "app/DataFolder.h"
#include "app/SafeXmlReader.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringEnumParameter.h"
#include "application/NewProjectApplication.h"
#include "app/QuestionConfirmer.h"
#include "app/WarningPresenter.h"
#include "engine/KelSource.h"
#include "input/BWWReader.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace kel::fuzz
{
namespace
{
// Warnings are what bad files should give: taken in place of a box, never shown.
struct SilentWarnings : WarningPresenter
{
    void showWarning (const juce::String&, const juce::String&) override {}
};

// A question would run a modal loop; the answer that changes nothing.
struct RefusingConfirmer : QuestionConfirmer
{
    bool confirm (Icon, const juce::String&, const juce::String&, const juce::String&, const juce::String&) override
    {
        return false;
    }
};

// Reduces every run of white space to one space and drops it at both ends, so "  a \n b " becomes
// "a b". Text that differs only in line breaks or indentation then compares equal.
juce::String collapsedWhiteSpace (const juce::String& text)
{
    auto words = juce::StringArray::fromTokens (text, " \t\r\n", {});
    words.removeEmptyStrings();
    return words.joinIntoString (" ");
}

// Children that carry something: text of white space alone is layout.
juce::Array<const juce::XmlElement*> contentOf (const juce::XmlElement& e)
{
    juce::Array<const juce::XmlElement*> children;
    for (const auto* child : e.getChildIterator())
        if (! child->isTextElement() || collapsedWhiteSpace (child->getText()).isNotEmpty())
            children.add (child);
    return children;
}

// Compares two trees recursively. Order counts for attributes as well as children: x="1" y="2"
// does not match y="2" x="1". White space is forgiven in text elements only; attribute values must
// match exactly.
bool sameContent (const juce::XmlElement& a, const juce::XmlElement& b)
{
    if (a.isTextElement() || b.isTextElement())
        return a.isTextElement() && b.isTextElement()
               && collapsedWhiteSpace (a.getText()) == collapsedWhiteSpace (b.getText());

    if (a.getTagName() != b.getTagName() || a.getNumAttributes() != b.getNumAttributes())
        return false;
    for (int i = 0; i < a.getNumAttributes(); ++i)
        if (a.getAttributeName (i) != b.getAttributeName (i) || a.getAttributeValue (i) != b.getAttributeValue (i))
            return false;

    const auto childrenOfA = contentOf (a), childrenOfB = contentOf (b);
    if (childrenOfA.size() != childrenOfB.size())
        return false;
    for (int i = 0; i < childrenOfA.size(); ++i)
        if (! sameContent (*childrenOfA[i], *childrenOfB[i]))
            return false;
    return true;
}

// JUCE takes a non-null createInstance as the sign of a standalone application, so this function
// has to exist although it creates nothing.
juce::JUCEApplicationBase* noApplication()
{
    return nullptr;
}

constexpr int toneFrames = 2205; // 50 ms
constexpr double toneHz = 441.0; // whole periods of 100 frames

juce::MemoryBlock shortTone()
{
    juce::AudioBuffer<float> tone (1, toneFrames);
    for (int i = 0; i < toneFrames; ++i)
        tone.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * toneHz * i / sampleRate));

    juce::MemoryBlock bytes;
    // The writer owns the output stream and deletes it, so the stream must not be freed here.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (new juce::MemoryOutputStream (bytes, false), sampleRate, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (tone, 0, toneFrames);
    writer.reset(); // completes the header and flushes into the block
    return bytes;
}

// Copies the real library entry by entry, keeping names, order and times but putting the short
// tone in place of each .wav. Loading then meets the real structure with little audio to read. An
// entry whose stream can't be opened is added empty.
juce::MemoryBlock makeFactoryLibrary()
{
    juce::ZipFile factory (juce::File (KEL_FACTORY_LIBRARY));
    // A missing or unreadable archive also shows up as zero entries.
    if (factory.getNumEntries() == 0)
    {
        std::fprintf (stderr, "no factory library at %s\n", KEL_FACTORY_LIBRARY);
        std::abort();
    }

    const auto tone = shortTone();
    juce::ZipFile::Builder builder;
    for (int i = 0; i < factory.getNumEntries(); ++i)
    {
        const auto* entry = factory.getEntry (i);
        juce::MemoryBlock bytes;
        if (entry->filename.endsWithIgnoreCase (".wav"))
            bytes = tone;
        else if (std::unique_ptr<juce::InputStream> in { factory.createStreamForEntry (i) })
            in->readIntoMemoryBlock (bytes);
        // The stream keeps its own copy because bytes ends with this pass of the loop, while the
        // builder reads its streams only in writeToStream. The builder takes ownership of the
        // stream; level 0 stores without compressing.
        builder.addEntry (new juce::MemoryInputStream (bytes, true), 0, entry->filename, entry->fileTime);
    }

    juce::MemoryBlock archive;
    {
        // The inner scope ends the stream before the return, which trims the block to the bytes
        // really written.
        juce::MemoryOutputStream out (archive, false);
        builder.writeToStream (out, nullptr);
    }
    return archive;
}

const juce::String folderPrefix = "kel-fuzz-";

juce::File& dataFolder()
{
    static juce::File folder;
    return folder;
}

void removeDataFolder()
{
    dataFolder().deleteRecursively();
}
} // namespace

void initialise()
{
    static bool done = false;
    if (done)
        return;
    // Set before the work starts, so a nested call would return at once.
    done = true;

    // As the tests do: JUCE behaves as in the program, with no application object.
    juce::JUCEApplicationBase::createInstance = &noApplication;

    // Kept for the whole process: the fuzzer never returns to tear it down.
    static auto* juceUp = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceUp);
    // Static because only their addresses are handed over, and these must stay valid after this
    // function returns.
    static SilentWarnings warnings;
    static RefusingConfirmer confirmer;
    WarningPresenter::setCurrent (&warnings);
    QuestionConfirmer::setCurrent (&confirmer);

    // One folder per process, so parallel fuzzers never share one. A crash
    // leaves its folder behind (abort runs no exit handler): those of
    // processes gone are removed here.
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (const auto& old : temp.findChildFiles (juce::File::findDirectories, false, folderPrefix + "*"))
    {
        // "kel-fuzz-4321" gives 4321; a name without a number gives 0 and is left alone. Signal 0
        // only asks whether the process exists, and only ESRCH means it is gone: a refusal for
        // lack of permission means it still runs.
        const int pid = old.getFileName().fromFirstOccurrenceOf (folderPrefix, false, false).getIntValue();
        if (pid > 0 && kill (pid, 0) != 0 && errno == ESRCH)
            old.deleteRecursively();
    }
    dataFolder() = temp.getChildFile (folderPrefix + juce::String ((int) getpid()));
    DataFolder::setOverride (dataFolder());
    // Registered after the static folder was first used, so at exit the handler runs before that
    // object is destroyed.
    std::atexit (&removeDataFolder);

    // An earlier process with the same id may have left this folder; the loop above skips it,
    // since that id is now alive.
    dataFolder().deleteRecursively();
    NewProjectApplication::startServices();
}

juce::File freshDataFolder()
{
    // Must come first: until then dataFolder() is an empty path.
    initialise();
    auto& folder = dataFolder();
    folder.deleteRecursively();
    folder.createDirectory();
    return DataFolder::get();
}

void writeFile (const juce::File& file, const void* data, size_t size)
{
    file.getParentDirectory().createDirectory();
    // With a size of 0 JUCE deletes the file instead of writing an empty one, so empty input
    // leaves no file.
    if (! file.replaceWithData (data, size))
    {
        std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
        std::abort();
    }
}

void requireFinite (const juce::AudioBuffer<float>& buffer, int numSamples, const char* where)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch);
        for (int i = 0; i < numSamples; ++i)
        {
            if (! std::isfinite (samples[i]))
            {
                std::fprintf (stderr, "%s: sample %d of channel %d is %g\n", where, i, ch, (double) samples[i]);
                std::abort();
            }
        }
    }
}

// Renders one block per list entry; a negative entry renders without a new note. No note-off is
// sent, so { 72, -1 } lets the note sound on into the second block.
void playEngine (KelSource& engine, std::initializer_list<int> notePerBlock)
{
    juce::AudioBuffer<float> out (2, blockSize);
    for (const int note : notePerBlock)
    {
        // Queued just before its block: the collector places events by wall clock.
        if (note >= 0)
            engine.addMessageToQueue (juce::MidiMessage::noteOn (16, note, (juce::uint8) 100)
                                          .withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
        out.clear();
        engine.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, blockSize));
        requireFinite (out, blockSize, "engine block");
    }
}

void playPresets (KelSource& engine, int maxPresets)
{
    auto* list = engine.getParameterManager()->findParameterAs<KelStringEnumParameter> ("PRESET_LIST");
    if (list == nullptr)
        return;

    // Item ids are the preset codes; a whole thousand heads a folder.
    juce::Array<int> codes;
    for (int i = 0; i < list->getNumItems() && codes.size() < maxPresets; ++i)
    {
        const int code = list->getItemId (i);
        // 3002 is kept, while 3000 and 0 leave no remainder and are skipped; negative ids fail the
        // test too. Skipped ids don't count towards maxPresets.
        if (code % 1000 > 0)
            codes.add (code);
    }

    for (const int code : codes)
    {
        engine.setCurrentPreset (code);
        playEngine (engine, { 72, -1 });
    }
}

void addFactoryLibrary (const juce::File& folder)
{
    // Built once per process and then only written out, as emptying the data folder removes the
    // copy on disk but not this one.
    static const juce::MemoryBlock library = makeFactoryLibrary();
    writeFile (folder.getChildFile (juce::File (KEL_FACTORY_LIBRARY).getFileName()), library.getData(),
               library.getSize());
}

void requireSameXmlContent (const juce::MemoryBlock& first, const juce::MemoryBlock& second, const char* what)
{
    // Identical bytes pass without parsing, even if they aren't XML. Otherwise both must parse and
    // match, so a result that can't be read back counts as a change.
    if (first == second)
        return;
    const auto rootA = SafeXmlReader::parseBytes (first.getData(), first.getSize(), what),
               rootB = SafeXmlReader::parseBytes (second.getData(), second.getSize(), what);
    if (rootA != nullptr && rootB != nullptr && sameContent (*rootA, *rootB))
        return;

    std::fprintf (stderr, "the %s changed on its second reading:\n%.*s\n---\n%.*s\n", what, (int) first.getSize(),
                  static_cast<const char*> (first.getData()), (int) second.getSize(),
                  static_cast<const char*> (second.getData()));
    std::abort();
}
void ParseReportCheck::unknownWord (const juce::String& word, TunePosition where)
{
    if (word.isEmpty() || where.line < 1 || where.column < 1)
    {
        std::fprintf (stderr, "unknown word \"%s\" at line %d, column %d\n", word.toRawUTF8(), where.line,
                      where.column);
        std::abort();
    }
}

void ParseReportCheck::error (const juce::String& message, TunePosition where)
{
    // Zero is allowed here, unlike for unknown words. The offset may equal the size, meaning the
    // end of the input: with 10 bytes, 10 passes and 11 aborts. Negative offsets are ruled out
    // before the cast, which would turn them into huge values.
    if (message.isEmpty() || where.line < 0 || where.column < 0 || where.offset < 0 || (size_t) where.offset > size)
    {
        std::fprintf (stderr, "error \"%s\" at line %d, column %d, offset %lld of %zu bytes\n", message.toRawUTF8(),
                      where.line, where.column, (long long) where.offset, size);
        std::abort();
    }
}

void playTune (std::unique_ptr<Tune> tune)
{
    // Empties the data folder before the engine is constructed, so the engine can't pick up files
    // from an earlier input.
    freshDataFolder();
    auto engine = std::make_unique<KelSource>();
    engine->prepareToPlay (blockSize, sampleRate);
    engine->getTunePlayer()->setTune (std::move (tune));

    auto& registry = *engine->getParameterManager();
    auto* playing = registry.findParameterAs<KelBoolParameter> ("PLAYER_ISPLAYING");
    playing->setValue (true, false);
    playEngine (*engine, { -1, -1, -1, -1 });

    // The far end of the tune, then the middle.
    auto* position = registry.findParameterAs<KelDoubleParameter> ("PLAYER_POSITION");
    for (const double share : { 1.0, 0.5 })
    {
        position->setValue (position->getMaximum() * share, false);
        // Switched on again after each move, so that the middle is played even if reaching the end
        // stopped the player.
        playing->setValue (true, false);
        playEngine (*engine, { -1, -1 });
    }
}

} // namespace kel::fuzz
