// kel_render: plays a MIDI file through the real engine, offline, into a
// 24-bit stereo WAV file, and prints how many times faster than real time the
// engine rendered; or lists the library's presets, or a tune as loaded. It
// can also run the engine's own recorders: a WAV recording and a MIDI take.
//
//   kel_render --data DIR (--midi FILE.mid | --tune TUNE) --out OUT.wav [--rate R] [--block N]
//              [--channel C|file] [--preset NAME] [--set NAME=VALUE ...]
//              [--watch NAME ...] [--record-wav FILE] [--take]
//   kel_render --data DIR --list-presets
//   kel_render --data DIR --tune TUNE --list
//   kel_render --data DIR --tune TUNE.MID [--set NAME=VALUE ...] --abc MEASURE [--title T] [--author A]
//              [--threshold G] [--open]
//   kel_render --data DIR (--import-pc FILE | --export-pc FILE) ...

#include "EngineSession.h"

#include "app/DocumentOpener.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "app/KelStringParameter.h"
#include "app/MessageThreadPoller.h"
#include "app/QuestionConfirmer.h"
#include "engine/KelSource.h"
#include "input/BWWReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <vector>

namespace
{
constexpr double defaultRate = 48000.0;
constexpr int defaultBlock = 512;
constexpr int keyboardChannel = 16; // the on-screen keyboard's: notes are instrument notes
constexpr int channelsOfFile = 0; // every event keeps its own channel
constexpr double tailSeconds = 1.0; // lets the last note ring out
constexpr double tuneOverrunSeconds = 3.0; // a tune that does not stop by itself ends this long after its duration
constexpr double pumpEverySeconds = 0.05; // of rendered audio: keeps the engine's timers about as busy as live
constexpr double lowestRate = 8000.0, highestRate = 384000.0;
constexpr int largestBlockAsked = 65536;
constexpr int wavBits = 24;
// A block always fits the recorder's queue once it is no more than half full.
constexpr int largestRecordedBlock = KelSource::recorderQueueSamples / 2 - 1;
constexpr int recorderCloseWaitMs = 10000; // a file that takes longer to close is stuck

const char* const usage =
    "usage: kel_render --data DIR (--midi FILE.mid | --tune TUNE) --out OUT.wav [--rate R] [--block N]\n"
    "                  [--channel C|file] [--preset NAME] [--set NAME=VALUE ...]\n"
    "                  [--watch NAME ...] [--record-wav FILE] [--take]\n"
    "       kel_render --data DIR --list-presets\n"
    "       kel_render --data DIR --tune TUNE --list\n"
    "       kel_render --data DIR --tune TUNE.MID [--set NAME=VALUE ...] --abc MEASURE\n"
    "                  [--title T] [--author A] [--threshold G] [--open]\n"
    "       kel_render --data DIR (--import-pc FILE | --export-pc FILE) ...\n"
    "\n"
    "Renders FILE.mid through the engine built on the data folder DIR (its library,\n"
    "first preset) into a 24-bit stereo WAV, then prints \"<n>x real time\".\n"
    "  --tune TUNE      plays TUNE (a BWW tune, or a MIDI file ending in .mid) on\n"
    "                   the tune player, as the PLAY/REC page does: loaded after\n"
    "                   the preset and before the settings, which may set its\n"
    "                   tempo, transposition, articulation or start position;\n"
    "                   the render ends when the tune has played (and its tail)\n"
    "  --rate R         sample rate, default 48000\n"
    "  --block N        frames per block, default 512\n"
    "  --channel C      every note event is sent on channel C (1-16). Channels pick\n"
    "                   what plays a note: 16 (the default) is the on-screen\n"
    "                   keyboards', whose notes are instrument notes; the chanter\n"
    "                   channel (1 unless set) goes through the MIDI chanter\n"
    "                   definition, the chanter mode and the alterations; the\n"
    "                   keyboard channel plays one note at a time, when on\n"
    "  --channel file   every event keeps its own channel, so one render can\n"
    "                   reach several of them\n"
    "  --preset NAME    applies the first preset of that name (folders in list\n"
    "                   order) before the settings\n"
    "  --set NAME=VALUE sets a parameter before rendering, in the order given:\n"
    "                   numbers as stored, notes as MIDI numbers, switches as\n"
    "                   0/1, true/false or on/off, texts as they are, lists by item id\n"
    "  --watch NAME     prints \"start NAME VALUE\" once the preset and settings\n"
    "                   are applied, then \"FRAME NAME VALUE\" after each block that\n"
    "                   changed it (FRAME: the block's first frame); values as\n"
    "                   --set takes them, numbers in their shortest exact form\n"
    "  --record-wav FILE records into FILE as the record button does, switched on\n"
    "                   after the settings (so --set RECORDER_AUTO_STOP=1 arms it\n"
    "                   for the first note) and off after the last block unless\n"
    "                   it stopped by itself; fails when the recording cannot\n"
    "                   start, loses samples or cannot be written (a full disk).\n"
    "                   Blocks of at most 16383 frames\n"
    "  --take           records a MIDI take from the first block to the last, as\n"
    "                   PLAYER_ISRECORDING does (--set METRONOME_TEMPO=... sets its\n"
    "                   tempo; the metronome clicks in OUT.wav meanwhile), then\n"
    "                   prints \"take: <file>\" of the take the tune player now\n"
    "                   holds, or \"take: none\" when it was too short to keep\n"
    "  --list-presets   prints the preset list, \"<id><TAB><name>\" a line, folders\n"
    "                   included (id a multiple of 1000), and renders nothing\n"
    "  --list           with --tune: prints the tune as loaded and renders nothing:\n"
    "                   \"title: \", \"type: \", \"tempo: \", \"duration: \" lines, a\n"
    "                   \"comment: \" line per comment and, for a BWW tune, an\n"
    "                   \"entry: NOTE DURATION\" line per entry in play order (the\n"
    "                   note before transposition, -1 a rest; the duration in\n"
    "                   beats, or minus the grace units of a grace note)\n"
    "  --abc MEASURE    with a MIDI --tune: writes it as ABC text beside the tune\n"
    "                   (its name + \".abc\") in bars of MEASURE (1 2/4, 2 3/4,\n"
    "                   3 4/4), typesets it with abcm2ps and renders nothing;\n"
    "                   prints \"open: <file>\" for the PostScript file the\n"
    "                   program would open, or opens it with --open\n"
    "  --title T        the ABC title, default the tune's title\n"
    "  --author A       the ABC author, default none\n"
    "  --threshold G    notes shorter than G sixty-fourths are grace notes,\n"
    "                   default 3\n"
    "  --import-pc FILE binds the program-change numbers of a list, as the MIDI\n"
    "                   page's import does\n"
    "  --export-pc FILE writes the program-change list; the --import-pc and\n"
    "                   --export-pc steps run in the order given, then it exits\n"
    "                   (non-zero when a step warned)\n"
    "The data folder's configuration and preferences are left as they were found.\n";

struct Options
{
    juce::File data, midi, out, tune, recordWav;
    double rate = defaultRate;
    int block = defaultBlock;
    int channel = keyboardChannel;
    juce::String preset;
    juce::StringArray settings, watches;
    bool listPresets = false;
    bool listTune = false;
    bool take = false;

