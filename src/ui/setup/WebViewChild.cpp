#include "WebViewChild.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <csignal>
#include <cstring>

#include <sys/prctl.h>
#include <unistd.h>

#if JUCE_WEB_BROWSER
namespace juce
{
extern int juce_gtkWebkitMain (int argc, const char* argv[]);
}
#endif

bool WebViewChild::isRequested (int argc, char** argv)
{
    return argc >= 2 && std::strcmp (argv[1], marker) == 0;
}

int WebViewChild::run (int argc, char** argv)
{
#if JUCE_WEB_BROWSER
    // Killed with the thread that started it, the program's message thread;
    // if the program is already gone, there is nothing to show.
    ::prctl (PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        return 0;
    return juce::juce_gtkWebkitMain (argc, (const char**) argv);
#else
    juce::ignoreUnused (argc, argv);
    return 1;
#endif
}
