// The tune player's ABC export: the MIDI tune as ABC text, then typeset.
#include "BWWReader.h"

#include "AbcTypesetter.h"
#include "AbcWriter.h"
#include "app/FileBytesWriter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringParameter.h"
#include "app/WarningPresenter.h"

bool BWWReader::convertToABC (const juce::String& titleText, const juce::String& author, int measure,
                              float graceThreshold)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto tunePath = lastFileName->getValue();
    // The output names are built from the tune's path, and juce::File expects an absolute one.
    if (tune == nullptr || ! tune->isMidi() || ! juce::File::isAbsolutePath (tunePath))
        return false;

    AbcWriter::Settings settings;
    settings.title = titleText;
    settings.author = author;
    settings.measure = measure;
    settings.graceThreshold = graceThreshold;
    // Tempo and transposition are those in force now, so the ABC text follows what the player is
    // set to, not just what the file says.
    settings.beatsPerTick = tune->beatsPerTick;
    settings.transposition = midiTransposition;
    settings.tempo = tempo->getValue();
    const auto text = AbcWriter::write (*tune->sequence, settings);

    const juce::File abc (tunePath + ".abc");
    // A tune at x.mid gives x.mid.abc and then x.mid.ps, since just the last extension is dropped.
    const auto postScript = abc.getSiblingFile (abc.getFileNameWithoutExtension() + ".ps");

    const auto bytes = text.toUTF8(); // no byte-order mark
    // sizeInBytes counts the terminating zero, which does not belong in the file.
    if (FileBytesWriter::write (bytes.getAddress(), bytes.sizeInBytes() - 1, abc).failed())
    {
        WarningPresenter::show ("File not written", abc.getFullPathName());
        return false;
    }

    return AbcTypesetter::typeset (abc, postScript);
}