    // The ABC export: a measure above 0 asks for it.
    int abcMeasure = 0;
    std::optional<juce::String> abcTitle;
    juce::String abcAuthor;
    float abcThreshold = 3.0f;
    bool abcOpen = false;

    // Program-change list steps, in order: true imports.
    std::vector<std::pair<bool, juce::File>> pcSteps;
};

juce::File fileOf (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

Options parseArguments (const juce::StringArray& args)
{
    Options options;
    juce::String data, midi, out, tune, recordWav;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& option = args[i];
        if (option == "--help" || option == "-h")
        {
            std::cout << usage;
            std::exit (0);
        }
        if (! option.startsWith ("--"))
            throw kel::bench::Error ("unexpected argument \"" + option + "\"", true);
        if (option == "--list-presets")
        {
            options.listPresets = true;
            continue;
        }
        if (option == "--list")
        {
            options.listTune = true;
            continue;
        }
        if (option == "--take")
        {
            options.take = true;
            continue;
        }
        if (option == "--open")
        {
            options.abcOpen = true;
            continue;
        }
        if (i + 1 >= args.size())
            throw kel::bench::Error (option + " wants a value", true);

        const auto value = args[++i];
        if (option == "--data")
            data = value;
        else if (option == "--midi")
            midi = value;
        else if (option == "--tune")
            tune = value;
        else if (option == "--out")
            out = value;
        else if (option == "--record-wav")
            recordWav = value;
        else if (option == "--set")
            options.settings.add (value);
        else if (option == "--preset")
            options.preset = value;
        else if (option == "--watch")
            options.watches.add (value);
        else if (option == "--abc")
        {
            if (! kel::bench::parseInteger (value, options.abcMeasure) || options.abcMeasure < 1)
                throw kel::bench::Error ("--abc wants a measure (1 2/4, 2 3/4, 3 4/4), not \"" + value + "\"", true);
        }
        else if (option == "--title")
            options.abcTitle = value;
        else if (option == "--author")
            options.abcAuthor = value;
        else if (option == "--threshold")
        {
            double g = 0;
            if (! kel::bench::parseNumber (value, g) || g < 0 || g > 64)
                throw kel::bench::Error ("--threshold wants sixty-fourths from 0 to 64, not \"" + value + "\"", true);
            options.abcThreshold = (float) g;
        }
        else if (option == "--import-pc" || option == "--export-pc")
            options.pcSteps.emplace_back (option == "--import-pc", fileOf (value));
        else if (option == "--rate")
        {
            double r = 0;
            if (! kel::bench::parseNumber (value, r) || r < lowestRate || r > highestRate)
                throw kel::bench::Error ("--rate wants a rate from 8000 to 384000, not \"" + value + "\"", true);
            options.rate = r;
        }
        else if (option == "--block")
        {
            int n = 0;
            if (! kel::bench::parseInteger (value, n) || n < 1 || n > largestBlockAsked)
                throw kel::bench::Error ("--block wants a frame count from 1 to 65536, not \"" + value + "\"", true);
            options.block = n;
        }
        else if (option == "--channel")
        {
            int c = 0;
            if (value == "file")
                c = channelsOfFile;
            else if (! kel::bench::parseInteger (value, c) || c < 1 || c > 16)
                throw kel::bench::Error ("--channel wants a channel from 1 to 16 or \"file\", not \"" + value + "\"",
                                         true);
            options.channel = c;
        }
        else
            throw kel::bench::Error ("unknown option " + option, true);
    }

    if (data.isEmpty())
        throw kel::bench::Error ("--data is required", true);
    if (options.listTune && tune.isEmpty())
        throw kel::bench::Error ("--list wants a --tune", true);
    if (options.abcMeasure > 0 && tune.isEmpty())
        throw kel::bench::Error ("--abc wants a --tune", true);
    const bool noRender =
        options.listPresets || options.listTune || options.abcMeasure > 0 || ! options.pcSteps.empty();
    if (! noRender && ((midi.isEmpty() && tune.isEmpty()) || out.isEmpty()))
        throw kel::bench::Error ("--midi or --tune, and --out, are required", true);

    options.data = fileOf (data);
    if (midi.isNotEmpty())
        options.midi = fileOf (midi);
    if (tune.isNotEmpty())
        options.tune = fileOf (tune);
    if (recordWav.isNotEmpty() && options.block > largestRecordedBlock)
        throw kel::bench::Error ("--record-wav wants a --block of at most " + juce::String (largestRecordedBlock)
                                     + " frames, not " + juce::String (options.block),
                                 true);

    if (out.isNotEmpty())
        options.out = fileOf (out);
    if (recordWav.isNotEmpty())
        options.recordWav = fileOf (recordWav);
    return options;
}

/** The file's playable events in time order, in seconds, note events moved to
    the channel asked for (unless channelsOfFile), and the time of its last event. */
juce::MidiMessageSequence readMidiFile (const juce::File& file, int channel, double& lastEventSeconds)
{
    if (! file.existsAsFile())
        throw kel::bench::Error ("MIDI file not found: " + file.getFullPathName());

    juce::FileInputStream in (file);
    if (! in.openedOk())
        throw kel::bench::Error ("cannot read the MIDI file " + file.getFullPathName() + ": "
                                 + in.getStatus().getErrorMessage());

    juce::MidiFile midiFile;
    if (! midiFile.readFrom (in))
        throw kel::bench::Error ("not a readable MIDI file: " + file.getFullPathName());
    midiFile.convertTimestampTicksToSeconds();

    juce::MidiMessageSequence all;
    for (int t = 0; t < midiFile.getNumTracks(); ++t)
        all.addSequence (*midiFile.getTrack (t), 0.0);
    lastEventSeconds = juce::jmax (0.0, all.getEndTime());

    juce::MidiMessageSequence playable;
    for (const auto* event : all)
    {
        auto message = event->message;
        if (message.isMetaEvent())
            continue;
        if (message.isNoteOnOrOff() && channel != channelsOfFile)
            message.setChannel (channel);
        playable.addEvent (message);
    }
    playable.sort();
    return playable;
}

/** An output file written beside its target and put in place only when whole. */
class WavOutput
{
public:
    WavOutput (const juce::File& target, double rate) : temporary (target)
    {
        if (target.isDirectory())
            throw kel::bench::Error ("the output is a folder: " + target.getFullPathName());
        if (! target.getParentDirectory().isDirectory())
            throw kel::bench::Error ("the output's folder does not exist: "
                                     + target.getParentDirectory().getFullPathName());

        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr || ! stream->openedOk())
            throw kel::bench::Error (
                "cannot write in " + target.getParentDirectory().getFullPathName()
                + (stream != nullptr ? ": " + stream->getStatus().getErrorMessage() : juce::String()));

