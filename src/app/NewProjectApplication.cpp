/*
 * Builds the application in order of dependence and takes it down again. Start-up remembers the
 * message thread, starts the shared services, then makes the engine, the audio device manager that
 * is handed it, and last the window. Shutdown goes from the window to the engine to the services,
 * so that users go before what they use. Steps are announced by name to a listener when one is
 * set.
 */
#include "NewProjectApplication.h"

#include "CountedSingleton.h"
#include "DataFolder.h"
#include "KelParameterManager.h"
#include "MessageThread.h"
#include "NotationManager.h"
#include "Translation.h"
#include "XmlFileWriter.h"
#include "input/MidiMapper.h"
#include "engine/KelAudioDeviceManager.h"
#include "engine/KelSource.h"
#include "ui/main/MainAppWindow.h"
#include "widgets/KelLookAndFeel.h"

std::function<void (const juce::String&)> NewProjectApplication::stepListener;

NewProjectApplication::NewProjectApplication() = default;
NewProjectApplication::~NewProjectApplication() = default;

void NewProjectApplication::step (const char* name)
{
    if (stepListener)
        stepListener (name);
}

void NewProjectApplication::startServices()
{
    // What a save cut short by a crash left behind.
    XmlFileWriter::removeLeftovers (DataFolder::get());
    XmlFileWriter::removeLeftovers (DataFolder::getLocal());

    // Each service looks up, at construction, what the steps before it made.
    step ("Translation::create");
    Translation::create();

    step ("KelParameterManager::InitCommonParameter");
    KelParameterManager::InitCommonParameter();

    step ("Translation::initParameter");
    Translation::initParameter();

    step ("NotationManager::acquire");
    // The constructor looks up NOTATION among the common parameters and fills its list, so those
    // must exist by now; without them it would own no parameter.
    CountedSingleton::acquire (NotationManager::singleton, NotationManager::nbInstance);

    step ("KelLookAndFeel::acquire");
    CountedSingleton::acquire (KelLookAndFeel::singleton, KelLookAndFeel::nbInstance);

    step ("KelParameterManager::InitCommonMidiParameter");
    KelParameterManager::InitCommonMidiParameter();

    step ("MidiMapper::initCommonParameter");
    MidiMapper::initCommonParameter();

    step ("KelParameterManager::loadConfig");
    // Comes last because stored values need somewhere to go: MidiConfiguration skips a definition
    // its list lacks, and NotationManager ignores its setting while the singleton is null.
    KelParameterManager::loadConfig();
}

void NewProjectApplication::initialise (const juce::String&)
{
    // Before any other thread starts, so none has to look it up.
    MessageThread::remember();
    startServices();

    step ("KelSource::create");
    engine = std::make_unique<KelSource>();

    step ("KelAudioDeviceManager::create");
    KelAudioDeviceManager::create();
    // The manager gets a plain pointer while the application keeps ownership, so shutdown() has to
    // take it back before the engine is deleted.
    KelAudioDeviceManager::setKelSource (engine.get());

    step ("LookAndFeel::setDefaultLookAndFeel");
    juce::LookAndFeel::setDefaultLookAndFeel (KelLookAndFeel::singleton);
    // Fonts resolved before this point would keep the system face.
    juce::Typeface::clearTypefaceCache();

    step ("Desktop::setOrientationsEnabled");
    // Leaves out the upright positions, so the window stays in landscape on a device that rotates.
    juce::Desktop::getInstance().setOrientationsEnabled (juce::Desktop::rotatedClockwise
                                                         | juce::Desktop::rotatedAntiClockwise);

    step ("MainAppWindow::create");
    mainWindow = std::make_unique<MainAppWindow> (engine.get());
}

void NewProjectApplication::shutdown()
{
    step ("MainAppWindow::delete");
    // The window was given a plain pointer to the engine, so it has to go first.
    mainWindow.reset();

    step ("KelAudioDeviceManager::setKelSource");
    // Detached while both objects still exist, so the manager holds no engine while it is torn
    // down.
    KelAudioDeviceManager::setKelSource (nullptr);

    step ("KelAudioDeviceManager::destroy");
    KelAudioDeviceManager::destroy();
    step ("KelSource::delete");
    engine.reset();

    stopServices();
}

void NewProjectApplication::stopServices()
{
    step ("KelLookAndFeel::release");
    CountedSingleton::release (KelLookAndFeel::singleton, KelLookAndFeel::nbInstance);

    step ("MidiMapper::destroyCommonParameter");
    MidiMapper::destroyCommonParameter();

    step ("KelParameterManager::DeleteCommonParameter");
    KelParameterManager::DeleteCommonParameter();

    step ("NotationManager::release");
    // Comes after DeleteCommonParameter(), so the NotationManager destructor must not touch its
    // parameter pointer.
    CountedSingleton::release (NotationManager::singleton, NotationManager::nbInstance);

    step ("Translation::destroy");
    Translation::destroy();
}

void NewProjectApplication::systemRequestedQuit()
{
    quit();
}
