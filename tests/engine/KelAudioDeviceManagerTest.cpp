/*
 * Runs the audio device manager against scripted device types and checks the settings lists, the
 * device that plays, the saved XML file and the warnings shown. A Rig holds a temporary data
 * folder, the services and the test systems. A test adjusts the systems and writes a device file
 * first, then calls create(), which registers the types and starts the manager. From there it
 * picks list items as a user would and compares the lists, the open device and the file. The
 * manager and its device type settings are static, so the Rig's destructor has to undo them before
 * the next Rig is built.
 */
#include "engine/KelAudioDeviceManager.h"

#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "app/XmlFileWriter.h"
#include "engine/KelSource.h"
#include "support/FakeMidiInputs.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace
{
using kel::test::TestAudioDeviceType;
using kel::test::TestAudioSystem;
using kel::test::TestDeviceDescription;
using Items = std::vector<std::pair<int, juce::String>>;
using Attributes = std::vector<std::pair<const char*, juce::String>>;

// Sets only the name and the channels; the tests count on the description's defaults for the rest,
// such as buffer sizes of 64 to 512 and a rate of 44100.
TestDeviceDescription device (const juce::String& name, const juce::StringArray& channels = { "Out 1", "Out 2" })
{
    TestDeviceDescription description;
    description.name = name;
    description.outputChannelNames = channels;
    return description;
}

// Throws the list's name when the parameter is missing or of another type, so a wrong name fails
// the test instead of leading to a null reference.
KelStringEnumParameter& list (const char* name)
{
    auto* p = dynamic_cast<KelStringEnumParameter*> (KelParameterManager::getCommonParameter (name));
    if (p == nullptr)
        throw std::runtime_error (name);
    return *p;
}

// Gives id and text pairs in list order, so a comparison checks the order as well as the content.
Items itemsOf (const char* name)
{
    auto& l = list (name);
    Items items;
    for (int i = 0; i < l.getNumItems(); ++i)
        items.emplace_back (l.getItemId (i), l.getItemValue (i));
    return items;
}

// The tests expect -1 here when no item is selected.
int selectedIn (const char* name)
{
    return list (name).getSelectedId();
}

// The user picks an item from the list.
void choose (const char* name, int id)
{
    // The tests read the device and the lists straight after this call, so the change has to be
    // complete when it returns.
    list (name).setSelectedId (id, false);
}

// Has to run before Rig::create(), which is when the manager reads the file. The assertion inside
// only leaves this helper: a failed write marks the test as failed, but its body carries on.
void writeDeviceFile (const juce::File& file, const Attributes& attributes)
{
    juce::XmlElement root ("DEVICESETUP");
    for (const auto& a : attributes)
        root.setAttribute (a.first, a.second);
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (XmlFileWriter::write (root, file));
}

// The order matters: tests replace the device by writing to element 1, the output device name. No
// output channels are named, so the default two are used unless a test adds the attribute.
Attributes savedAlpha (int bufferSize)
{
    return { { "deviceType", "Test" },
             { "audioOutputDeviceName", "Alpha" },
             { "audioInputDeviceName", "" },
             { "audioDeviceRate", "44100" },
             { "audioDeviceBufferSize", juce::String (bufferSize) } };
}

// Gives null when the text does not parse, so callers assert on the result before they read
// attributes.
std::unique_ptr<juce::XmlElement> readDeviceFile (const juce::File& file)
{
    return juce::XmlDocument::parse (kel::test::readTextFile (file));
}

// Lists the set bits in rising order. An empty set has a highest bit of -1, so the loop does not
// run and the result is empty. Binary 1100 gives 2 and 3.
std::vector<int> bitsOf (const juce::BigInteger& bits)
{
    std::vector<int> set;
    for (int i = 0; i <= bits.getHighestBit(); ++i)
        if (bits[i])
            set.push_back (i);
    return set;
}

// An engine that counts what the device manager's player asks of it.
class CountingSource : public KelSource
{
public:
    // Keeps the block size and rate of the latest call, then passes the call on, so the real
    // engine is prepared as well as counted.
    void prepareToPlay (int block, double rate) override
    {
        ++prepares;
        lastBlock = block;
        lastRate = rate;
        KelSource::prepareToPlay (block, rate);
    }

    void releaseResources() override
    {
        ++releases;
        KelSource::releaseResources();
    }

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        ++blocks;
        KelSource::getNextAudioBlock (info);
    }

    // Only the message thread calls: the test device has no audio thread.
    int prepares = 0, releases = 0, blocks = 0, lastBlock = 0;
    double lastRate = 0;
};

// A data folder, the services, and test device types offered in place of
// the system's; the manager is created by create() and destroyed here.
class Rig
{
public:
    // Tests that attach an engine ask for the factory library, which is copied into the data
    // folder before the services are made. A rig starts with Alpha as device 1, with two outputs,
    // and Beta as device 2, with three.
    explicit Rig (bool withFactoryLibrary = false)
    {
        if (withFactoryLibrary)
        {
            const juce::File library (KEL_FACTORY_LIBRARY);
            library.copyFileTo (folder.get().getChildFile (library.getFileName()));
        }
        services = std::make_unique<kel::test::ScopedServices>();
        system->devices = { device ("Alpha"), device ("Beta", { "B1", "B2", "B3" }) };
        // A static switch that outlives the rig, so the destructor sets it back to true.
        KelAudioDeviceManager::offerSystemDeviceTypes = false;
    }

    // The order counts: the engine is detached and the manager destroyed before the engine itself
    // goes, so nothing can still call it. The services go last because the engine was made after
    // them. Some tests have already destroyed the manager by then, so the first two calls must
    // also work without one.
    ~Rig()
    {
        KelAudioDeviceManager::setKelSource (nullptr);
        KelAudioDeviceManager::destroy();
        engine.reset();
        KelAudioDeviceManager::extraDeviceTypes.clear();
        KelAudioDeviceManager::offerSystemDeviceTypes = true;
        services.reset();
    }

