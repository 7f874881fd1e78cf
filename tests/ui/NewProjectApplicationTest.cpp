/*
 * Starts and shuts down the whole application object inside the test process, and checks the order
 * of its steps, its main window and its default font. A static step listener, set by the fixture,
 * receives the name of each step while initialise and shutdown run, and the tests compare the
 * collected names with fixed lists. The services are static singletons with instance counters,
 * shared by all tests in the process. Each test must therefore call shutdown itself, or the next
 * one would start with instances still alive.
 */
#include "application/NewProjectApplication.h"

#include "app/KelParameterManager.h"
#include "app/DataFolder.h"
#include "app/NotationManager.h"
#include "app/Translation.h"
#include "engine/KelSource.h"
#include "support/TestSupport.h"
#include "ui/main/KMMainFrame.h"
#include "ui/main/MainAppWindow.h"
#include "widgets/KelLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// Counts quit requests instead of passing them on, so a press of the close button can be observed
// without ending the test program.
class TestApplication : public NewProjectApplication
{
public:
    void systemRequestedQuit() override { ++quitRequests; }
    int quitRequests = 0;
};

struct Counts
{
    int translation, notation, lookAndFeel, registry;
    bool operator== (const Counts& o) const
    {
        return translation == o.translation && notation == o.notation && lookAndFeel == o.lookAndFeel
               && registry == o.registry;
    }
};

// The initialisers follow the member order of Counts. All four are plain ints, so the compiler
// would accept a swapped pair without a word.
Counts currentCounts()
{
    return { Translation::nbInstance, NotationManager::nbInstance, KelLookAndFeel::nbInstance,
             KelParameterManager::nbInstance };
}

class NewProjectApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The listener captures this fixture, while the place it is stored in is static and
        // outlives it.
        NewProjectApplication::stepListener = [this] (const juce::String& step) {
            steps.add (step);
            // Sampled at the very step that creates the window, because a look at the end of
            // start-up could not tell whether the default was set before or after it.
            if (step == "MainAppWindow::create")
                defaultLookAndFeelWasOursBeforeTheWindow =
                    &juce::LookAndFeel::getDefaultLookAndFeel() == KelLookAndFeel::singleton;
        };
    }

    // Without this reset, an application started by a later test would call a lambda whose fixture
    // is gone.
    void TearDown() override { NewProjectApplication::stepListener = nullptr; }

    kel::test::TempDataFolder dataFolder;
    juce::StringArray steps;
    bool defaultLookAndFeelWasOursBeforeTheWindow = false;
};
} // namespace

