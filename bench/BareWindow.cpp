// kel_bare_window: an empty JUCE window of the program's size, titled
// "Bare JUCE window", the reference idle_cpu.sh measures the program against.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
class BareWindowApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "kel_bare_window"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override { window = std::make_unique<Window>(); }

    void shutdown() override { window.reset(); }

private:
    struct Window : juce::DocumentWindow
    {
        Window()
            : juce::DocumentWindow ("Bare JUCE window", juce::Colour (0xff232323), juce::DocumentWindow::allButtons,
                                    true)
        {
            centreWithSize (1024, 640); // the program's first window size
            setVisible (true);
        }

        void closeButtonPressed() override { juce::JUCEApplication::quit(); }
    };

    std::unique_ptr<Window> window;
};
} // namespace

START_JUCE_APPLICATION (BareWindowApplication)