    // Call it before create(), which reads the systems once. The place in the list becomes the
    // driver's id, so the first type added here is number 2 after the built-in one.
    std::shared_ptr<TestAudioSystem> addType (const juce::String& name, std::vector<TestDeviceDescription> devices)
    {
        auto s = std::make_shared<TestAudioSystem>();
        s->typeName = name;
        s->devices = std::move (devices);
        systems.push_back (s);
        return s;
    }

    // Meant for one call per rig: each call appends the factories to a static list that only the
    // destructor clears. It throws when no manager came into being, so callers can use the
    // reference unchecked.
    KelAudioDeviceManager& create()
    {
        for (const auto& s : systems)
            KelAudioDeviceManager::extraDeviceTypes.push_back (TestAudioDeviceType::factory (s));
        KelAudioDeviceManager::create();
        if (KelAudioDeviceManager::singleton == nullptr)
            throw std::runtime_error ("no device manager");
        return *KelAudioDeviceManager::singleton;
    }

    // The place the manager writes to. The older path below is read when this file is absent and
    // must stay untouched.
    juce::File configFile() const { return folder.get().getChildFile ("local/kel_audio_midi_conf_V3.xml"); }
    juce::File oldConfigFile() const { return folder.get().getChildFile ("kel_audio_midi_conf.xml"); }

    // An empty name means that no device of the first system plays; a device of a type added with
    // addType() does not show up here.
    juce::String playingDevice() const
    {
        return system->playing != nullptr ? system->playing->getName() : juce::String();
    }

    // -1 when no device plays.
    int playingBufferSize() const
    {
        return system->playing != nullptr ? system->playing->getCurrentBufferSizeSamples() : -1;
    }
    double playingRate() const { return system->playing != nullptr ? system->playing->getCurrentSampleRate() : -1.0; }

    // Declared first and so destroyed last, after the members below that work with files in it.
    kel::test::TempDataFolder folder;
    kel::test::RecordingWarningPresenter warnings;
    std::unique_ptr<kel::test::ScopedServices> services;
    std::unique_ptr<CountingSource> engine; // made by a test after the services
    std::shared_ptr<TestAudioSystem> system = std::make_shared<TestAudioSystem>();
    // Must stay below system, which its initializer copies. Clearing it before create() offers the
    // manager no device type at all, while system can still be inspected.
    std::vector<std::shared_ptr<TestAudioSystem>> systems { system };
};
} // namespace

//==============================================================================
TEST (KelAudioDeviceManager, FillsDriverDeviceChannelBufferAndRateLists)
{
    Rig rig;
    rig.system->devices[0].outputChannelNames = { "Left", "Right", "Aux" };
    rig.system->devices[0].sampleRates = { 44100.0, 48000.0 };
    rig.addType ("Other Test", { device ("Gamma") });
    // With a file present this is not a first run, so the saved 256 stays; on a first run the
    // manager would pick 128 here.
    writeDeviceFile (rig.configFile(), savedAlpha (256));

    auto& manager = rig.create();

    EXPECT_FALSE (manager.isFirstRun());
    EXPECT_EQ (rig.playingDevice(), "Alpha");
    EXPECT_EQ (itemsOf ("AUDIO_DRIVER_LIST"), (Items { { 1, "Test" }, { 2, "Other Test" } }));
    EXPECT_EQ (selectedIn ("AUDIO_DRIVER_LIST"), 1);
    EXPECT_EQ (itemsOf ("AUDIO_DEVICE_LIST"), (Items { { 1, "Alpha" }, { 2, "Beta" } }));
    EXPECT_EQ (selectedIn ("AUDIO_DEVICE_LIST"), 1);
    // An item's id is the number of its pair's first channel, counted from 1, so the ids go 1, 3,
    // 5. An odd last channel keeps the joining sign with nothing after it.
    EXPECT_EQ (itemsOf ("AUDIO_CHANNEL_LIST"), (Items { { 1, "Left & Right" }, { 3, "Aux & " } }));
    EXPECT_EQ (selectedIn ("AUDIO_CHANNEL_LIST"), 1);
    // The id is the size itself and the time is size / rate: 256 / 44100 s is 5.80 ms, shown as
    // 5.8, and 64 / 44100 s is 1.45 ms, shown as 1.5.
    EXPECT_EQ (itemsOf ("BUFFER_SIZE_LIST"), (Items { { 64, "64 samples (1.5 ms)" },
                                                      { 128, "128 samples (2.9 ms)" },
                                                      { 256, "256 samples (5.8 ms)" },
                                                      { 512, "512 samples (11.6 ms)" } }));
    EXPECT_EQ (selectedIn ("BUFFER_SIZE_LIST"), 256);
    EXPECT_EQ (itemsOf ("SAMPLE_RATE_LIST"), (Items { { 44100, "44100 Hz" }, { 48000, "48000 Hz" } }));
    EXPECT_EQ (selectedIn ("SAMPLE_RATE_LIST"), 44100);
    EXPECT_TRUE (rig.warnings.warnings.empty());

    // The MIDI outputs are the system's, whatever this machine has.
    Items outputs;
    const auto available = juce::MidiOutput::getAvailableDevices();
    // The ids count from 1 in the order in which the system lists the outputs.
    for (int i = 0; i < available.size(); ++i)
        outputs.emplace_back (i + 1, available[i].name);
    EXPECT_EQ (itemsOf ("MIDI_OUTPUT_LIST"), outputs);
    if (available.isEmpty())
    {
        EXPECT_EQ (selectedIn ("MIDI_OUTPUT_LIST"), -1);
    }

    // Another device: the lists follow it and the file names it.
    choose ("AUDIO_DEVICE_LIST", 2);
    EXPECT_EQ (rig.playingDevice(), "Beta");
    EXPECT_EQ (selectedIn ("AUDIO_DEVICE_LIST"), 2);
    EXPECT_EQ (itemsOf ("AUDIO_CHANNEL_LIST"), (Items { { 1, "B1 & B2" }, { 3, "B3 & " } }));
    // Read while the manager is still running, so the change itself must have written the file,
    // not the shutdown.
    auto saved = readDeviceFile (rig.configFile());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("audioOutputDeviceName"), "Beta");
    EXPECT_TRUE (rig.warnings.warnings.empty());
}

