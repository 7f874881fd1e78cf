// HARDWARE: its layout and bindings, its poll, its buttons, the output mode
// and the device lists reaching the running device.

#include "SetupPageLayout.h"
#include "support/FakeMidiInputs.h"
#include "support/ScopedJackServer.h"
#include "support/TestAudioDeviceType.h"
#include "widgets/KelMIDIControlTab.h"
#include "ui/main/FrameFixture.h"

#include "app/DataFolder.h"
#include "app/KelStringEnumParameter.h"
#include "app/SettingsSaver.h"
#include "app/Translation.h"
#include "app/SafeXmlReader.h"
#include "app/XmlFileWriter.h"
#include "engine/KelAudioDeviceManager.h"
#include "ui/setup/KMPreferencesPanel.h"
#include "widgets/ParameterChooserPanel.h"

#include <gtest/gtest.h>

using kel::test::FrameFixture;

namespace
{
// The cast is to a reference, so a page of another type throws std::bad_cast and fails the test at
// this point. The page belongs to the fixture's frame: use the result only while f lives.
KMPreferencesPanel& hardwarePage (FrameFixture& f)
{
    return dynamic_cast<KMPreferencesPanel&> (*f.frame().getPage (KMMainFrame::hardware));
}

// Finds a list by the name of its bound parameter, because the lists on this page share one
// component name, "new kel combo box". A combo box without a parameter is passed over. When no
// list matches, the exception carries the wanted name into the failure report.
KelComboBox& listOf (KMPreferencesPanel& page, const char* parameter)
{
    for (auto& c : page.getControls())
        if (auto* list = dynamic_cast<KelComboBox*> (c.get());
            list != nullptr && list->getParameter() != nullptr && list->getParameter()->getName() == parameter)
            return *list;
    throw std::runtime_error (parameter);
}

juce::String labelText (KMPreferencesPanel& page, const char* name)
{
    for (auto& c : page.getControls())
        if (c->getName() == name)
            if (auto* label = dynamic_cast<juce::Label*> (c.get()))
                return label->getText();
    return "<none>";
}
// The lists whose content comes from the open device. AUDIO_DRIVER_LIST is left out because it
// keeps its choice when the device is gone.
const char* const deviceLists[] = { "AUDIO_DEVICE_LIST", "AUDIO_CHANNEL_LIST", "BUFFER_SIZE_LIST", "SAMPLE_RATE_LIST" };

// The device manager's types for one test, put back as they were after it.
struct DeviceManagerScope
{
    // Sets the flag and nothing more: a test still adds its extra types and then calls create()
    // itself. The flag and the types are static, so without the destructor they would carry over
    // into the next test.
    explicit DeviceManagerScope (bool systemTypes) { KelAudioDeviceManager::offerSystemDeviceTypes = systemTypes; }
    // Runs on an early return from a failed ASSERT too. Declare the scope after the FrameFixture:
    // locals go in reverse order, so the device manager is then destroyed while the frame still
    // exists.
    ~DeviceManagerScope()
    {
        KelAudioDeviceManager::destroy();
        KelAudioDeviceManager::extraDeviceTypes.clear();
        KelAudioDeviceManager::offerSystemDeviceTypes = true;
    }
};
} // namespace

