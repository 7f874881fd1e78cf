#include "WebViewCloser.h"

#include "WebViewChild.h"

#if JUCE_WEB_BROWSER
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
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
    return programLength < length && std::strcmp (text + programLength + 1, WebViewChild::marker) == 0;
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

// Bytes waiting in a pipe; 0 when it cannot be asked (closed).
int bytesWaiting (int fd)
{
    int count = 0;
    return ::ioctl (fd, FIONREAD, &count) == 0 ? count : 0;
}
} // namespace

WebViewCloser* WebViewCloser::instance = nullptr;

WebViewCloser::PipeWatch::PipeWatch() : before (openPipes()) {}

std::vector<WebViewCloser::PipeWatch::OpenPipe> WebViewCloser::PipeWatch::openPipes()
{
    std::vector<OpenPipe> pipes;
    DIR* descriptors = ::opendir ("/proc/self/fd");
    if (descriptors == nullptr)
        return pipes;
    const int own = ::dirfd (descriptors);
    while (const auto* entry = ::readdir (descriptors))
    {
        char* end = nullptr;
        const long fd = std::strtol (entry->d_name, &end, 10);
        struct stat info;
        if (*end != 0 || fd < 0 || fd == own || ::fstat ((int) fd, &info) != 0 || ! S_ISFIFO (info.st_mode))
            continue;
        const int flags = ::fcntl ((int) fd, F_GETFL);
        if (flags >= 0)
            pipes.push_back ({ (int) fd, (unsigned long) info.st_ino, flags & O_ACCMODE });
    }
    ::closedir (descriptors);
    return pipes;
}

WebViewCloser::ControlPipe WebViewCloser::PipeWatch::findControlPipe() const
{
    std::vector<OpenPipe> added;
    for (const auto& now : openPipes())
        if (std::none_of (before.begin(), before.end(),
                          [&] (const OpenPipe& old) { return old.fd == now.fd && old.inode == now.inode; }))
            added.push_back (now);

    // The pipes to and from the child have one end here each; the control
    // pipe has both. Anything else made meanwhile leaves it unknown.
    ControlPipe found;
    int pairs = 0;
    for (const auto& readEnd : added)
        for (const auto& writeEnd : added)
            if (readEnd.inode == writeEnd.inode && readEnd.accessMode == O_RDONLY && writeEnd.accessMode == O_WRONLY)
            {
                found = { readEnd.fd, writeEnd.fd };
                ++pairs;
            }
    return pairs == 1 ? found : ControlPipe {};
}

void WebViewCloser::close (std::unique_ptr<juce::WebBrowserComponent> view, ControlPipe pipe)
{
    if (view == nullptr)
        return;
    if (juce::MessageManager::getInstance()->hasStopMessageBeenSent())
    {
        leaveToTheEnd (std::move (view));
        return;
    }
    // The framework adds the browser's window only once its reader runs:
    // without them nothing waits on anything, and the view goes at once.
    if (view->getNumChildComponents() == 0)
        return;

    // Its embedded window stops following the page's window, so it posts
    // nothing more; what it posted already runs before the fence does.
    for (auto* child : view->getChildren())
        if (auto* embedded = dynamic_cast<juce::XEmbedComponent*> (child))
            embedded->removeClient();

    // A reader that cannot be told to stop is left to the framework's own
    // teardown, once the fence has passed.
    if (pipe.isValid())
    {
        const char stop = 0;
        ssize_t written = 0;
        do
            written = ::write (pipe.writeEnd, &stop, 1);
        while (written < 0 && errno == EINTR);
        if (written != 1)
            pipe = {};
    }

    if (instance == nullptr)
        instance = new WebViewCloser(); // owned by the framework's shutdown list
    const auto fence = ++instance->fencesPosted;
    instance->closing.push_back ({ std::move (view), pipe, fence });
    juce::MessageManager::callAsync ([] {
        if (instance != nullptr)
            ++instance->fencesPassed;
    });
    instance->startTimer (5);
}

void WebViewCloser::leaveToTheEnd (std::unique_ptr<juce::WebBrowserComponent> view)
{
    endWebViewChildren();
    [[maybe_unused]] auto* leftToTheEnd = view.release();
}

int WebViewCloser::getNumClosing()
{
    return instance != nullptr ? (int) instance->closing.size() : 0;
}

WebViewCloser::~WebViewCloser()
{
    for (auto& c : closing)
        leaveToTheEnd (std::move (c.view));
    instance = nullptr;
}

void WebViewCloser::timerCallback()
{
    // Once the stop is read the reader returns without waiting on anything,
    // so the view's own teardown finds it ended.
    std::vector<Closing> stopped;
    for (auto c = closing.begin(); c != closing.end();)
    {
        if (c->fence <= fencesPassed && (! c->pipe.isValid() || bytesWaiting (c->pipe.readEnd) == 0))
        {
            stopped.push_back (std::move (*c));
            c = closing.erase (c);
        }
        else
            ++c;
    }
    if (closing.empty())
        stopTimer();
    stopped.clear();
}
#endif
