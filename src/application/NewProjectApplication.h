#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class InstanceLock;
class InterruptHandler;
class KelSource;
class MainAppWindow;

/** The application object: brings the application-wide services up in their
    fixed order, builds the engine and the devices, opens the main window, and
    takes everything down in reverse order when the application quits.

    One program per data folder: a start that finds the folder in use asks
    the running program to come to the front (or says it cannot) and ends
    with 0 before writing anything, its shutdown doing nothing.

    initialise() and shutdown() run on the message thread, once each.
*/
class NewProjectApplication : public juce::JUCEApplication
{
public:
    NewProjectApplication();
    ~NewProjectApplication() override;

    const juce::String getApplicationName() override { return "Kelmara"; }
    const juce::String getApplicationVersion() override { return "4.0.2"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    MainAppWindow* getMainWindow() const noexcept { return mainWindow.get(); }
    KelSource* getEngine() const noexcept { return engine.get(); }

    /** The application-wide services, up to the configuration (start-up
        steps before the engine), and their release (shutdown steps after the
        engine). initialise() and shutdown() call them; tests that need the
        services without a window call them directly. Message thread. */
    static void startServices();
    static void stopServices();

    /** Called with the name of each start-up and shutdown step as it begins,
        so the order can be checked; empty by default. Message thread. */
    static std::function<void (const juce::String& step)> stepListener;

private:
    static void step (const char* name);
    bool takeDataFolder();
    static void showAlreadyRunning();
    void bringToFront();

    std::unique_ptr<InstanceLock> instanceLock;
    std::unique_ptr<InterruptHandler> interruptHandler;
    bool started = false;
    std::unique_ptr<MainAppWindow> mainWindow;
    std::unique_ptr<KelSource> engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewProjectApplication)
};