        juce::WavAudioFormat wav;
        writer.reset (wav.createWriterFor (stream.get(), rate, 2, wavBits, {}, 0));
        if (writer == nullptr)
            throw kel::bench::Error ("cannot write a WAV file at " + juce::String (rate) + " Hz");
        stream.release(); // the writer owns it now
    }

    void write (const juce::AudioBuffer<float>& buffer, int frames)
    {
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, frames))
            throw kel::bench::Error ("cannot write " + temporary.getTargetFile().getFullPathName());
    }

    void finish()
    {
        writer.reset(); // completes the header
        if (! temporary.overwriteTargetFileWithTemporary())
            throw kel::bench::Error ("cannot replace " + temporary.getTargetFile().getFullPathName());
    }

private:
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};

/** Applies the first preset of that name, in folder-list order. */
void applyPreset (KelSource& engine, const juce::String& name)
{
    const int code = engine.getPresetCode (name);
    if (code < 0)
        throw kel::bench::Error ("no preset named \"" + name + "\" (--list-presets lists them)");

    engine.setCurrentPreset (code);
    if (engine.getCurrentPresetCode() != code)
        throw kel::bench::Error ("the preset \"" + name + "\" cannot be loaded");
}

/** The parameters --watch names, each printed when it starts and whenever a
    block changed it. */
