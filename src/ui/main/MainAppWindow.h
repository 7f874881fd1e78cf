#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KelSource;
class KMMainFrame;

/** The application window, "Kelmara - Skerrow", centred at 1024 by 640 and
    shown at once. It holds the main frame in a plain content holder and fits
    the frame's design space to whatever size the window has by one uniform
    scale; nothing else in the interface is ever scaled. Its close button asks
    the application to quit. Message thread.
*/
class MainAppWindow : public juce::DocumentWindow
{
public:
    static constexpr int initialWidth = 1024;
    static constexpr int initialHeight = 640;
    static constexpr double scaleTolerance = 0.001;

    explicit MainAppWindow (KelSource* engine);
    ~MainAppWindow() override;

    KMMainFrame* getMainFrame() const noexcept { return mainFrame.get(); }

    /** The frame's scale and its top-left corner, in unscaled units, for a
        window of that whole size (title bar and border included). */
    struct Placement
    {
        float scale;
        bool scaled;
        juce::Point<int> position;
    };
    static Placement placementFor (int windowWidth, int windowHeight);

    void resized() override;
    void closeButtonPressed() override;

private:
    std::unique_ptr<KMMainFrame> mainFrame;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainAppWindow)
};
