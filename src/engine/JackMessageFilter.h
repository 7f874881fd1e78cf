#pragma once

/** Keeps the JACK library's "no server" lines off the terminal. The
    framework's JACK device type looks for a server by opening a client, and
    when none runs the library prints why on standard error, every time. On a
    desktop without JACK that is the normal case, not an error. install()
    gives the library an error handler that drops exactly those lines and
    prints every other one as the library itself would.

    install() runs on the message thread before the device types are made
    (KelAudioDeviceManager calls it); the library calls print() on whichever
    thread it reports from. Once the framework opens a JACK device, it puts
    its own handler in place of this one.
*/
class JackMessageFilter
{
public:
    /** Loads the JACK library as the framework does and sets the handler.
        Only the first call acts; answers false when there is no JACK library. */
    static bool install();

    /** True for a line the library prints only because no server is running. */
    static bool isNoServerMessage (const char* message) noexcept;

    /** The handler: drops the no-server lines and prints every other line on
        standard error. Any thread. */
    static void print (const char* message) noexcept;

    JackMessageFilter() = delete;
};