class Watches
{
public:
    /** Throws Error for a name the registry does not hold, or a parameter
        with no value to show. */
    Watches (const KelParameterManager& registry, const juce::StringArray& names)
    {
        for (const auto& name : names)
        {
            const auto& parameter = kel::bench::findNamedParameter (registry, name);
            watched.push_back ({ &parameter, kel::bench::describeValue (parameter) });
        }
    }

    void start()
    {
        for (auto& w : watched)
        {
            w.last = kel::bench::describeValue (*w.parameter);
            print ("start", w);
        }
    }

    void afterBlock (juce::int64 firstFrame)
    {
        for (auto& w : watched)
        {
            const auto now = kel::bench::describeValue (*w.parameter);
            if (now != w.last)
            {
                w.last = now;
                print (juce::String (firstFrame), w);
            }
        }
    }

private:
    struct Watched
    {
        const KelParameter* parameter;
        juce::String last;
    };

    static void print (const juce::String& when, const Watched& w)
    {
        std::cout << when << ' ' << w.parameter->getName() << ' ' << w.last << '\n';
    }

    std::vector<Watched> watched;
};

void listPresets (const Options& options)
{
    kel::bench::EngineSession session (options.data, options.block, options.rate);
    const auto* list =
        session.getEngine().getParameterManager()->findParameterAs<KelStringEnumParameter> ("PRESET_LIST");
    if (list == nullptr)
        throw kel::bench::Error ("the engine has no preset list");

    for (int i = 0; i < list->getNumItems(); ++i)
        std::cout << list->getItemId (i) << '\t' << list->getItemValue (i) << '\n';
}

/** Loads the tune as the PLAY/REC page does; the player's own warning says
    why when it cannot. */