TEST (KMPreferencesPanel, IsLaidOutAndBoundAsDrawnUp)
{
    FrameFixture f;
    auto& page = hardwarePage (f);
    // Columns are component name, kind, bounds as x, y, width, height, and the bound parameter, if
    // there is one. The right-hand lists start at 680 and are 320 wide, so they end at 1000, 16
    // inside their group's edge at 464 + 552 = 1016. The device rows are 40 apart, from 78 to 238.
    const std::vector<kel::test::ExpectedControl> expected {
        { "new group", "group", { 8, 8, 448, 280 }, "" },
        { "midiInputTitle", "label", { 24, 24, 416, 36 }, "" },
        { "midiControlTab", "other", { 24, 72, 416, 154 }, "" },
        { "bluetoothButton", "text", { 46, 236, 116, 38 }, "" },
        { "updateButton", "text", { 302, 236, 116, 38 }, "" },
        { "new group", "group", { 8, 296, 448, 120 }, "" },
        { "midiInputTitle", "label", { 24, 312, 416, 36 }, "" },
        { "new kel combo box", "list", { 24, 360, 416, 32 }, "MIDI_OUTPUT_LIST" },
        { "new group", "group", { 464, 6, 552, 410 }, "" },
        { "audioSettingsTitle", "label", { 480, 24, 520, 36 }, "" },
        { "outputLabel2_Title", "label", { 480, 78, 176, 32 }, "" },
        { "new kel combo box", "list", { 680, 78, 320, 32 }, "AUDIO_DRIVER_LIST" },
        { "outputLabel_Title", "label", { 480, 118, 176, 32 }, "" },
        { "new kel combo box", "list", { 680, 118, 320, 32 }, "AUDIO_DEVICE_LIST" },
        { "outputLabel3_Title", "label", { 480, 158, 176, 32 }, "" },
        { "new kel combo box", "list", { 680, 158, 320, 32 }, "AUDIO_CHANNEL_LIST" },
        { "bufferLabel_Title", "label", { 480, 198, 176, 32 }, "" },
        { "new kel combo box", "list", { 680, 198, 320, 32 }, "BUFFER_SIZE_LIST" },
        { "rateLabel_Title", "label", { 480, 238, 176, 32 }, "" },
        { "new kel combo box", "list", { 680, 238, 320, 32 }, "SAMPLE_RATE_LIST" },
        { "rateLabel3_Title", "label", { 480, 360, 198, 32 }, "AUDIO_OUTPUT_TYPE" },
        { "new kel combo box", "list", { 680, 360, 320, 32 }, "AUDIO_OUTPUT_TYPE" },
    };
    kel::test::expectLayout (page.getControls(), expected);

    // Empty device lists say so; captions follow the language, BLUETOOTH stays.
    EXPECT_EQ (listOf (page, "AUDIO_DEVICE_LIST").getTextWhenNoChoicesAvailable(), "(no choices)");
    FrameFixture::common<KelStringEnumParameter> ("LANGUAGE").setSelectedId (2, false);
    kel::test::settle();
    // Comparing with translate() shows that the label follows the current language. The literal
    // French texts after it show that the language really changed, which this comparison alone
    // would not.
    EXPECT_EQ (labelText (page, "audioSettingsTitle"), Translation::translate ("_audio_settings"));
    EXPECT_EQ (labelText (page, "bufferLabel_Title"), "LATENCE");
    EXPECT_EQ (page.getUpdateButton().getButtonText(), "ACTUALISER");
    EXPECT_EQ (page.getBluetoothButton().getButtonText(), "BLUETOOTH");
    // Goes back to language 1 and lets the change be delivered while the page still exists.
    FrameFixture::common<KelStringEnumParameter> ("LANGUAGE").setSelectedId (1, false);
    kel::test::settle();
}

TEST (KMPreferencesPanel, PollsFromConstructionEvenHiddenAndBluetoothDoesNothing)
{
    FrameFixture f;
    auto& page = hardwarePage (f);
    // No tab has been clicked in this test, so the page is still hidden, and the running timer
    // can't come from showing it.
    EXPECT_FALSE (page.isVisible());
    EXPECT_TRUE (page.isTimerRunning());
    EXPECT_EQ (page.getTimerInterval(), KMPreferencesPanel::pollMs);

    // triggerClick() only posts the click. Without settle() the checks below would run before the
    // button had been handled, and would pass whatever it does.
    page.getBluetoothButton().triggerClick();
    kel::test::settle();
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE (f.warnings.warnings.empty());
}

