#include "NewProjectApplication.h"

#include "app/CountedSingleton.h"
#include "app/DataFolder.h"
#include "app/InstanceLock.h"
#include "app/InterruptHandler.h"
#include "app/KelParameterManager.h"
#include "app/MessageThread.h"
#include "app/NotationManager.h"
#include "app/SafeXmlReader.h"
#include "app/Translation.h"
#include "app/XmlFileWriter.h"
#include "input/MidiMapper.h"
#include "engine/KelAudioDeviceManager.h"
#include "engine/KelSource.h"
#include "ui/main/MainAppWindow.h"
#include "widgets/DesktopPresenter.h"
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
    // Warnings, questions and the clipboard go to the desktop from here on.
    DesktopPresenter::install();

    // Each service looks up, at construction, what the steps before it made.
    step ("Translation::create");
    Translation::create();

    step ("KelParameterManager::InitCommonParameter");
    KelParameterManager::InitCommonParameter();

    step ("Translation::initParameter");
    Translation::initParameter();

    step ("NotationManager::acquire");
    CountedSingleton::acquire (NotationManager::singleton, NotationManager::nbInstance);

    step ("KelLookAndFeel::acquire");
    CountedSingleton::acquire (KelLookAndFeel::singleton, KelLookAndFeel::nbInstance);

    step ("KelParameterManager::InitCommonMidiParameter");
    KelParameterManager::InitCommonMidiParameter();

    step ("MidiMapper::initCommonParameter");
    MidiMapper::initCommonParameter();

    step ("KelParameterManager::loadConfig");
    KelParameterManager::loadConfig();
}

bool NewProjectApplication::takeDataFolder()
{
    instanceLock = std::make_unique<InstanceLock> (DataFolder::getLocal());
    if (instanceLock->getState() != InstanceLock::State::taken)
    {
        // A later start finds this one through the lock's socket.
        instanceLock->listen ([this] { bringToFront(); });
        return true;
    }

    if (! instanceLock->askHolderToFront())
        showAlreadyRunning();
    instanceLock.reset();
    return false;
}

void NewProjectApplication::showAlreadyRunning()
{
    // Only the dictionaries and the configuration's language are read: the
    // running program owns every file of the folder.
    Translation::create();
    if (const auto root = SafeXmlReader::parseFile (KelParameterManager::getConfigFile()))
        Translation::loadConfig (root->getChildByName ("LANGUAGE"));

    juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, "Kelmara",
                                       Translation::translate ("_already_running"));
    Translation::destroy();
}

void NewProjectApplication::bringToFront()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (mainWindow == nullptr)
        return;
    mainWindow->setMinimised (false);
    mainWindow->setVisible (true);
    mainWindow->toFront (true);
}

void NewProjectApplication::initialise (const juce::String&)
{
    // Before any other thread starts, so none has to look it up.
    MessageThread::remember();

    // Before anything writes: a second program on this folder would save
    // over what the first one saved.
    if (! takeDataFolder())
    {
        quit();
        return;
    }
    started = true;
    interruptHandler = std::make_unique<InterruptHandler> ([this] { systemRequestedQuit(); });

    // What a save cut short by a crash left behind; only the folder's holder
    // may clear it, as a save of another tool may be under way.
    XmlFileWriter::removeLeftovers (DataFolder::get());
    XmlFileWriter::removeLeftovers (DataFolder::getLocal());

    startServices();

    step ("KelSource::create");
    engine = std::make_unique<KelSource>();

    step ("KelAudioDeviceManager::create");
    KelAudioDeviceManager::create();
    KelAudioDeviceManager::setKelSource (engine.get());

    step ("LookAndFeel::setDefaultLookAndFeel");
    juce::LookAndFeel::setDefaultLookAndFeel (KelLookAndFeel::singleton);
    // Fonts resolved before this point would keep the system face.
    juce::Typeface::clearTypefaceCache();

    step ("Desktop::setOrientationsEnabled");
    juce::Desktop::getInstance().setOrientationsEnabled (juce::Desktop::rotatedClockwise
                                                         | juce::Desktop::rotatedAntiClockwise);

    step ("MainAppWindow::create");
    mainWindow = std::make_unique<MainAppWindow> (engine.get());
}

void NewProjectApplication::shutdown()
{
    if (! started)
        return;

    step ("MainAppWindow::delete");
    mainWindow.reset();

    step ("KelAudioDeviceManager::setKelSource");
    KelAudioDeviceManager::setKelSource (nullptr);

    step ("KelAudioDeviceManager::destroy");
    KelAudioDeviceManager::destroy();
    step ("KelSource::delete");
    engine.reset();

    stopServices();

    // Held until the last save is on disk.
    interruptHandler.reset();
    instanceLock.reset();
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
    CountedSingleton::release (NotationManager::singleton, NotationManager::nbInstance);

    step ("Translation::destroy");
    Translation::destroy();
}

void NewProjectApplication::systemRequestedQuit()
{
    quit();
}