void loadTune (KelSource& engine, const juce::File& tune)
{
    if (! tune.existsAsFile())
        throw kel::bench::Error ("tune not found: " + tune.getFullPathName());
    engine.getTunePlayer()->loadFile (tune);
    if (! engine.getTunePlayer()->hasLoadSucceeded())
        throw kel::bench::Error ("the tune cannot be played: " + tune.getFullPathName());
}

/** Prints the tune as the player loaded it: its texts, then a BWW tune's
    entries as stored. */
void listTune (const Options& options)
{
    kel::bench::EngineSession session (options.data, options.block, options.rate);
    auto& engine = session.getEngine();
    loadTune (engine, options.tune);
    session.settle();

    const auto& registry = *engine.getParameterManager();
    const auto textOf = [&] (const char* name) {
        return registry.findParameterAs<KelStringParameter> (name)->getValue();
    };
    const auto tempo = registry.findParameterAs<KelDoubleParameter> ("PLAYER_TEMPO")->getValue();
    std::cout << "title: " << textOf ("PLAYER_TITLE") << '\n';
    std::cout << "type: " << textOf ("PLAYER_TYPE") << '\n';
    std::cout << "tempo: " << std::lround (tempo) << '\n';
    std::cout << "duration: " << textOf ("PLAYER_DURATION_MIN") << '\n';
    for (const auto& comment : engine.getTunePlayer()->getComments())
        std::cout << "comment: " << comment << '\n';

    const auto* tune = engine.getTunePlayer()->getTune();
    if (tune == nullptr || tune->isMidi())
        return;
    for (const auto& entry : tune->entries)
    {
        char duration[32];
        std::snprintf (duration, sizeof (duration), "%g", (double) entry.duration);
        std::cout << "entry: " << entry.note << ' ' << duration << '\n';
    }
}

/** Starts the WAV recording as the record button does: the file first, its
    owner told, then the button. The engine shows its own warning when the
    file cannot be made. */
void startWavRecording (KelSource& engine, const juce::File& target)
{
    const auto& registry = *engine.getParameterManager();
    registry.findParameterAs<KelStringParameter> ("RECORDER_LAST_FILE")->setValue (target.getFullPathName(), false);
    registry.findParameterAs<KelBoolParameter> ("RECORDER_ISRECORDING")->setValue (true, false);
    if (! engine.hasRecorderFile() || ! (engine.isRecording() || engine.isRecorderArmed()))
        throw kel::bench::Error ("the recording cannot start: " + target.getFullPathName());
}

/** Lets the recorder thread catch up, so that the next block finds room in
    its queue: offline, nothing else would keep the engine from outrunning
    the disk. */
void waitForRecorder (const KelSource& engine)
{
    while (engine.getRecorderSamplesWaiting() > KelSource::recorderQueueSamples / 2)
        juce::Thread::sleep (1);
}

/** Throws Error once the recording's file could not be written; the
    engine's warning has said so too. */
void checkWavRecording (const KelSource& engine, const juce::File& target)
{
    if (const auto reason = engine.getRecorderFailure(); reason.isNotEmpty())
        throw kel::bench::Error ("the recording stopped: " + target.getFullPathName() + ": " + reason);
}

/** Stops the recording unless it stopped by itself, and returns once its file
    is whole; throws Error when samples were lost or a write failed. */
void finishWavRecording (KelSource& engine, const juce::File& target)
{
    if (engine.isRecording() || engine.isRecorderArmed())
        engine.getParameterManager()
            ->findParameterAs<KelBoolParameter> ("RECORDER_ISRECORDING")
            ->setValue (false, false);

    // An automatic stop leaves closing the file to the message thread's poller.
    for (int waited = 0; engine.hasRecorderFile(); ++waited)
    {
        if (waited > recorderCloseWaitMs)
            throw kel::bench::Error ("the recording was not closed: " + target.getFullPathName());
        MessageThreadPoller::pollNow();
        if (engine.hasRecorderFile())
            juce::Thread::sleep (1);
    }

    checkWavRecording (engine, target);
    if (const auto lost = engine.getLostRecorderSamples(); lost > 0)
        throw kel::bench::Error ("the recording lost " + juce::String (lost)
                                 + " samples a channel: " + target.getFullPathName());
}