TEST (KMPreferencesPanel, TheOutputModeKeepsItsDropDownAndReachesTheConfiguration)
{
    FrameFixture f;
    // The page is opened through its tab first, because the drop-down is to appear on a showing
    // component.
    f.frame().getTab (KMMainFrame::hardware)->triggerClick();
    kel::test::settle();
    auto& page = hardwarePage (f);
    auto& mode = listOf (page, "AUDIO_OUTPUT_TYPE");
    EXPECT_EQ (mode.getNumItems(), 3);

    // In touch mode the output mode still drops down in place.
    auto& touch = FrameFixture::common<KelBoolParameter> ("TOUCH_SCREEN");
    touch.setValue (true, false);
    mode.showPopup();
    EXPECT_TRUE (mode.isPopupActive()); // at once, as on EFFECTS
    kel::test::settle();
    // Either state of the chooser is fine here: never created, or created and not visible. The
    // null test has to come first.
    EXPECT_FALSE (ParameterChooserPanel::singleton != nullptr && ParameterChooserPanel::singleton->isVisible());
    mode.hidePopup();
    // Menu windows live outside the page, so they are dismissed and the messages delivered before
    // the selections below begin.
    juce::PopupMenu::dismissAllActiveMenus();
    touch.setValue (false, false);
    kel::test::settle();

    // Combo boxes send no notification when the id stays the same. Going down from 3 makes each
    // step after the first a real change and ends on id 1.
    for (int id : { 3, 2, 1 })
    {
        SCOPED_TRACE (id);
        mode.setSelectedId (id, juce::sendNotificationSync);
        kel::test::settle();
        EXPECT_EQ (FrameFixture::common<KelEnumParameter> ("AUDIO_OUTPUT_TYPE").getSelectedId(), id);
        // Writes the configuration at once, so that the file parsed next holds this step's value.
        KelParameterManager::getConfigSaver()->saveNow();
        const auto config = SafeXmlReader::parseFile (KelParameterManager::getConfigFile());
        ASSERT_NE (config, nullptr);
        // The file counts from 0 where the list counts from 1: id 3 is stored as 2. The default of
        // -5 can't equal 0, 1 or 2, so a missing attribute fails the check.
        EXPECT_EQ (config->getIntAttribute ("audioChannelSplit", -5), id - 1);
    }
}

TEST (KMPreferencesPanel, RateAndBufferChoicesReachTheRunningDevice)
{
    FrameFixture f;
    // Shared with the device type made by the factory, which is how the test can look at the
    // device playing behind the manager.
    auto system = std::make_shared<kel::test::TestAudioSystem>();
    system->typeName = "Test";
    kel::test::TestDeviceDescription alpha;
    alpha.name = "Alpha";
    system->devices = { alpha };
    // The flag and the extra type must be set before create(), so that the manager starts with the
    // test type alone and opens no real hardware.
    KelAudioDeviceManager::offerSystemDeviceTypes = false;
    KelAudioDeviceManager::extraDeviceTypes.push_back (kel::test::TestAudioDeviceType::factory (system));
    KelAudioDeviceManager::create();
    kel::test::settle();
    ASSERT_NE (system->playing, nullptr);

    auto& page = hardwarePage (f);
    auto& rates = listOf (page, "SAMPLE_RATE_LIST");
    auto& buffers = listOf (page, "BUFFER_SIZE_LIST");
    // Alpha keeps the description's default formats: two rates, and four buffer sizes from 64 to
    // 512.
    EXPECT_EQ (rates.getNumItems(), 2);
    EXPECT_EQ (buffers.getNumItems(), 4);

    // The ids in this list are the rates themselves in Hz, not positions. In the buffer list below
    // they are sizes in samples.
    rates.setSelectedId (48000, juce::sendNotificationSync);
    kel::test::settle();
    // Looked up again after each change, because applying a setting can close and reopen the
    // device. It is asserted because the next line dereferences it.
    ASSERT_NE (system->playing, nullptr);
    EXPECT_EQ (system->playing->getCurrentSampleRate(), 48000.0);

    buffers.setSelectedId (128, juce::sendNotificationSync);
    kel::test::settle();
    ASSERT_NE (system->playing, nullptr);
    EXPECT_EQ (system->playing->getCurrentBufferSizeSamples(), 128);
    EXPECT_TRUE (f.warnings.warnings.empty());

    KelAudioDeviceManager::destroy();
    KelAudioDeviceManager::extraDeviceTypes.clear();
    KelAudioDeviceManager::offerSystemDeviceTypes = true;
}

