/*
 * Routes each open request to the installed opener or, when there is none, to the desktop's
 * program through ProgramRunner, and turns a failure of either path into one warning. The
 * installed opener is a single pointer shared by the whole process, so setCurrent changes where
 * later calls to open go.
 */
#include "DocumentOpener.h"

#include "ProgramRunner.h"
#include "WarningPresenter.h"

#include <atomic>

namespace
{
// Not owned: an opener must call setCurrent (nullptr) or be replaced before it is destroyed, as
// the atomic guards the pointer and not the object behind it.
std::atomic<DocumentOpener*> current { nullptr };

// Takes its own copy of the text, because the prefix may change it: "-tune.pdf" is passed on as
// "./-tune.pdf", while "/home/a.pdf" goes unchanged.
bool openWithDesktop (juce::String target)
{
    // A relative name starting with "-" would read as an option.
    if (target.startsWithChar ('-'))
        target = "./" + target;

    return ProgramRunner::start ({ DocumentOpener::desktopOpener, target });
}
} // namespace

void DocumentOpener::setCurrent (DocumentOpener* opener)
{
    current = opener;
}

bool DocumentOpener::open (const juce::String& pathOrAddress)
{
    // Loaded once, so the null test and the call below use the same pointer even if setCurrent
    // runs in between.
    auto* opener = current.load();
    // Empty text reaches neither opener: it counts as a failure and shows the warning with no
    // path.
    const bool opened = pathOrAddress.isNotEmpty()
                        && (opener != nullptr ? opener->openDocument (pathOrAddress) : openWithDesktop (pathOrAddress));
    if (! opened)
        WarningPresenter::show ("Document not opened", pathOrAddress);
    return opened;
}
