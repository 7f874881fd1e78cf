#pragma once

#include "support/TestSupport.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <memory>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace kel::test
{
/** A JACK server of the test's own on the dummy backend (48 kHz, 256
    frames), under a name no other run shares. While it lives, the JACK
    clients of this process talk to it and never start a server themselves;
    it is stopped at the latest when this goes, whatever happened. */
class ScopedJackServer
{
public:
    static constexpr int startLimitMs = 10000, stopLimitMs = 10000;

    ScopedJackServer()
        : name ("kel-test-" + juce::String ((int) ::getpid()) + "-"
                + juce::String (juce::Random::getSystemRandom().nextInt (1000000)))
    {
        for (const char* variable : { "JACK_DEFAULT_SERVER", "JACK_NO_START_SERVER" })
            if (const char* value = std::getenv (variable))
                previous.emplace_back (variable, juce::String (value));
            else
                previous.emplace_back (variable, std::nullopt);
        ::setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
        ::setenv ("JACK_NO_START_SERVER", "1", 1);

        const auto jackd = installedProgram ("jackd");
        if (! jackd.existsAsFile())
            return;

        const juce::StringArray arguments {
            jackd.getFullPathName(), "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "256"
        };
        std::vector<char*> argv;
        for (auto& a : arguments)
            argv.push_back (const_cast<char*> (a.toRawUTF8()));
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        const bool spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy (&actions);
        if (! spawned)
        {
            pid = -1;
            return;
        }

        // Up once a client sees its playback ports; gone if jackd ended.
        std::unique_ptr<juce::AudioIODeviceType> type (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) startLimitMs;
        while (juce::Time::getMillisecondCounter() < until)
        {
            int status = 0;
            if (::waitpid (pid, &status, WNOHANG) == pid)
            {
                pid = -1;
                return;
            }
            type->scanForDevices();
            if (type->getDeviceNames (false).contains ("system"))
            {
                running = true;
                return;
            }
            juce::Thread::sleep (50);
        }
    }

    ~ScopedJackServer()
    {
        stop();
        for (const auto& [variable, value] : previous)
        {
            if (value.has_value())
                ::setenv (variable, value->toRawUTF8(), 1);
            else
                ::unsetenv (variable);
        }
    }

    /** False when no server could start on this machine. */
    bool isRunning() const noexcept { return running; }
    const juce::String& getName() const noexcept { return name; }

    /** Stops the server as its user would (TERM), killing it when it lingers. */
    void stop()
    {
        running = false;
        if (pid <= 0)
            return;

        ::kill (pid, SIGTERM);
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) stopLimitMs;
        int status = 0;
        while (::waitpid (pid, &status, WNOHANG) != pid)
        {
            if (juce::Time::getMillisecondCounter() > until)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, &status, 0);
                break;
            }
            juce::Thread::sleep (20);
        }
        pid = -1;
    }

private:
    const juce::String name;
    std::vector<std::pair<const char*, std::optional<juce::String>>> previous;
    pid_t pid = -1;
    bool running = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedJackServer)
};
} // namespace kel::test
