#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KelSource;
class KMMainFrame;

/** The application window, "Kelmara - Skerrow", centred at 1024 by 640 and
    shown at once. Owns the main frame; keeps the engine only through it.
    Its close button asks the application to quit. Message thread.
*/
class MainAppWindow : public juce::DocumentWindow
{
public:
    static constexpr int initialWidth = 1024;
    static constexpr int initialHeight = 640;

    explicit MainAppWindow (KelSource* engine);
    ~MainAppWindow() override;

    KMMainFrame* getMainFrame() const;

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainAppWindow)
};