/** Answers yes while it lives: a take replaces the one the tune player holds,
    which a fresh engine does not hold anyway. */
struct OverwriteTakes : QuestionConfirmer
{
    OverwriteTakes() { QuestionConfirmer::setCurrent (this); }
    ~OverwriteTakes() override { QuestionConfirmer::setCurrent (nullptr); }

    bool confirm (Icon, const juce::String&, const juce::String&, const juce::String&, const juce::String&) override
    {
        return true;
    }
};

void startTake (KelSource& engine)
{
    engine.getParameterManager()->findParameterAs<KelBoolParameter> ("PLAYER_ISRECORDING")->setValue (true, false);
    if (! engine.isTakeRecording())
        throw kel::bench::Error ("the take cannot start");
}

/** Stops the take and prints the file the tune player now holds, if any. */
void finishTake (KelSource& engine)
{
    // The poller moves the blocks' events into the take, and may write its file.
    MessageThreadPoller::pollNow();
    engine.getParameterManager()->findParameterAs<KelBoolParameter> ("PLAYER_ISRECORDING")->setValue (false, false);
    MessageThreadPoller::pollNow();
    std::cout << "take: "
              << (engine.isTemporaryMidiRecording() ? KelSource::getTemporaryMidiFile().getFullPathName()
                                                    : juce::String ("none"))
              << '\n';
}

/** Prints where the program would open a document, instead of opening it. */
struct PrintingOpener : DocumentOpener
{
    PrintingOpener() { DocumentOpener::setCurrent (this); }
    ~PrintingOpener() override { DocumentOpener::setCurrent (nullptr); }

    bool openDocument (const juce::String& path) override
    {
        std::cout << "open: " << path << '\n';
        return true;
    }
};

/** The program-change list steps in order; false when one warned. */
bool runPCSteps (KelSource& engine, const Options& options)
{
    bool allWell = true;
    for (const auto& [import, file] : options.pcSteps)
        allWell = (import ? engine.importPCList (file) : engine.exportPCList (file)) && allWell;
    return allWell;
}

/** The tune's ABC export, after the settings; false when a file was not
    written (the warning says why). */
bool exportAbc (KelSource& engine, kel::bench::EngineSession& session, const Options& options)
{
    loadTune (engine, options.tune);
    for (const auto& setting : options.settings)
        kel::bench::applySetting (*engine.getParameterManager(), setting);
    session.settle();
    if (! engine.getTunePlayer()->isMidiTune())
        throw kel::bench::Error ("--abc wants a MIDI tune: " + options.tune.getFullPathName());

    const auto title = options.abcTitle.value_or (
        engine.getParameterManager()->findParameterAs<KelStringParameter> ("PLAYER_TITLE")->getValue());
    std::optional<PrintingOpener> printing;
    if (! options.abcOpen)
        printing.emplace();
    return engine.getTunePlayer()->convertToABC (title, options.abcAuthor, options.abcMeasure, options.abcThreshold);
}

/** The steps that render nothing; the exit code. */
int runSteps (const Options& options)
{
    kel::bench::EngineSession session (options.data, defaultBlock, defaultRate);
    auto& engine = session.getEngine();
    bool allWell = runPCSteps (engine, options);
    if (options.abcMeasure > 0)
        allWell = exportAbc (engine, session, options) && allWell;
    return allWell ? 0 : 1;
}