// Each case gives Alpha its own rates and sizes and checks the texts worked out from them, along
// with the ids that end up selected.
TEST (KelAudioDeviceManager, BufferTextsUseTheCurrentRateAndRatesTheirIntegerValue)
{
    struct Case
    {
        const char* what;
        juce::Array<double> rates;
        double rate;
        // Makes the open device give no current rate, although it was opened at the one above.
        bool reportsNoRate;
        juce::Array<int> sizes;
        Items buffers, rateItems;
        int selectedRate;
    };
    // At 48 kHz, 32 samples take 0.67 ms and 480 take exactly 10.0 ms. In the last case 256
    // samples show 5.3 ms, which is 256 / 48000; the 44100 the device was opened at would give
    // 5.8. No rate item is selected there, hence the -1.
    const Case cases[] = {
        { "48 kHz",
          { 44100.0, 48000.0 },
          48000.0,
          false,
          { 32, 256, 480 },
          { { 32, "32 samples (0.7 ms)" }, { 256, "256 samples (5.3 ms)" }, { 480, "480 samples (10.0 ms)" } },
          { { 44100, "44100 Hz" }, { 48000, "48000 Hz" } },
          48000 },
        { "22050 and 96000 Hz",
          { 22050.0, 96000.0 },
          96000.0,
          false,
          { 1024 },
          { { 1024, "1024 samples (10.7 ms)" } },
          { { 22050, "22050 Hz" }, { 96000, "96000 Hz" } },
          96000 },
        { "a device that reports no rate counts 48000",
          { 44100.0 },
          44100.0,
          true,
          { 256, 2048 },
          { { 256, "256 samples (5.3 ms)" }, { 2048, "2048 samples (42.7 ms)" } },
          { { 44100, "44100 Hz" } },
          -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        auto& alpha = rig.system->devices[0];
        alpha.sampleRates = c.rates;
        alpha.defaultSampleRate = c.rate;
        alpha.reportsNoSampleRate = c.reportsNoRate;
        alpha.bufferSizes = c.sizes;
        // The file below names no buffer size, so the device's default decides; taking the last
        // size makes the expected selection easy to state. The file still has to exist, or the
        // first run choice would replace that size.
        alpha.defaultBufferSize = c.sizes.getLast();
        writeDeviceFile (rig.configFile(), { { "deviceType", "Test" },
                                             { "audioOutputDeviceName", "Alpha" },
                                             { "audioDeviceRate", juce::String ((int) c.rate) } });
        rig.create();

        EXPECT_EQ (itemsOf ("BUFFER_SIZE_LIST"), c.buffers);
        EXPECT_EQ (selectedIn ("BUFFER_SIZE_LIST"), c.sizes.getLast());
        EXPECT_EQ (itemsOf ("SAMPLE_RATE_LIST"), c.rateItems);
        EXPECT_EQ (selectedIn ("SAMPLE_RATE_LIST"), c.selectedRate);
    }
}

TEST (KelAudioDeviceManager, OffersEveryChannelPairAndSelectsTheLastActiveOne)
{
    struct Case
    {
        const char* what;
        juce::StringArray channels;
        juce::String savedOutChans; // "": the default two outputs
        Items pairs;
        int selected;
    };
    // The saved text is a binary number whose rightmost digit is channel 1. So "1100" is channels
    // 3 and 4, which selects pair 3. "110" is channels 2 and 3, which touches pairs 1 and 3, and
    // the later one is selected. "10000" is channel 5 alone, in a pair with no second channel.
    const Case cases[] = {
        { "two channels", { "L", "R" }, "", { { 1, "L & R" } }, 1 },
        { "an odd last channel", { "A", "B", "C" }, "", { { 1, "A & B" }, { 3, "C & " } }, 1 },
        { "one channel", { "Mono" }, "", { { 1, "Mono & " } }, 1 },
        { "six channels, 3 and 4 active",
          { "1", "2", "3", "4", "5", "6" },
          "1100",
          { { 1, "1 & 2" }, { 3, "3 & 4" }, { 5, "5 & 6" } },
          3 },
        { "channels 2 and 3 active: the last pair wins",
          { "1", "2", "3", "4" },
          "110",
          { { 1, "1 & 2" }, { 3, "3 & 4" } },
          3 },
        { "channel 5 alone",
          { "1", "2", "3", "4", "5" },
          "10000",
          { { 1, "1 & 2" }, { 3, "3 & 4" }, { 5, "5 & " } },
          5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        rig.system->devices = { device ("Alpha", c.channels) };
        auto saved = savedAlpha (256);
        // Leaving the attribute out, rather than writing it empty, is what asks for the default
        // outputs.
        if (c.savedOutChans.isNotEmpty())
            saved.push_back ({ "audioDeviceOutChans", c.savedOutChans });
        writeDeviceFile (rig.configFile(), saved);
        rig.create();

        EXPECT_EQ (itemsOf ("AUDIO_CHANNEL_LIST"), c.pairs);
        EXPECT_EQ (selectedIn ("AUDIO_CHANNEL_LIST"), c.selected);
    }
}

// Follows one choice through the setup, the playing device, the last open, the list and the file,
// which must all agree.
TEST (KelAudioDeviceManager, AChannelPairActivatesExactlyItsTwoOutputs)
{
    struct Case
    {
        int id;
        std::vector<int> bits;
        const char* savedOutChans;
    };
    // Pair id n stands for bits n - 1 and n: id 5 gives bits 4 and 5, saved as "110000". Pair 1 is
    // active at the start, so it comes last, when choosing it is a real change.
    const Case cases[] = { { 3, { 2, 3 }, "1100" }, { 5, { 4, 5 }, "110000" }, { 1, { 0, 1 }, "11" } };

    // One rig serves all the cases, so each choice starts from the pair before it. Bits left over
    // from an earlier pair would show up here.
    Rig rig;
    rig.system->devices = { device ("Alpha", { "1", "2", "3", "4", "5", "6" }) };
    writeDeviceFile (rig.configFile(), savedAlpha (256));
    auto& manager = rig.create();
    ASSERT_EQ (bitsOf (manager.getAudioDeviceSetup().outputChannels), (std::vector<int> { 0, 1 }));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        choose ("AUDIO_CHANNEL_LIST", c.id);

        const auto setup = manager.getAudioDeviceSetup();
        EXPECT_EQ (bitsOf (setup.outputChannels), c.bits);
        // While this flag is set, the framework uses its default channels in place of the chosen
        // ones and leaves them out of the file.
        EXPECT_FALSE (setup.useDefaultOutputChannels);
        ASSERT_NE (rig.system->playing, nullptr);
        EXPECT_EQ (bitsOf (rig.system->playing->getActiveOutputChannels()), c.bits);
        // The latest open must have asked for these channels itself; the setup alone would not
        // show that the device was opened again.
        EXPECT_EQ (bitsOf (rig.system->opens.back().outputs), c.bits);
        EXPECT_EQ (selectedIn ("AUDIO_CHANNEL_LIST"), c.id);
        // The rest of the setup is kept.
        EXPECT_EQ (setup.bufferSize, 256);
        EXPECT_EQ (setup.sampleRate, 44100.0);

        auto saved = readDeviceFile (rig.configFile());
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getStringAttribute ("audioDeviceOutChans"), c.savedOutChans);
    }
    EXPECT_TRUE (rig.warnings.warnings.empty());
}

