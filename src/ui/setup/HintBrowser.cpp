#include "HintBrowser.h"

#if JUCE_WEB_BROWSER
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr const char* childArgument = "--juce-gtkwebkitfork-child";

// Up to size - 1 bytes of a small system file; 0 when it cannot be read.
size_t readSmallFile (const char* path, char* buffer, size_t size)
{
    const int fd = ::open (path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t length = 0;
    while (length + 1 < size)
    {
        const auto numRead = ::read (fd, buffer + length, size - 1 - length);
        if (numRead < 0 && errno == EINTR)
            continue;
        if (numRead <= 0)
            break;
        length += (size_t) numRead;
    }
    ::close (fd);
    buffer[length] = 0;
    return length;
}

// Whether a process is a web view child of this one: its parent is this
// process and its first argument is the framework's child marker.
bool isOwnWebViewChild (long pid)
{
    char path[64], text[512];
    std::snprintf (path, sizeof (path), "/proc/%ld/stat", pid);
    if (readSmallFile (path, text, sizeof (text)) == 0)
        return false;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const char* afterName = std::strrchr (text, ')');
    char state = 0;
    long parent = 0;
    if (afterName == nullptr || std::sscanf (afterName + 1, " %c %ld", &state, &parent) != 2
        || parent != (long) ::getpid())
        return false;

    std::snprintf (path, sizeof (path), "/proc/%ld/cmdline", pid);
    const auto length = readSmallFile (path, text, sizeof (text));
    const auto programLength = ::strnlen (text, length);
    return programLength < length && std::strcmp (text + programLength + 1, childArgument) == 0;
}

// Kills and reaps the web view's child processes. SIGKILL cannot be caught
// or held up by the child, so this ends at once whatever the child is doing.
void endWebViewChildren()
{
    DIR* processes = ::opendir ("/proc");
    if (processes == nullptr)
        return;

    while (const auto* entry = ::readdir (processes))
    {
        char* end = nullptr;
        const long pid = std::strtol (entry->d_name, &end, 10);
        if (pid <= 0 || *end != 0 || ! isOwnWebViewChild (pid))
            continue;
        ::kill ((pid_t) pid, SIGKILL);
        while (::waitpid ((pid_t) pid, nullptr, 0) < 0 && errno == EINTR)
        {}
    }
    ::closedir (processes);
}

// The framework loads WebKit and GTK for the view and unloads them at
// shutdown, while threads their libraries started can still be running in
// them: the program then crashed on its way out. Pinned, they stay mapped
// until the process ends. The handles are kept on purpose.
void pinWebViewLibraries()
{
    static const bool pinned = [] {
        for (const char* name : { "libwebkit2gtk-4.0.so", "libgtk-3.so" })
            dlopen (name, RTLD_LAZY | RTLD_NODELETE);
        return true;
    }();
    juce::ignoreUnused (pinned);
}
} // namespace
#endif

HintBrowser::HintBrowser (const juce::String& address) : HintView (address)
{
#if JUCE_WEB_BROWSER
    pinWebViewLibraries();
    // Kept out of the window until its page has loaded (see pageFinishedLoading).
    browser = std::make_unique<Browser> (*this);
#endif
}

HintBrowser::~HintBrowser()
{
#if JUCE_WEB_BROWSER
    // While the program quits, the framework's teardown of the view could wait
    // without limit: its reader thread waits for the message loop (gone by
    // now) to handle what the page last sent, and the child process is given
    // only a while to end, then signalled in a loop that never ends when the
    // child dies of the signal. So the child is killed here, and the view,
    // with its reader thread, is left to the end of the process on purpose.
    if (browser != nullptr && juce::MessageManager::getInstance()->hasStopMessageBeenSent())
    {
        endWebViewChildren();
        removeChildComponent (browser.get());
        [[maybe_unused]] auto* leftToTheEnd = browser.release();
    }
#endif
}

void HintBrowser::resized()
{
#if JUCE_WEB_BROWSER
    browser->setBounds (getLocalBounds());
#endif
}

bool HintBrowser::isBrowserShown() const noexcept
{
#if JUCE_WEB_BROWSER
    return browser != nullptr && browser->getParentComponent() == this;
#else
    return false;
#endif
}

void HintBrowser::showOnceLoaded (const juce::String& address)
{
#if JUCE_WEB_BROWSER
    // The view starts on "about:blank" before it is given the page: that
    // blank page must not show either.
    if (isBrowserShown() || (address == "about:blank" && getPageAddress() != address)
        || ! loadsInPlace (address, getPageAddress()))
        return;
    browser->setBounds (getLocalBounds());
    addAndMakeVisible (*browser);
#else
    juce::ignoreUnused (address);
#endif
}

void HintBrowser::load (const juce::String& address)
{
#if JUCE_WEB_BROWSER
    browser->goToURL (address);
#else
    juce::ignoreUnused (address);
#endif
}

#if JUCE_WEB_BROWSER
// JUCE ignores the unload-when-hidden choice on Linux; the overlay drops the
// whole view at Continue instead.
HintBrowser::Browser::Browser (HintBrowser& o) : juce::WebBrowserComponent (Options {}), owner (o) {}

bool HintBrowser::Browser::pageAboutToLoad (const juce::String& address)
{
    return owner.navigationRequested (address);
}

void HintBrowser::Browser::pageFinishedLoading (const juce::String& address)
{
    owner.finishedLoading (address);
    owner.showOnceLoaded (address);
}

void HintBrowser::Browser::newWindowAttemptingToLoad (const juce::String& address)
{
    owner.newWindowRequested (address);
}
#endif