TEST_F (NewProjectApplicationTest, StartsAndStopsTheServicesInOrder)
{
    auto app = std::make_unique<TestApplication>();
    EXPECT_EQ (app->getApplicationName(), "Kelmara");
    EXPECT_EQ (app->getApplicationVersion(), "4.0.2");
    EXPECT_TRUE (app->moreThanOneInstanceAllowed());

    // What saves cut short by a crash left: cleared once the folder is held.
    const auto leftovers = { DataFolder::get().getChildFile (".kel_preset_temp1a2b3c4d.PST"),
                             DataFolder::getLocal().getChildFile (".kel_audio_midi_conf_V3_tempffffffff.xml") };
    // The files must exist before initialise, or the later check that they are gone would prove
    // nothing.
    for (const auto& leftover : leftovers)
        ASSERT_TRUE (leftover.replaceWithText ("x"));

    app->initialise ({});

    for (const auto& leftover : leftovers)
        EXPECT_FALSE (leftover.exists()) << leftover.getFullPathName();

    const juce::StringArray startUp {
        "Translation::create",
        "KelParameterManager::InitCommonParameter",
        "Translation::initParameter",
        "NotationManager::acquire",
        "KelLookAndFeel::acquire",
        "KelParameterManager::InitCommonMidiParameter",
        "MidiMapper::initCommonParameter",
        "KelParameterManager::loadConfig",
        "KelSource::create",
        "KelAudioDeviceManager::create",
        "LookAndFeel::setDefaultLookAndFeel",
        "Desktop::setOrientationsEnabled",
        "MainAppWindow::create",
    };
    // The whole lists are compared, so a missing, added or moved step fails alike.
    EXPECT_EQ (steps, startUp);
    // The extra parentheses are needed: the preprocessor would otherwise split the braced list at
    // its commas into several macro arguments.
    EXPECT_TRUE ((currentCounts() == Counts { 1, 1, 1, 1 }));
    EXPECT_NE (Translation::singleton, nullptr);
    EXPECT_NE (NotationManager::singleton, nullptr);
    EXPECT_NE (KelParameterManager::singleton, nullptr);
    EXPECT_TRUE (defaultLookAndFeelWasOursBeforeTheWindow);
    EXPECT_EQ (juce::Desktop::getInstance().getOrientationsEnabled(),
               juce::Desktop::rotatedClockwise | juce::Desktop::rotatedAntiClockwise);
    EXPECT_TRUE (DataFolder::getLocal().isDirectory());

    // Cleared so that the second comparison sees only the steps of shutdown.
    steps.clear();
    app->shutdown();

    // Close to the reverse of start-up but not an exact mirror: the look and feel goes before the
    // MIDI mapper's common parameters, and the registry before the notation manager, though each
    // was set up earlier. The engine is deleted only after setKelSource has run on the device
    // manager and the manager itself is destroyed.
    const juce::StringArray shutDown {
        "MainAppWindow::delete",
        "KelAudioDeviceManager::setKelSource",
        "KelAudioDeviceManager::destroy",
        "KelSource::delete",
        "KelLookAndFeel::release",
        "MidiMapper::destroyCommonParameter",
        "KelParameterManager::DeleteCommonParameter",
        "NotationManager::release",
        "Translation::destroy",
    };
    EXPECT_EQ (steps, shutDown);
    EXPECT_EQ (app->getMainWindow(), nullptr);
    EXPECT_TRUE ((currentCounts() == Counts { 0, 0, 0, 0 }));
    EXPECT_EQ (Translation::singleton, nullptr);
    EXPECT_EQ (NotationManager::singleton, nullptr);
    EXPECT_EQ (KelLookAndFeel::singleton, nullptr);
    EXPECT_EQ (KelParameterManager::singleton, nullptr);
}

TEST_F (NewProjectApplicationTest, OpensTheMainWindowWhoseCloseButtonAsksToQuit)
{
    auto app = std::make_unique<TestApplication>();
    app->initialise ({});

    // The application owns the window and drops it in shutdown, so neither this pointer nor the
    // frame taken from it may be used after that call.
    auto* window = app->getMainWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Kelmara - Skerrow");
    EXPECT_EQ (window->getWidth(), 1024);
    EXPECT_EQ (window->getHeight(), 640);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getBackgroundColour(), juce::Colour::fromRGB (35, 35, 35));
    EXPECT_NE (window->getMinimiseButton(), nullptr);
    EXPECT_NE (window->getMaximiseButton(), nullptr);
    EXPECT_NE (window->getCloseButton(), nullptr);

    auto* frame = window->getMainFrame();
    ASSERT_NE (frame, nullptr);
    ASSERT_NE (app->getEngine(), nullptr);
    // The frame must hold the application's own engine and that engine's registry, not a second
    // pair.
    EXPECT_EQ (frame->getEngine(), app->getEngine());
    EXPECT_EQ (frame->getParameterManager(), app->getEngine()->getParameterManager());

    // The centre is that of the user area, which leaves out task bars and docks. One pixel of
    // slack allows for halving odd sizes.
    const auto centre = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentre();
    EXPECT_NEAR (window->getBounds().getCentreX(), centre.x, 1);
    EXPECT_NEAR (window->getBounds().getCentreY(), centre.y, 1);

    // Pressing close only asks to quit: the window and services stay until shutdown is called
    // below.
    window->closeButtonPressed();
    EXPECT_EQ (app->quitRequests, 1);

    app->shutdown();
    EXPECT_TRUE ((currentCounts() == Counts { 0, 0, 0, 0 }));
}

TEST_F (NewProjectApplicationTest, FontsResolvedBeforeStartUpDrawInTheDefaultFaceAfterIt)
{
    // An earlier test may have left a face in the cache. After clearing it, the next line resolves
    // a default font before start-up, which puts another face in the cache, so the last check
    // shows that start-up replaces even a default already resolved.
    juce::Typeface::clearTypefaceCache();
    EXPECT_NE (juce::Font (20.0f).getTypefacePtr()->getName(), "Cuprum");

    auto app = std::make_unique<TestApplication>();
    app->initialise ({});
    EXPECT_EQ (juce::Font (20.0f).getTypefacePtr()->getName(), "Cuprum");

    app->shutdown();
}
