#pragma once

#include <juce_core/juce_core.h>

/** Hands documents, folders and web addresses to the desktop's default
    application (the typeset tune, the user manual, the data folder, web
    pages), never waiting for it.

    The program runs xdg-open with the path as its one argument, no shell
    between, so no character of a file name can run a command; tests install
    a recording opener instead. Message thread.
*/
class DocumentOpener
{
public:
    virtual ~DocumentOpener() = default;

    /** Hands the path or address over; false when that failed. */
    virtual bool openDocument (const juce::String& pathOrAddress) = 0;

    /** Opens through the installed opener, or xdg-open. A failure shows the
        warning "Document not opened" with the path, and answers false. */
    static bool open (const juce::String& pathOrAddress);
    static bool open (const juce::File& file) { return open (file.getFullPathName()); }

    /** Installs an opener (not owned); nullptr restores xdg-open. */
    static void setCurrent (DocumentOpener* opener);

    /** The program the desktop opens documents with. */
    static constexpr const char* desktopOpener = "xdg-open";
};
