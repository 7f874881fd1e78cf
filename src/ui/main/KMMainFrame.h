#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KelSource;
class KelParameterManager;

/** The main window's content, laid out in a design space of 1024 by 612
    units. Keeps the engine and its registry (neither owned). Message thread.

    For now it holds no pages.
*/
class KMMainFrame : public juce::Component
{
public:
    static constexpr int designWidth = 1024;
    static constexpr int designHeight = 612;

    KMMainFrame (KelSource* engine, KelParameterManager* parameterManager);
    ~KMMainFrame() override = default;

    KelSource* getEngine() const noexcept { return engine; }
    KelParameterManager* getParameterManager() const noexcept { return parameterManager; }

private:
    KelSource* const engine;
    KelParameterManager* const parameterManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KMMainFrame)
};
