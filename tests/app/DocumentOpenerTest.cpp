#include "app/DocumentOpener.h"

#include "support/RecordingDocumentOpener.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using kel::test::writeScript;

TEST (DocumentOpener, HandsThePathToTheInstalledOpenerAndWarnsWhenItFails)
{
    kel::test::RecordingWarningPresenter warnings;
    {
        kel::test::RecordingDocumentOpener opener;
        EXPECT_TRUE (DocumentOpener::open (juce::File ("/tmp/a tune.MID.ps")));
        EXPECT_EQ (opener.opened, juce::StringArray { "/tmp/a tune.MID.ps" });
        EXPECT_TRUE (warnings.warnings.empty());
    }
    {
        // This opener reports failure, so the false result and the warning come from the same
        // call.
        kel::test::RecordingDocumentOpener opener (false);
        EXPECT_FALSE (DocumentOpener::open ("/tmp/x.ps"));
        ASSERT_EQ (warnings.warnings.size(), 1u);
        EXPECT_EQ (warnings.warnings[0].title, "Document not opened");
        EXPECT_EQ (warnings.warnings[0].message, "/tmp/x.ps");
    }
}

TEST (DocumentOpener, RunsXdgOpenWithTheLiteralPathAndNoShell)
{
    kel::test::TempDataFolder folder;
    kel::test::RecordingWarningPresenter warnings;
    const auto bin = folder.get().getChildFile ("bin");
    bin.createDirectory();
    const auto log = folder.get().getChildFile ("opened");
    // The script logs the number of arguments and the first one. It writes to a ".part" file and
    // renames it, so the polling loop below cannot see a half-written log.
    writeScript (bin.getChildFile ("xdg-open"), "printf '%s|%s\\n' \"$#\" \"$1\" > \"" + log.getFullPathName()
                                                    + ".part\"\nmv \"" + log.getFullPathName() + ".part\" \""
                                                    + log.getFullPathName() + "\"");
    // The script's folder comes first, ahead of any installed xdg-open; the system folders stay
    // because the script needs mv.
    kel::test::ScopedEnvironmentVariable path ("PATH", bin.getFullPathName() + ":/usr/bin:/bin");

    // A shell would run the two touch commands or split the name at the spaces and the semicolon.
    // Passed literally, the name arrives as one argument and no "pwned" file appears.
    const auto document = folder.get().getChildFile ("reel $(touch pwned) `touch pwned` \"q\" 'a;b'.MID.ps");
    ASSERT_TRUE (DocumentOpener::open (document));

    // The script runs on its own after open returns, so its log is awaited for up to 1000 times 10
    // ms, about 10 seconds.
    for (int i = 0; i < 1000 && ! log.existsAsFile(); ++i)
        juce::Thread::sleep (10);
    EXPECT_EQ (log.loadFileAsString(), "1|" + document.getFullPathName() + "\n");
    EXPECT_FALSE (folder.get().getChildFile ("pwned").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_TRUE (warnings.warnings.empty());
}

TEST (DocumentOpener, WarnsWhenTheDesktopHasNoOpener)
{
    kel::test::TempDataFolder folder;
    kel::test::RecordingWarningPresenter warnings;
    // PATH holds just an empty folder, so no xdg-open can be found.
    kel::test::ScopedEnvironmentVariable path ("PATH", folder.get().getFullPathName());

    EXPECT_FALSE (DocumentOpener::open ("/tmp/manual.pdf"));
    ASSERT_EQ (warnings.warnings.size(), 1u);
    EXPECT_EQ (warnings.warnings[0].title, "Document not opened");
    EXPECT_EQ (warnings.warnings[0].message, "/tmp/manual.pdf");
}
