// An instrument file and its sample: the input is the instrument's XML, then
// optionally the separator line "--sample--" and the bytes of a sound file,
// which is written under every file name the instrument gives. A chanter-like
// voice (two mono rows) and a drone-like voice (one poly row) take every
// sample as a note and play a few blocks, switching notes and pitch.

#include "FuzzSupport.h"

#include "app/DirectoryManager.h"
#include "engine/InstrumentData.h"
#include "engine/KelVoiceSource.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
constexpr char separator[] = "\n--sample--\n";
constexpr int maxNotes = 16;
constexpr const char* instrumentFile = "x.CHT";

// A name the folder can hold as it is (the reader refuses others anyway),
// other than the instrument's own.
bool isPlainFileName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && name != instrumentFile && ! name.containsAnyOf ("/\\")
           && name.getNumBytesAsUTF8() < 200;
}

// The VOICE element a preset would give: one note per sample, the first
// sounding at the start.
std::unique_ptr<juce::XmlElement> voiceOf (const InstrumentData& instrument, bool chanter)
{
    auto voice = std::make_unique<juce::XmlElement> ("VOICE");
    voice->setAttribute ("ISCHANTER", chanter ? 1 : 0);
    voice->setAttribute ("MONO", chanter ? 1 : 0);
    for (int i = 0; i < std::min (instrument.getNumSamples(), maxNotes); ++i)
    {
        auto* note = voice->createNewChildElement ("NOTE");
        note->setAttribute ("NAME", instrument.getSampleDataName (i));
        note->setAttribute ("INSTRUMENT", instrument.getName());
        note->setAttribute ("SAMPLE", instrument.getSampleDataName (i));
        note->setAttribute ("ACTIVEATSTART", i == 0 ? 1 : 0);
    }
    return voice;
}

void play (KelVoiceSource& voice, const char* where)
{
    voice.prepareToPlay (kel::fuzz::blockSize, kel::fuzz::sampleRate);
    voice.startPlaying (true);
    juce::AudioBuffer<float> out (2, kel::fuzz::blockSize);
    const auto block = [&] {
        for (int row = 0; row < voice.getNumRows(); ++row)
        {
            out.clear();
            voice.prepareAudioBuffer (out, 0, kel::fuzz::blockSize, row);
            kel::fuzz::requireFinite (out, kel::fuzz::blockSize, where);
        }
    };

    block();
    for (int row = 0; row < voice.getNumRows(); ++row)
        voice.midiNoteOnByIndex (voice.getNumNotes() - 1 - row, row);
    block();
    voice.setGlobalPitch (1.5);
    voice.midiNoteOnByIndex (0, 0);
    block();
    voice.beginRelease();
    block();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* begin = reinterpret_cast<const char*> (data);
    const auto* end = begin + size;
    const auto* split = std::search (begin, end, separator, separator + std::strlen (separator));
    const auto* sound = split == end ? end : split + std::strlen (separator);

    const auto folder = kel::fuzz::freshDataFolder();
    kel::fuzz::writeFile (folder.getChildFile (instrumentFile), begin, (size_t) (split - begin));
    DirectoryManager entry (folder.getFullPathName());

    // The sound file goes wherever the notes' samples look for it.
    const InstrumentData instrument (instrumentFile, &entry);
    juce::StringArray soundFiles;
    for (int i = 0; i < std::min (instrument.getNumSamples(), maxNotes); ++i)
        if (isPlainFileName (instrument.getSample (i)->getFileName()))
            soundFiles.addIfNotAlreadyThere (instrument.getSample (i)->getFileName());
    // The path as the folder entry builds it: getChildFile would take "~x.wav" for a home folder.
    if (split != end)
        for (const auto& name : soundFiles)
            kel::fuzz::writeFile (juce::File (folder.getFullPathName() + "/" + name), sound, (size_t) (end - sound));

    for (const bool chanter : { true, false })
    {
        KelVoiceSource voice (chanter, chanter ? 2 : 1);
        if (! voice.addInstrumentData (instrumentFile, &entry))
            continue;
        const auto element = voiceOf (instrument, chanter);
        voice.loadConfig (element.get());
        play (voice, chanter ? "mono voice" : "poly voice");
    }
    return 0;
}
