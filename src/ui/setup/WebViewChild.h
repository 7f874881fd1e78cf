#pragma once

/** The web view's helper process. JUCE hosts the what's-new page in a child
    that runs this program again with a marker as its first argument; each
    program's main hands such a start to run (). */
namespace WebViewChild
{
/** The first argument that marks the helper's start. */
constexpr const char* marker = "--juce-gtkwebkitfork-child";

/** Whether this start is the web view's helper. */
bool isRequested (int argc, char** argv);

/** Runs the helper until the program tells it to end. It also ends when the
    program does, however that happens: a helper left without its program
    spins at full speed on the closed pipe. */
int run (int argc, char** argv);
} // namespace WebViewChild
