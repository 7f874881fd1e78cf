#include "MainAppWindow.h"

#include "KMMainFrame.h"
#include "engine/KelSource.h"

MainAppWindow::MainAppWindow (KelSource* engine)
    : juce::DocumentWindow ("Kelmara - Skerrow", juce::Colour::fromRGB (35, 35, 35), juce::DocumentWindow::allButtons)
{
    setContentOwned (new KMMainFrame (engine, engine != nullptr ? engine->parameterManager.get() : nullptr), false);
    centreWithSize (initialWidth, initialHeight);
    setVisible (true);
}

MainAppWindow::~MainAppWindow()
{
    clearContentComponent();
}

KMMainFrame* MainAppWindow::getMainFrame() const
{
    return dynamic_cast<KMMainFrame*> (getContentComponent());
}

void MainAppWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
