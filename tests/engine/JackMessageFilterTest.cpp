/*
 * Checks which messages from the JACK library are swallowed and which reach standard error. The
 * first test feeds single lines to the filter's two functions. The second installs the filter and
 * goes through the real library, if the machine has one, with an open that must fail. Both read
 * what was printed through a class that points the process's standard error descriptor at a
 * temporary file, so that output from C code in a loaded library is caught too.
 */
#include "engine/JackMessageFilter.h"

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <juce_core/juce_core.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace
{
// Everything written on standard error, at the descriptor, while it lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        // Text still buffered from before has to go out to the real descriptor first, or it would
        // turn up in the capture.
        std::fflush (stderr);
        saved = dup (STDERR_FILENO);
        if (file != nullptr)
            dup2 (fileno (file), STDERR_FILENO);
    }

    ~StderrCapture()
    {
        restore();
        if (file != nullptr)
            std::fclose (file);
    }

    // Ends the capture: whatever is printed after this call goes to the real standard error again.
    std::string take()
    {
        restore();
        std::string text;
        if (file == nullptr)
            return "(no capture file)";
        // The duplicated descriptor shares its file position with this stream, so after the writes
        // it stands at the end.
        std::rewind (file);
        for (int c; (c = std::fgetc (file)) != EOF;)
            text += (char) c;
        return text;
    }

private:
    // Runs from both take() and the destructor. Setting saved to -1 makes the second run do
    // nothing.
    void restore()
    {
        if (saved < 0)
            return;
        // Flushed while the descriptor still points at the file, so the last buffered text lands
        // in the capture.
        std::fflush (stderr);
        dup2 (saved, STDERR_FILENO);
        close (saved);
        saved = -1;
    }

    std::FILE* file = std::tmpfile();
    int saved = -1;
};
} // namespace

TEST (JackMessageFilter, DropsOnlyTheLinesOfAMissingServer)
{
    struct Case
    {
        const char* line;
        bool dropped;
    };

    const Case cases[] = {
        { "Cannot connect to server socket err = No such file or directory", true },
        { "Cannot connect to server socket err = Connection refused", true }, // a dead server's socket
        { "Cannot connect to server request channel", true },
        { "jack server is not running or cannot be started", true },
        { "JackShmReadWritePtr::~JackShmReadWritePtr - Init not done for -1, skipping unlock", true },
        // A server that is there but cannot be reached is the user's to see.
        { "Cannot connect to server socket err = Permission denied", false },
        { "JackShmReadWritePtr::~JackShmReadWritePtr - Init not done for 3, skipping unlock", false },
        { "Cannot lock down 107341340 byte memory area (Cannot allocate memory)", false },
        { "Cannot use real-time scheduling (RR/10) (1: Operation not permitted)", false },
        { "jack server is not running or cannot be started, and more", false },
        { "Cannot connect to server request channel ", false },
        { "cannot connect to server request channel", false },
        { "", false },
        { nullptr, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line == nullptr ? "(null)" : c.line);
        EXPECT_EQ (JackMessageFilter::isNoServerMessage (c.line), c.dropped);

        StderrCapture capture;
        JackMessageFilter::print (c.line);
        // A null line has to take the empty branch, since a std::string cannot be built from a
        // null pointer.
        EXPECT_EQ (capture.take(), c.dropped || c.line == nullptr ? std::string() : std::string (c.line) + "\n");
    }
}

// The handler is the library's own, so an open without a server, as the
// framework's device type does, prints nothing while other errors still show.
TEST (JackMessageFilter, AnOpenWithoutAServerPrintsNothingAndOtherErrorsStillShow)
{
    if (! JackMessageFilter::install())
        GTEST_SKIP() << "no JACK library on this machine";
    // Installing a second time must report success as well.
    EXPECT_TRUE (JackMessageFilter::install());

    // RTLD_NOLOAD gives a handle only to a library that is already in the process, so the test
    // talks to that copy and loads none itself.
    void* library = dlopen ("libjack.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr)
        library = dlopen ("libjack.so", RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE (library, nullptr);
    auto* openClient = reinterpret_cast<decltype (&jack_client_open)> (dlsym (library, "jack_client_open"));
    auto* closeClient = reinterpret_cast<decltype (&jack_client_close)> (dlsym (library, "jack_client_close"));
    // This symbol is a variable holding a function pointer, so dlsym gives the address of the
    // variable and the call below dereferences it.
    auto* errorCallback = reinterpret_cast<decltype (&jack_error_callback)> (dlsym (library, "jack_error_callback"));
    ASSERT_NE (openClient, nullptr);
    ASSERT_NE (closeClient, nullptr);
    ASSERT_NE (errorCallback, nullptr);

    // A server name of its own, so no server of another test is found.
    const auto server = "kel-none-" + juce::String (getpid()) + "-"
                        + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());

    StderrCapture capture;
    // JackNoStartServer keeps the library from launching a server, and JackServerName makes it
    // read the extra last argument as the server's name.
    jack_status_t status {};
    auto* client =
        openClient ("KelProbe", (jack_options_t) (JackNoStartServer | JackServerName), &status, server.toRawUTF8());
    if (client != nullptr)
        closeClient (client);
    const auto printed = capture.take();

    EXPECT_EQ (client, nullptr);
    EXPECT_NE (status & JackServerFailed, 0);
    EXPECT_EQ (printed, "");

    // take() has already put the real descriptor back, so this second capture does not nest inside
    // the first.
    StderrCapture later;
    (*errorCallback) ("Cannot connect to server socket err = Permission denied");
    EXPECT_EQ (later.take(), "Cannot connect to server socket err = Permission denied\n");
}