TEST (KelAudioDeviceManager, FirstRunPicksTheLargestBufferOfAtMostThreeMilliseconds)
{
    struct Case
    {
        const char* what;
        double rate;
        juce::Array<int> sizes;
        int deviceDefault;
        int expected;
        // False where the choice changes nothing: the device keeps its own size and no file
        // appears.
        bool writtenAtOnce;
    };
    // At 44100 Hz, 128 samples take 2.90 ms and fit, while 256 take 5.80 ms and do not. 144
    // samples at 48000 Hz are exactly 3.0 ms, so the limit itself is allowed. In the third case
    // 128 and 64 both fit, and 64 is taken because it comes later in the device's order, although
    // it is smaller.
    const Case cases[] = {
        { "64 to 512 at 44100", 44100.0, { 64, 128, 256, 512 }, 512, 128, true },
        { "exactly 3.0 ms counts", 48000.0, { 128, 144, 256 }, 256, 144, true },
        { "the last fitting size in the device's order", 44100.0, { 128, 64, 512 }, 512, 64, true },
        { "smallest above 3 ms: the device's own size stays", 44100.0, { 256, 512, 1024 }, 512, 512, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // No device file is written, which is what makes this a first run.
        Rig rig;
        auto& alpha = rig.system->devices[0];
        alpha.sampleRates = { c.rate };
        alpha.defaultSampleRate = c.rate;
        alpha.bufferSizes = c.sizes;
        // Differs from the expected size in the first three cases, so a match there shows that the
        // manager made the choice. In the last case the two are equal because nothing fits.
        alpha.defaultBufferSize = c.deviceDefault;
        auto& manager = rig.create();

        EXPECT_TRUE (manager.isFirstRun());
        ASSERT_NE (rig.system->playing, nullptr);
        EXPECT_EQ (rig.playingBufferSize(), c.expected);
        EXPECT_EQ (selectedIn ("BUFFER_SIZE_LIST"), c.expected);

        // Written at once, before any shutdown.
        EXPECT_EQ (rig.configFile().existsAsFile(), c.writtenAtOnce);
        if (c.writtenAtOnce)
        {
            auto saved = readDeviceFile (rig.configFile());
            ASSERT_NE (saved, nullptr);
            EXPECT_EQ (saved->getIntAttribute ("audioDeviceBufferSize"), c.expected);
            EXPECT_EQ (saved->getStringAttribute ("audioOutputDeviceName"), "Alpha");
        }
        EXPECT_TRUE (rig.warnings.warnings.empty());
    }
}

TEST (KelAudioDeviceManager, FirstRunChoiceIsMadeAgainOnEveryRefillButNotForAPickedSize)
{
    Rig rig;
    // At 44100 Hz, 96 samples take 2.2 ms and 1024 take 23.2 ms, so 96 is the choice for Beta and
    // differs from the 128 for Alpha.
    rig.system->devices[1].bufferSizes = { 32, 96, 1024 };
    rig.system->devices[1].defaultBufferSize = 1024;
    rig.create();
    ASSERT_EQ (selectedIn ("BUFFER_SIZE_LIST"), 128);

    // At 11.6 ms this is far above the limit, yet it must not be put back to 128 when the list is
    // filled again.
    choose ("BUFFER_SIZE_LIST", 512);
    EXPECT_EQ (rig.playingBufferSize(), 512);
    EXPECT_EQ (selectedIn ("BUFFER_SIZE_LIST"), 512);

    // Changing the device drops the picked 512: the choice is made anew from Beta's own sizes.
    choose ("AUDIO_DEVICE_LIST", 2);
    EXPECT_EQ (rig.playingDevice(), "Beta");
    EXPECT_EQ (rig.playingBufferSize(), 96);
    EXPECT_EQ (selectedIn ("BUFFER_SIZE_LIST"), 96);
}

TEST (KelAudioDeviceManager, ADeviceFileMeansNoFirstRunAndIsLeftAsItWas)
{
    struct Case
    {
        const char* what;
        bool inNewPlace;
        juce::String expectedDevice;
    };
    // Beta is not the device a fresh start opens, so seeing it play shows that the file was read,
    // whichever place it was in.
    const Case cases[] = { { "the file in local", true, "Beta" }, { "only the older file", false, "Beta" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        auto saved = savedAlpha (512);
        // Element 1 of the attributes is the output device name.
        saved[1].second = "Beta";
        const auto file = c.inNewPlace ? rig.configFile() : rig.oldConfigFile();
        writeDeviceFile (file, saved);
        // Bytes are compared, not parsed content, so even a rewrite that differs only in form
        // would be noticed.
        juce::MemoryBlock before;
        file.loadFileAsData (before);

        auto& manager = rig.create();

        EXPECT_FALSE (manager.isFirstRun());
        EXPECT_EQ (rig.playingDevice(), c.expectedDevice);
        // 512 samples lie above the first run limit, so this also shows that the first run choice
        // was not applied.
        EXPECT_EQ (rig.playingBufferSize(), 512);
        EXPECT_EQ (selectedIn ("BUFFER_SIZE_LIST"), 512);
        EXPECT_EQ (selectedIn ("AUDIO_DEVICE_LIST"), 2);

        juce::MemoryBlock after;
        file.loadFileAsData (after);
        EXPECT_EQ (after, before);
        if (! c.inNewPlace)
        {
            // Starting from the older file must not yet create the new one.
            EXPECT_FALSE (rig.configFile().exists());
        }

        // Shutdown writes the new place only; the older file is never written.
        KelAudioDeviceManager::destroy();
        // destroy() is called by hand so that the file can be checked while the rig is alive; the
        // rig's destructor calls it once more.
        auto written = readDeviceFile (rig.configFile());
        ASSERT_NE (written, nullptr);
        EXPECT_EQ (written->getStringAttribute ("audioOutputDeviceName"), "Beta");
        if (! c.inNewPlace)
        {
            juce::MemoryBlock older;
            file.loadFileAsData (older);
            EXPECT_EQ (older, before);
        }
    }
}

TEST (KelAudioDeviceManager, TheNewFileWinsOverTheOlderOne)
{
    Rig rig;
    // The two files differ in both device and buffer size, so the checks below tell which one was
    // used.
    auto older = savedAlpha (512);
    older[1].second = "Beta";
    writeDeviceFile (rig.oldConfigFile(), older);
    writeDeviceFile (rig.configFile(), savedAlpha (256));

    rig.create();

    EXPECT_EQ (rig.playingDevice(), "Alpha");
    EXPECT_EQ (selectedIn ("BUFFER_SIZE_LIST"), 256);
}

TEST (KelAudioDeviceManager, WritesTheFrameworkStateWithHeaderAndOneZeroByte)
{
    Rig rig;
    rig.system->devices[0].outputChannelNames = { "1", "2", "3", "4" };
    auto& manager = rig.create();
    choose ("AUDIO_CHANNEL_LIST", 3); // an explicit channel choice, so the file names them

    const auto file = rig.configFile();
    EXPECT_EQ (KelAudioDeviceManager::getConfigFile(), file);
    EXPECT_EQ (KelAudioDeviceManager::getOldConfigFile(), rig.oldConfigFile());
    ASSERT_TRUE (file.existsAsFile());

    // Loaded as raw bytes, because the zero byte at the end is part of what is checked.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    // Guards the two reads from the end below, which would leave the block if the file were nearly
    // empty.
    ASSERT_GT (bytes.getSize(), 2u);
    const auto* data = static_cast<const char*> (bytes.getData());
    EXPECT_EQ (data[bytes.getSize() - 1], 0);
    // Rules out a second zero byte in front of the last one.
    EXPECT_NE (data[bytes.getSize() - 2], 0);

    // The size less one leaves the closing zero byte out of the text.
    const auto text = juce::String::fromUTF8 (data, (int) bytes.getSize() - 1);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
    // Asked for again now, with nothing changed since the save, the state has to give the same
    // document as the one in the file.
    auto state = manager.createStateXml();
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (text, XmlFileWriter::toDocument (*state));

    auto root = juce::XmlDocument::parse (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "DEVICESETUP");
    EXPECT_EQ (root->getStringAttribute ("deviceType"), "Test");
    EXPECT_EQ (root->getStringAttribute ("audioOutputDeviceName"), "Alpha");
    EXPECT_TRUE (root->hasAttribute ("audioInputDeviceName"));
    EXPECT_EQ (root->getDoubleAttribute ("audioDeviceRate"), 44100.0);
    EXPECT_EQ (root->getIntAttribute ("audioDeviceBufferSize"), 128);
    EXPECT_EQ (root->getStringAttribute ("audioDeviceOutChans"), "1100");

    // No temporary file is left beside it.
    EXPECT_EQ (file.getParentDirectory()
                   .findChildFiles (juce::File::findFilesAndDirectories, false, "*kel_audio_midi_conf*")
                   .size(),
               1);

    // Shutdown writes it again, in the same form.
    KelAudioDeviceManager::destroy();
    // The setup has not changed since the first save, so the text must be identical.
    EXPECT_EQ (kel::test::readTextFile (file), text);
    EXPECT_EQ (file.getParentDirectory()
                   .findChildFiles (juce::File::findFilesAndDirectories, false, "*kel_audio_midi_conf*")
                   .size(),
               1);
}

TEST (KelAudioDeviceManager, AFailedChangeShowsTheErrorAndRollsBack)
{
    struct Case
    {
        const char* what;
        // Changes Alpha's description before the rig is given it, so the fault is in place from
        // the start but is met only by the choice under test.
        std::function<void (TestDeviceDescription&)> breakAlpha;
        const char* list;
        int id;
        const char* error;
        // False when the device object cannot even be created, since no open is recorded then.
        bool openAttempted;
    };
    const Case cases[] = {
        { "buffer size",
          [] (auto& d) {
              d.openError = "Buffer of 64 refused";
              d.openErrorAtBufferSize = 64;
          },
          "BUFFER_SIZE_LIST", 64, "Buffer of 64 refused", true },
        { "sample rate",
          [] (auto& d) {
              d.openError = "No 96 kHz here";
              d.openErrorAtRate = 96000;
          },
          "SAMPLE_RATE_LIST", 96000, "No 96 kHz here", true },
        { "channel pair",
          [] (auto& d) {
              // This field counts channels from 0, so 2 is the third channel. The pair with id 3
              // uses it, and the pair active at the start does not.
              d.openError = "Channel 3 is broken";
              d.openErrorWithChannel = 2;
          },
          "AUDIO_CHANNEL_LIST", 3, "Channel 3 is broken", true },
        { "device that fails to open", [] (auto&) {}, "AUDIO_DEVICE_LIST", 2, "Beta is busy", true },
        { "device that cannot be created", [] (auto&) {}, "AUDIO_DEVICE_LIST", 3, "Gamma is gone", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        auto alpha = device ("Alpha", { "1", "2", "3", "4" });
        alpha.sampleRates = { 44100.0, 48000.0, 96000.0 };
        c.breakAlpha (alpha);
        auto beta = device ("Beta");
        beta.openError = "Beta is busy";
        auto gamma = device ("Gamma");
        gamma.creationError = "Gamma is gone";
        rig.system->devices = { alpha, beta, gamma };
        // The saved 256 samples, 44100 Hz and default channels avoid the faults set up above, so
        // Alpha opens at the start and only the choice fails.
        writeDeviceFile (rig.configFile(), savedAlpha (256));

        auto& manager = rig.create();
        const auto before = manager.getAudioDeviceSetup();
        // Kept because the restored list holds the same items as before; only a changed version
        // shows that it was filled again.
        const int deviceListVersion = list ("AUDIO_DEVICE_LIST").getListVersion();
        ASSERT_EQ (rig.playingDevice(), "Alpha");

        choose (c.list, c.id);

        // Exactly one warning: going back to the old setup must not add a second.
        ASSERT_EQ (rig.warnings.warnings.size(), 1u);
        EXPECT_EQ (rig.warnings.warnings[0].title, "AudioDevice Error");
        EXPECT_EQ (rig.warnings.warnings[0].message, c.error);

        // The attempt was made, then the previous setup came back.
        const bool attempted = std::any_of (rig.system->opens.begin(), rig.system->opens.end(),
                                            [&] (const auto& o) { return o.error == c.error; });
        // The whole record of opens is searched, because the failed one is followed by the open
        // that restores Alpha.
        EXPECT_EQ (attempted, c.openAttempted);
        EXPECT_EQ (rig.playingDevice(), "Alpha");
        EXPECT_TRUE (rig.system->opens.back().error.isEmpty());
        const auto after = manager.getAudioDeviceSetup();
        EXPECT_EQ (after.outputDeviceName, "Alpha");
        EXPECT_EQ (after.sampleRate, before.sampleRate);
        EXPECT_EQ (after.bufferSize, 256);
        EXPECT_EQ (bitsOf (after.outputChannels), bitsOf (before.outputChannels));
        EXPECT_EQ (rig.playingRate(), 44100.0);
        EXPECT_EQ (rig.playingBufferSize(), 256);

        // The lists were filled again and show the restored setup.
        EXPECT_NE (list ("AUDIO_DEVICE_LIST").getListVersion(), deviceListVersion);
        EXPECT_EQ (selectedIn ("AUDIO_DEVICE_LIST"), 1);
        EXPECT_EQ (selectedIn ("BUFFER_SIZE_LIST"), 256);
        EXPECT_EQ (selectedIn ("SAMPLE_RATE_LIST"), 44100);
        EXPECT_EQ (selectedIn ("AUDIO_CHANNEL_LIST"), 1);
        EXPECT_EQ (itemsOf ("AUDIO_DEVICE_LIST"), (Items { { 1, "Alpha" }, { 2, "Beta" }, { 3, "Gamma" } }));
        EXPECT_EQ (itemsOf ("AUDIO_CHANNEL_LIST"), (Items { { 1, "1 & 2" }, { 3, "3 & 4" } }));

        // Shutdown keeps the restored setup.
        KelAudioDeviceManager::destroy();
        // The failed choice must not reach the file, even through the save at shutdown.
        auto saved = readDeviceFile (rig.configFile());
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getStringAttribute ("audioOutputDeviceName"), "Alpha");
        EXPECT_EQ (saved->getIntAttribute ("audioDeviceBufferSize"), 256);
        EXPECT_EQ (saved->getIntAttribute ("audioDeviceRate"), 44100);
    }
}

// Goes through the ways a start can find no device or not the saved one. None of them may show a
// warning, and a saved name should survive as long as a device type is offered.
TEST (KelAudioDeviceManager, KeepsRunningAndKeepsTheSavedDeviceWhenThereIsNoDeviceToOpen)
{
    struct Case
    {
        const char* what;
        // False takes every type away, which is not the same as a type that has no devices.
        bool offerType;
        std::vector<TestDeviceDescription> devices;
        bool withFile;
        bool fileKept; // with no type at all the framework forgets the name; the system always offers ALSA and JACK
        juce::String playing;
        Items deviceItems;
        int selectedDevice;
    };
    auto failingAlpha = device ("Alpha");
    failingAlpha.openError = "Alpha cannot open";
    const Case cases[] = {
        { "no device type at all", false, {}, false, false, "", {}, -1 },
        { "no device type, saved device", false, {}, true, false, "", {}, -1 },
        { "a type without devices", true, {}, false, false, "", {}, -1 },
        { "a type without devices, saved device", true, {}, true, true, "", {}, -1 },
        { "the saved device is missing", true, { device ("Beta") }, true, true, "Beta", { { 1, "Beta" } }, 1 },
        { "the saved device fails, the default opens",
          true,
          { failingAlpha, device ("Beta") },
          true,
          true,
          "Beta",
          { { 1, "Alpha" }, { 2, "Beta" } },
          2 },
        { "the only device fails", true, { failingAlpha }, true, true, "", { { 1, "Alpha" } }, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        rig.system->devices = c.devices;
        // Makes the last device the default. With a failing Alpha and Beta the index is 1, so Beta
        // is the one to fall back on; with no devices it is -1.
        rig.system->defaultDeviceIndex = (int) c.devices.size() - 1;
        // Has to happen before create(), which registers whatever is in the list.
        if (! c.offerType)
            rig.systems.clear();
        if (c.withFile)
            writeDeviceFile (rig.configFile(), savedAlpha (256));

        rig.create();
        // No engine was attached, and in some cases no device is open; detaching must work even
        // so.
        KelAudioDeviceManager::setKelSource (nullptr);

        // Failures while starting stay silent, unlike those that follow a user's pick of a device.
        EXPECT_TRUE (rig.warnings.warnings.empty());
        EXPECT_EQ (rig.playingDevice(), c.playing);
        EXPECT_EQ (itemsOf ("AUDIO_DRIVER_LIST"), c.offerType ? (Items { { 1, "Test" } }) : Items {});
        EXPECT_EQ (itemsOf ("AUDIO_DEVICE_LIST"), c.deviceItems);
        // A device that failed to open is still listed, but the selection is -1 when nothing
        // plays.
        EXPECT_EQ (selectedIn ("AUDIO_DEVICE_LIST"), c.selectedDevice);
        if (c.playing.isEmpty())
        {
            EXPECT_TRUE (itemsOf ("AUDIO_CHANNEL_LIST").empty());
            EXPECT_TRUE (itemsOf ("BUFFER_SIZE_LIST").empty());
            EXPECT_TRUE (itemsOf ("SAMPLE_RATE_LIST").empty());
        }

        KelAudioDeviceManager::destroy();
        // Checks that every device object made on the way, including those that failed to open,
        // has been deleted.
        EXPECT_EQ (rig.system->liveDevices, 0);
        if (c.fileKept)
        {
            // Where Beta stepped in, the file must still name Alpha, so the saved device is not
            // lost to the fallback.
            auto saved = readDeviceFile (rig.configFile());
            ASSERT_NE (saved, nullptr);
            EXPECT_EQ (saved->getStringAttribute ("deviceType"), "Test");
            EXPECT_EQ (saved->getStringAttribute ("audioOutputDeviceName"), "Alpha");
        }
        else if (! c.withFile)
        {
            // Nothing was opened and nothing had been saved, so shutdown must not create a file.
            EXPECT_FALSE (rig.configFile().exists());
        }
    }
}

TEST (KelAudioDeviceManager, ADeviceThatDisappearsLeavesTheProgramRunningWithItsSettings)
{
    Rig rig (true);
    writeDeviceFile (rig.configFile(), savedAlpha (256));
    rig.create();
    rig.engine = std::make_unique<CountingSource>();
    auto& engine = *rig.engine;
    KelAudioDeviceManager::setKelSource (&engine);
    ASSERT_EQ (rig.playingDevice(), "Alpha");

    // Taking Alpha out of the system alone changes nothing for the manager; the announcement on
    // the next line is what makes it look again.
    rig.system->devices.erase (rig.system->devices.begin());
    rig.system->announceDeviceListChange();

    EXPECT_TRUE (rig.warnings.warnings.empty());
    EXPECT_EQ (rig.playingDevice(), "Beta");
    // Taken after the switch, so the check counts only the pump below and does not depend on how
    // the switch itself went.
    const int blocks = engine.blocks;
    EXPECT_TRUE (rig.system->pump (256));
    // The engine must have moved along to Beta, with one block for one pump.
    EXPECT_EQ (engine.blocks, blocks + 1);

    KelAudioDeviceManager::setKelSource (nullptr);
    KelAudioDeviceManager::destroy();
    auto saved = readDeviceFile (rig.configFile());
    ASSERT_NE (saved, nullptr);
    // Beta played until the end, but the user never picked it, so the file keeps the name Alpha.
    EXPECT_EQ (saved->getStringAttribute ("audioOutputDeviceName"), "Alpha");
}

// Picks the second driver, once with a first device that opens and once with one that fails, and
// checks that the lists describe the new type either way.
TEST (KelAudioDeviceManager, ADriverChangeFillsTheListsOfTheNewTypeWithoutShowingErrors)
{
    struct Case
    {
        const char* what;
        bool gammaFails;
        juce::String playing;
        int selectedDevice;
    };
    const Case cases[] = { { "a device opens", false, "Gamma", 1 }, { "its device fails", true, "", -1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        auto gamma = device ("Gamma", { "G1", "G2" });
        // Sizes that differ from Alpha's, so entries left over from the old device would be seen.
        gamma.bufferSizes = { 256, 1024 };
        gamma.defaultBufferSize = 1024;
        if (c.gammaFails)
            gamma.openError = "Gamma refuses";
        // Kept apart from rig.system, because the rig's own helpers look only at the first type.
        auto other = rig.addType ("Other Test", { gamma, device ("Delta") });
        writeDeviceFile (rig.configFile(), savedAlpha (256));
        rig.create();

        choose ("AUDIO_DRIVER_LIST", 2);

        // An error here stays silent, while the same failure after picking a device is shown.
        EXPECT_TRUE (rig.warnings.warnings.empty());
        // The old type's device must be closed even when the new one fails to open.
        EXPECT_EQ (rig.system->playing, nullptr);
        EXPECT_EQ (other->playing != nullptr ? other->playing->getName() : juce::String(), c.playing);
        EXPECT_EQ (selectedIn ("AUDIO_DRIVER_LIST"), 2);
        EXPECT_EQ (itemsOf ("AUDIO_DEVICE_LIST"), (Items { { 1, "Gamma" }, { 2, "Delta" } }));
        // Gamma stays in the list when it fails, but nothing is selected, since the list shows
        // what is open.
        EXPECT_EQ (selectedIn ("AUDIO_DEVICE_LIST"), c.selectedDevice);
        if (c.gammaFails)
        {
            EXPECT_TRUE (itemsOf ("BUFFER_SIZE_LIST").empty());
        }
        else
        {
            EXPECT_EQ (itemsOf ("AUDIO_CHANNEL_LIST"), (Items { { 1, "G1 & G2" } }));
            EXPECT_EQ (itemsOf ("BUFFER_SIZE_LIST"),
                       (Items { { 256, "256 samples (5.8 ms)" }, { 1024, "1024 samples (23.2 ms)" } }));
            // The new device's own default applies here, not the 256 saved for Alpha.
            EXPECT_EQ (selectedIn ("BUFFER_SIZE_LIST"), 1024);
        }

        auto saved = readDeviceFile (rig.configFile());
        ASSERT_NE (saved, nullptr);
        // The framework keeps the last setup that opened.
        EXPECT_EQ (saved->getStringAttribute ("deviceType"), c.gammaFails ? "Test" : "Other Test");
    }
}

TEST (KelAudioDeviceManager, PlaysTheAttachedEngineAndLeavesItAloneOnceDetached)
{
    Rig rig (true);
    writeDeviceFile (rig.configFile(), savedAlpha (256));
    auto& manager = rig.create();
    rig.engine = std::make_unique<CountingSource>();
    auto& engine = *rig.engine;

    KelAudioDeviceManager::setKelSource (&engine);
    EXPECT_EQ (manager.getEngine(), &engine);
    // The device is already running, so attaching prepares the engine at once, with the device's
    // block size and rate.
    EXPECT_EQ (engine.prepares, 1);
    EXPECT_EQ (engine.lastBlock, 256);
    EXPECT_EQ (engine.lastRate, 44100.0);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (rig.system->pump (256));
    EXPECT_EQ (engine.blocks, 3);

    // A second attachment adds the player only once.
    KelAudioDeviceManager::setKelSource (&engine);
    // Had the player been added twice, one pump would ask for two blocks and the count would reach
    // 5 instead of 4.
    ASSERT_TRUE (rig.system->pump (256));
    EXPECT_EQ (engine.blocks, 4);

    // A new buffer size prepares the engine again at that size.
    choose ("BUFFER_SIZE_LIST", 128);
    EXPECT_EQ (engine.prepares, 2);
    EXPECT_EQ (engine.lastBlock, 128);
    ASSERT_TRUE (rig.system->pump (128));
    EXPECT_EQ (engine.blocks, 5);

    // Detaching must raise this count; how often the engine was released before, during the buffer
    // change, is left open.
    const int releases = engine.releases;
    KelAudioDeviceManager::setKelSource (nullptr);
    EXPECT_EQ (manager.getEngine(), nullptr);
    EXPECT_GT (engine.releases, releases);
    juce::AudioBuffer<float> out;
    ASSERT_TRUE (rig.system->pump (128, &out)); // the device still plays, silently
    EXPECT_EQ (engine.blocks, 5);
    // The engine is gone from the player, so the output has to be pure silence and not a repeat of
    // its last block.
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);

    KelAudioDeviceManager::destroy();
    EXPECT_EQ (KelAudioDeviceManager::singleton, nullptr);
    // With the manager gone no device plays, and the pump reports that by returning false.
    EXPECT_FALSE (rig.system->pump (128));
    EXPECT_EQ (rig.system->liveDevices, 0);
    // The engine object still exists here, so unchanged counts show that destroying the manager
    // did not call these methods on it again.
    EXPECT_EQ (engine.blocks, 5);
    EXPECT_EQ (engine.prepares, 2);
    EXPECT_TRUE (rig.warnings.warnings.empty());
}

TEST (KelAudioDeviceManager, MidiInputsAreListedAndSwitchedThroughTheDeviceSeam)
{
    Rig rig;
    auto& manager = rig.create();
    // Needs a manager to attach to, so it comes after create(). Declared after the rig, it also
    // goes first, while the manager still exists.
    kel::test::ScopedFakeMidiInputs inputs (manager);
    inputs->plug ("Chanter");
    inputs->plug ("Keys");
    EXPECT_EQ (KelAudioDeviceManager::getMidiInputNames(), juce::StringArray ({ "Chanter", "Keys" }));

    // None enabled: all are, known or not.
    KelAudioDeviceManager::updateMidi ({ "Chanter", "Keys" });
    EXPECT_TRUE (manager.isMidiInputEnabled ("Chanter"));
    EXPECT_TRUE (manager.isMidiInputEnabled ("Keys"));

    // The piper's choice for a known input stays; a new input starts enabled.
    manager.activateMidiInput ("Keys", false);
    EXPECT_FALSE (manager.isMidiInputEnabled ("Keys"));
    inputs->plug ("Pads");
    // Pads is left out of the known names and so counts as new. Chanter is still enabled, so the
    // rule for no enabled inputs does not apply and Keys stays off.
    KelAudioDeviceManager::updateMidi ({ "Chanter", "Keys" });
    EXPECT_FALSE (manager.isMidiInputEnabled ("Keys"));
    EXPECT_TRUE (manager.isMidiInputEnabled ("Pads"));

    manager.activateMidiInput ("Keys", true);
    // Asks the fake itself, so the switch must have reached the device side and not only the
    // manager's own answer.
    EXPECT_TRUE (inputs->isEnabledByName ("Keys"));
    EXPECT_FALSE (manager.isMidiInputEnabled ("Nothing"));
    manager.activateMidiInput ("Nothing", true); // absent: nothing happens
    // Still Chanter, Keys and Pads: switching an unknown name must not add it.
    EXPECT_EQ (KelAudioDeviceManager::getMidiInputNames().size(), 3);
}
