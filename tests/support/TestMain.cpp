#include "support/RecordingHintView.h"
#include "ui/setup/WebViewChild.h"
#include "widgets/DesktopPresenter.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
// JUCE comes up once for the whole run, on the thread that runs the tests,
// which so becomes the message thread.
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        DesktopPresenter::install();
    }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};
} // namespace

static juce::JUCEApplicationBase* noApplication()
{
    return nullptr;
}

int main (int argc, char** argv)
{
    // JUCE starts the web view's helper by running this executable again.
    if (WebViewChild::isRequested (argc, argv))
        return WebViewChild::run (argc, argv);

    ::testing::InitGoogleTest (&argc, argv);

    // No test starts a web browser unless it asks for one.
    kel::test::RecordingHintView::install();

    // Behave as the program does (X error handlers, threaded Xlib): JUCE
    // decides that by whether an application factory is set. Tests build
    // their application objects themselves.
    juce::JUCEApplicationBase::createInstance = &noApplication;

    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
