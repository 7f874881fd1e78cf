#include "InstanceLock.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// A holder that has only just taken the lock may not listen yet.
constexpr int connectAttempts = 40;
constexpr int connectRetryMs = 50;
constexpr int listenBacklog = 8;

// False when the path does not fit the address (108 bytes on Linux).
bool toAddress (const juce::File& file, sockaddr_un& address)
{
    std::memset (&address, 0, sizeof (address));
    address.sun_family = AF_UNIX;
    const auto* path = file.getFullPathName().toRawUTF8();
    const auto length = std::strlen (path);
    if (length >= sizeof (address.sun_path))
        return false;
    std::memcpy (address.sun_path, path, length);
    return true;
}

void closeQuietly (int fd)
{
    if (fd >= 0)
        ::close (fd);
}
} // namespace

InstanceLock::InstanceLock (const juce::File& lockFolder) : folder (lockFolder)
{
    // Opening an existing lock file changes nothing in it, so a refused start
    // leaves the folder as it found it.
    lockFd =
        ::open (folder.getChildFile (lockFileName).getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0)
        return;

    for (;;)
    {
        if (::flock (lockFd, LOCK_EX | LOCK_NB) == 0)
        {
            state = State::held;
            return;
        }
        if (errno != EINTR)
            break;
    }

    state = errno == EWOULDBLOCK ? State::taken : State::unguarded;
    closeQuietly (lockFd);
    lockFd = -1;
}

InstanceLock::~InstanceLock()
{
    if (listenFd >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (listenFd);
        closeQuietly (listenFd);
        // Still under the lock, so no later holder's socket is removed.
        getSocketFile().deleteFile();
    }
    closeQuietly (lockFd); // releases the lock
}

bool InstanceLock::listen (std::function<void()> onRequest)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (state != State::held || listenFd >= 0)
        return false;

    sockaddr_un address;
    if (! toAddress (getSocketFile(), address))
        return false;

    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;

    // A socket file left by a holder that crashed: the lock says it is gone.
    ::unlink (address.sun_path);
    if (::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0
        || ::listen (fd, listenBacklog) != 0)
    {
        closeQuietly (fd);
        return false;
    }

    listenFd = fd;
    requestHandler = std::move (onRequest);
    juce::LinuxEventLoop::registerFdCallback (listenFd, [this] (int) { acceptRequests(); });
    return true;
}

void InstanceLock::acceptRequests()
{
    // The connection is the request: nothing is read from it.
    int requests = 0;
    for (;;)
    {
        const int connection = ::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0)
        {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            break;
        }
        closeQuietly (connection);
        ++requests;
    }

    if (requests > 0 && requestHandler)
        requestHandler();
}

bool InstanceLock::askHolderToFront() const
{
    if (state != State::taken)
        return false;

    sockaddr_un address;
    if (! toAddress (getSocketFile(), address))
        return false;

    for (int attempt = 0; attempt < connectAttempts; ++attempt)
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return false;

        int result;
        do
            result = ::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address));
        while (result != 0 && errno == EINTR);

        const int error = errno;
        closeQuietly (fd);
        if (result == 0)
            return true;
        // A full backlog still means a holder that will come to the front.
        if (error == EAGAIN)
            return true;
        if (error != ENOENT && error != ECONNREFUSED)
            return false;

        juce::Thread::sleep (connectRetryMs);
    }
    return false;
}
