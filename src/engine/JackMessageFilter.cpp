#include "JackMessageFilter.h"

#include <jack/jack.h>

#include <dlfcn.h>

#include <cstdio>
#include <string_view>

namespace
{
// What a failed open prints when nothing listens: the socket is missing, or a
// server that died left it behind; then the library's own clean-up.
constexpr std::string_view noServerMessages[] = {
    "Cannot connect to server socket err = No such file or directory",
    "Cannot connect to server socket err = Connection refused",
    "Cannot connect to server request channel",
    "jack server is not running or cannot be started",
    "JackShmReadWritePtr::~JackShmReadWritePtr - Init not done for -1, skipping unlock",
};

bool setHandler()
{
    // The framework opens the same names in this order; a library is loaded
    // once per process, so the handler also covers the framework's clients.
    // It stays loaded for good, as the framework's handle does.
    void* library = dlopen ("libjack.so.0", RTLD_LAZY);
    if (library == nullptr)
        library = dlopen ("libjack.so", RTLD_LAZY);
    if (library == nullptr)
        return false;

    using SetErrorFunction = decltype (&jack_set_error_function);
    auto* setErrorFunction = reinterpret_cast<SetErrorFunction> (dlsym (library, "jack_set_error_function"));
    if (setErrorFunction == nullptr)
        return false;

    setErrorFunction (&JackMessageFilter::print);
    return true;
}
} // namespace

bool JackMessageFilter::install()
{
    static const bool installed = setHandler();
    return installed;
}

bool JackMessageFilter::isNoServerMessage (const char* message) noexcept
{
    if (message == nullptr)
        return false;

    const std::string_view line (message);
    for (const auto known : noServerMessages)
        if (line == known)
            return true;
    return false;
}

void JackMessageFilter::print (const char* message) noexcept
{
    // The library's own default handler prints the same way.
    if (message != nullptr && ! isNoServerMessage (message))
        std::fprintf (stderr, "%s\n", message);
}
