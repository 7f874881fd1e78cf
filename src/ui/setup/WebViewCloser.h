#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#if JUCE_WEB_BROWSER
#include <vector>

/** Ends JUCE web views without the framework's own teardown locking up.

    On Linux a view's reader thread hands each message from the page to the
    message thread and waits until it is handled, while the view's destructor,
    on the message thread, waits for that reader to end: a message arriving as
    the view is dropped would hold both for good. And the view's embedded
    window posts calls to itself that would run after it is gone. So a view
    is dropped in two steps. Its embedded window lets go of the page's window,
    and its reader is told to stop through the view's control pipe, while the
    message loop goes on, handling whatever the page last sent and the calls
    already posted; once the reader has taken the stop it can no longer wait
    on the loop, and the view is deleted. Message thread only.
*/
class WebViewCloser final : private juce::Timer, private juce::DeletedAtShutdown
{
public:
    /** The pipe the framework stops a view's reader with; invalid when the
        view has none (no web view available). */
    struct ControlPipe
    {
        int readEnd = -1, writeEnd = -1;
        bool isValid() const noexcept { return readEnd >= 0 && writeEnd >= 0; }
    };

    /** The pipes this process has open when made; after a view is made,
        finds the view's control pipe among the new ones: the only new pipe
        with both its ends here. */
    class PipeWatch
    {
    public:
        PipeWatch();
        ControlPipe findControlPipe() const;

    private:
        struct OpenPipe
        {
            int fd = -1;
            unsigned long inode = 0;
            int accessMode = 0;
        };
        static std::vector<OpenPipe> openPipes();

        std::vector<OpenPipe> before;
    };

    /** Drops a view taken out of its window: at once when it has no reader
        running, otherwise once its reader has stopped. While the program
        quits, see leaveToTheEnd. */
    static void close (std::unique_ptr<juce::WebBrowserComponent> view, ControlPipe pipe);

    /** Views asked to close whose reader has not stopped yet. */
    static int getNumClosing();

private:
    WebViewCloser() = default;

    /** While the program quits no message is handled any more, and the
        framework's teardown would also signal a child that ends by the
        signal without end: the view's child processes are killed here and
        the view is left to the end of the process on purpose. */
    static void leaveToTheEnd (std::unique_ptr<juce::WebBrowserComponent> view);
    ~WebViewCloser() override;

    struct Closing
    {
        std::unique_ptr<juce::WebBrowserComponent> view;
        ControlPipe pipe;
        juce::uint64 fence = 0; // handled once this many fences have passed
    };

    void timerCallback() override;

    static WebViewCloser* instance;
    std::vector<Closing> closing;
    juce::uint64 fencesPosted = 0, fencesPassed = 0;
};
#endif