double render (const Options& options)
{
    double lastEventSeconds = 0;
    juce::MidiMessageSequence events;
    if (options.midi != juce::File())
        events = readMidiFile (options.midi, options.channel, lastEventSeconds);
    WavOutput output (options.out, options.rate);

    kel::bench::EngineSession session (options.data, options.block, options.rate);
    auto& engine = session.getEngine();
    Watches watches (*engine.getParameterManager(), options.watches);
    if (options.preset.isNotEmpty())
        applyPreset (engine, options.preset);
    const bool withTune = options.tune != juce::File();
    if (withTune)
        loadTune (engine, options.tune);
    for (const auto& setting : options.settings)
        kel::bench::applySetting (*engine.getParameterManager(), setting);
    auto* playing = engine.getParameterManager()->findParameterAs<KelBoolParameter> ("PLAYER_ISPLAYING");
    if (withTune)
        playing->setValue (true, false);
    const bool recordingWav = options.recordWav != juce::File();
    if (recordingWav)
        startWavRecording (engine, options.recordWav);
    std::optional<OverwriteTakes> overwrite;
    if (options.take)
    {
        overwrite.emplace();
        startTake (engine);
    }
    session.settle();
    watches.start();

    // A tune ends when the player stops it, and never plays much past its duration.
    const auto framesOf = [&] (double seconds) { return (juce::int64) std::ceil (seconds * options.rate); };
    const auto tuneSeconds =
        withTune ? engine.getParameterManager()->findParameterAs<KelDoubleParameter> ("PLAYER_DURATION")->getValue()
                 : 0.0;
    const auto tuneLimit = framesOf (tuneSeconds + tuneOverrunSeconds + tailSeconds);
    juce::int64 tuneEnd = withTune ? tuneLimit : 0;
    bool tuneEnded = false;
    // A MIDI file lasts to its last event, meta events included, even when
    // none of them plays: drones, the metronome or effects alone.
    const bool withMidi = options.midi != juce::File();
    const auto midiEnd = withMidi ? framesOf (lastEventSeconds + tailSeconds) : 0;
    auto endFrame = juce::jmax (midiEnd, tuneEnd);
    const auto pumpEveryFrames = (juce::int64) (pumpEverySeconds * options.rate);
    juce::AudioBuffer<float> buffer (2, options.block);
    juce::int64 pullTicks = 0, framesPulled = 0, nextPump = pumpEveryFrames;
    int next = 0;

    for (juce::int64 start = 0; start < endFrame; start += options.block)
    {
        if (recordingWav)
            waitForRecorder (engine);

        // Only this block's events: the collector places them by wall clock.
        const double blockEnd = (double) (start + options.block) / options.rate;
        for (; next < events.getNumEvents() && events.getEventTime (next) < blockEnd; ++next)
            engine.addMessageToQueue (events.getEventPointer (next)->message.withTimeStamp (
                juce::Time::getMillisecondCounterHiRes() * 0.001));

        buffer.clear();
        const auto before = juce::Time::getHighResolutionTicks();
        engine.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, options.block));
        pullTicks += juce::Time::getHighResolutionTicks() - before;
        framesPulled += options.block;

        output.write (buffer, (int) juce::jmin ((juce::int64) options.block, endFrame - start));
        watches.afterBlock (start);

        if (withTune && ! tuneEnded && ! playing->getValue())
        {
            tuneEnded = true;
            tuneEnd = juce::jmin (tuneLimit, start + options.block + framesOf (tailSeconds));
            endFrame = juce::jmax (midiEnd, tuneEnd);
        }

        if (start + options.block >= nextPump)
        {
            session.pump();
            // The take's queue holds seconds of events; offline, the poller's
            // timer falls behind the rendered audio.
            if (options.take)
                MessageThreadPoller::pollNow();
            // A recording that failed ends the render: the rest would be lost.
            if (recordingWav)
                checkWavRecording (engine, options.recordWav);
            nextPump += pumpEveryFrames;
        }
    }

    if (recordingWav)
        finishWavRecording (engine, options.recordWav);
    if (options.take)
        finishTake (engine);

    output.finish();
    const double seconds = juce::Time::highResolutionTicksToSeconds (juce::jmax ((juce::int64) 1, pullTicks));
    return (double) framesPulled / options.rate / seconds;
}
} // namespace

int main (int argc, char** argv)
{
    const auto args = kel::bench::startCommandLineTool (argc, argv);

    try
    {
        const auto options = parseArguments (args);
        const juce::ScopedJuceInitialiser_GUI juceUp;
        if (options.listPresets)
        {
            listPresets (options);
            return 0;
        }
        if (options.listTune)
        {
            listTune (options);
            return 0;
        }
        if (options.abcMeasure > 0 || ! options.pcSteps.empty())
            return runSteps (options);
        const double speed = render (options);
        std::printf ("%.1fx real time\n", speed);
        return 0;
    }
    catch (const kel::bench::Error& e)
    {
        std::cerr << "kel_render: " << e.what() << "\n";
        if (e.isUsageError())
            std::cerr << usage;
        return 1;
    }
    catch (const std::exception& e)
    {
        std::cerr << "kel_render: " << e.what() << "\n";
        return 1;
    }
}
