/*
 * Hosts the main frame and keeps it fitted to the window. Each resize asks placementFor for one
 * scale and a position and applies them to the frame, so the layout inside stays in design units.
 * The holder only displays the frame, which mainFrame owns, so the destructor can end it before
 * the content.
 */
#include "MainAppWindow.h"

#include "KMMainFrame.h"
#include "engine/KelSource.h"
#include "widgets/KelColours.h"

#include <cmath>

MainAppWindow::MainAppWindow (KelSource* engine)
    : juce::DocumentWindow ("Kelmara - Skerrow", juce::Colour (KelColours::black), juce::DocumentWindow::allButtons,
                            true)
{
    setBackgroundColour (juce::Colour (KelColours::windowBackground));
    mainFrame = std::make_unique<KMMainFrame> (engine, engine != nullptr ? engine->getParameterManager() : nullptr);

    auto holder = std::make_unique<juce::Component> ("contentHolder");
    holder->addAndMakeVisible (*mainFrame);
    setContentOwned (holder.release(), false);

    centreWithSize (initialWidth, initialHeight);
    setVisible (true);
}

MainAppWindow::~MainAppWindow()
{
    // The frame and its pages go first, while the engine still exists.
    mainFrame.reset();
    clearContentComponent();
}

MainAppWindow::Placement MainAppWindow::placementFor (int windowWidth, int windowHeight)
{
    const float a = (float) windowWidth * (1.0f / 1024.0f);
    const float b = (float) windowHeight / 640.0f;
    // The smaller ratio wins, so the whole design fits, and the spare room is split evenly. A
    // window of 2048 by 960 gives 2 and 1.5: the scale is 1.5, x is (1365.3 - 1024) / 2, cut to
    // 170, and y is 0.
    const float s = std::min (a, b);
    if (std::abs ((double) s - 1.0) <= scaleTolerance)
        return { 1.0f, false, {} };
    // Truncated toward zero, as the position is scaled with the frame.
    const float x = ((float) windowWidth / s - 1024.0f) * 0.5f;
    const float y = ((float) windowHeight / s - 640.0f) * 0.5f;
    return { s, true, { (int) x, (int) y } };
}

void MainAppWindow::resized()
{
    juce::DocumentWindow::resized();
    if (mainFrame == nullptr)
        return;

    const auto placement = placementFor (getWidth(), getHeight());
    mainFrame->setTransform (placement.scaled ? juce::AffineTransform::scale (placement.scale)
                                              : juce::AffineTransform());
    mainFrame->setTopLeftPosition (placement.position);
}

void MainAppWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