TEST (KMPreferencesPanel, ThePollListsPluggedInputsEnabledAndDropsPulledOnes)
{
    FrameFixture f;
    KelAudioDeviceManager::offerSystemDeviceTypes = false;
    KelAudioDeviceManager::create();
    {
        // The fake holds on to the manager, so it sits in an inner block that ends before
        // destroy() is called.
        kel::test::ScopedFakeMidiInputs fake (*KelAudioDeviceManager::singleton);
        auto& inputs = *fake;
        auto& page = hardwarePage (f);
        auto& list = page.getMidiInputList();
        page.getUpdateButton().triggerClick();
        kel::test::settle();
        EXPECT_TRUE (list.getItems().isEmpty());

        // Plugged in while the page is hidden: listed and enabled at the next poll.
        inputs.plug ("Chanter");
        // Calls the poll directly instead of waiting for pollMs to pass, which keeps the test
        // quick and the moment of each poll exact.
        page.timerCallback();
        EXPECT_EQ (list.getItems(), juce::StringArray ("Chanter"));
        EXPECT_TRUE (inputs.isEnabledByName ("Chanter"));

        inputs.plug ("Keys");
        page.timerCallback();
        EXPECT_EQ (list.getItems(), juce::StringArray ("Chanter", "Keys"));
        EXPECT_TRUE (inputs.isEnabledByName ("Keys"));

        inputs.pull ("Chanter");
        page.timerCallback();
        EXPECT_EQ (list.getItems(), juce::StringArray ("Keys"));

        // UPDATE with nothing new: the same list, the output list re-applied.
        auto& outputs = FrameFixture::common<KelEnumParameter> ("MIDI_OUTPUT_LIST");
        // Read just before the click. The output list's content may well be the same afterwards,
        // so a changed version is what shows that the list was applied again.
        const int version = outputs.getListVersion();
        page.getUpdateButton().triggerClick();
        kel::test::settle();
        EXPECT_EQ (list.getItems(), juce::StringArray ("Keys"));
        EXPECT_NE (outputs.getListVersion(), version);
    }
    KelAudioDeviceManager::destroy();
    KelAudioDeviceManager::offerSystemDeviceTypes = true;
}

TEST (KMPreferencesPanel, ADriverChoiceRefillsEveryListFromTheNewDriversDevice)
{
    FrameFixture f;
    DeviceManagerScope scope (false);
    // Gives each driver a system of its own. The order of the calls sets the ids in the driver
    // list: Test is 1, Other is 2 and Silent, which has no devices, is 3.
    const auto addType = [] (const char* name, std::vector<kel::test::TestDeviceDescription> devices) {
        auto system = std::make_shared<kel::test::TestAudioSystem>();
        system->typeName = name;
        system->devices = std::move (devices);
        KelAudioDeviceManager::extraDeviceTypes.push_back (kel::test::TestAudioDeviceType::factory (system));
    };
    // Alpha's four named outputs are offered as two stereo pairs. Gamma names none and gets "Out 1
    // & Out 2", and its single rate and buffer size differ from Alpha's, so entries left over from
    // the other driver would show.
    kel::test::TestDeviceDescription alpha, gamma;
    alpha.name = "Alpha";
    alpha.outputChannelNames = { "A1", "A2", "A3", "A4" };
    gamma.name = "Gamma";
    gamma.sampleRates = { 96000.0 };
    gamma.defaultSampleRate = 96000.0;
    gamma.bufferSizes = { 1024 };
    gamma.defaultBufferSize = 1024;
    addType ("Test", { alpha });
    addType ("Other", { gamma });
    addType ("Silent", {});
    KelAudioDeviceManager::create();
    kel::test::settle();

    auto& page = hardwarePage (f);
    // Puts a whole list into one string, the items joined by "|" and then the shown text in
    // brackets. An empty list with nothing shown becomes " []", with the leading space.
    const auto texts = [&page] (const char* parameter) {
        auto& list = listOf (page, parameter);
        juce::StringArray items;
        for (int i = 0; i < list.getNumItems(); ++i)
            items.add (list.getItemText (i));
        return items.joinIntoString ("|") + " [" + list.getText() + "]";
    };

    // Items [shown]; without a device file, Alpha takes the first run's latency.
    const struct
    {
        int driver;
        const char *devices, *channels, *buffers, *rates;
    } cases[] = {
        { 3, " []", " []", " []", " []" },
        { 2, "Gamma [Gamma]", "Out 1 & Out 2 [Out 1 & Out 2]", "1024 samples (10.7 ms) [1024 samples (10.7 ms)]",
          "96000 Hz [96000 Hz]" },
        { 3, " []", " []", " []", " []" },
        { 1, "Alpha [Alpha]", "A1 & A2|A3 & A4 [A1 & A2]",
          "64 samples (1.5 ms)|128 samples (2.9 ms)|256 samples (5.8 ms)|512 samples (11.6 ms) [128 samples (2.9 ms)]",
          "44100 Hz|48000 Hz [44100 Hz]" },
    };
    auto& drivers = listOf (page, "AUDIO_DRIVER_LIST");
    // The order matters: Silent comes before and after Gamma, so the lists are both filled from
    // empty and emptied again. The latencies follow from size and rate: 1024 / 96000 s is 10.7 ms,
    // and 128 / 44100 s is 2.9 ms.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.driver);
        drivers.setSelectedId (c.driver, juce::sendNotificationSync);
        kel::test::settle();
        EXPECT_EQ (drivers.getSelectedId(), c.driver);
        EXPECT_EQ (texts ("AUDIO_DEVICE_LIST"), c.devices);
        EXPECT_EQ (texts ("AUDIO_CHANNEL_LIST"), c.channels);
        EXPECT_EQ (texts ("BUFFER_SIZE_LIST"), c.buffers);
        EXPECT_EQ (texts ("SAMPLE_RATE_LIST"), c.rates);
    }
    // Choosing a driver that has no device is an ordinary state and must not raise a warning.
    EXPECT_TRUE (f.warnings.warnings.empty());
}

TEST (KMPreferencesPanel, AJackServerStoppingLeavesNoDeviceShownAndWarnsOnce)
{
    FrameFixture f;
    kel::test::ScopedJackServer jack;
    if (! jack.isRunning())
        GTEST_SKIP() << "no JACK server can start here";
    // JACK is one of the system's own types, so these have to be offered here, unlike in the tests
    // with made-up devices.
    DeviceManagerScope scope (true);

    // The saved state has to be on disk before create(), which reads it and opens the JACK device
    // named there. The output channels are a bit mask written in base 2, as JUCE does it: "11"
    // means the first two.
    juce::XmlElement state ("DEVICESETUP");
    state.setAttribute ("deviceType", "JACK");
    state.setAttribute ("audioOutputDeviceName", "system");
    state.setAttribute ("audioInputDeviceName", "");
    state.setAttribute ("audioDeviceRate", "48000");
    state.setAttribute ("audioDeviceBufferSize", "256");
    state.setAttribute ("audioDeviceOutChans", "11");
    KelAudioDeviceManager::getConfigFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (XmlFileWriter::write (state, KelAudioDeviceManager::getConfigFile()));
    KelAudioDeviceManager::create();
    auto& manager = *KelAudioDeviceManager::singleton;
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    ASSERT_EQ (manager.getCurrentAudioDeviceType(), "JACK");

    auto& page = hardwarePage (f);
    kel::test::settle();
    // Shows that the lists were filled while the server ran, so that finding them empty later is a
    // real change.
    EXPECT_EQ (listOf (page, "AUDIO_DEVICE_LIST").getText(), "system");
    EXPECT_GT (listOf (page, "SAMPLE_RATE_LIST").getNumItems(), 0);

    jack.stop();
    // Handles messages until the first warning arrives, for 20 seconds at most, since the loss is
    // noticed some time after the server stops.
    ASSERT_TRUE (kel::test::pumpUntil ([&f] { return ! f.warnings.warnings.empty(); }, 20000));
    kel::test::pumpFor (1000); // the device is checked several times more: no second warning may come
    // Asserted, because the lines below index the first warning.
    ASSERT_EQ (f.warnings.warnings.size(), 1u);
    EXPECT_EQ (f.warnings.warnings[0].title, "AudioDevice Error");
    EXPECT_TRUE (f.warnings.warnings[0].message.contains ("system")) << f.warnings.warnings[0].message;
    EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr);
    for (const char* name : deviceLists)
    {
        SCOPED_TRACE (name);
        auto& list = listOf (page, name);
        EXPECT_EQ (list.getNumItems(), 0);
        EXPECT_EQ (list.getText(), "");
    }
    // The driver choice outlives its device: just the lists that depend on a device are emptied.
    EXPECT_EQ (listOf (page, "AUDIO_DRIVER_LIST").getText(), "JACK");
}
