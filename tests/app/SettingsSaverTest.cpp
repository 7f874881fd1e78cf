/*
 * Checks that save requests from several threads end up as one write at the next poll, that a
 * direct save writes at once, and that failed writes warn a single time until the warning is
 * reset. A FakeFile takes the disk's place: its writer goes into a SettingsSaver, and the tests
 * compare its count with the saver's own. Polls are triggered by hand, so a test decides when a
 * pending save is due. The poller's tasks, the total write count and the failure warning are
 * shared between savers, so they must be measured from a starting value or reset.
 */
#include "app/SettingsSaver.h"

#include "app/MessageThreadPoller.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{
// A write function that counts its calls and answers as told.
struct FakeFile
{
    // The returned function captures this, so a FakeFile must outlive the savers that hold its
    // writer; the tests declare it first for that reason.
    SettingsSaver::WriteFunction writer()
    {
        return [this] {
            ++writes;
            return writable;
        };
    }

    int writes = 0;
    bool writable = true;
};
} // namespace

TEST (SettingsSaver, RequestsFromAnyThreadAreWrittenOnceAtTheNextPoll)
{
    FakeFile file;
    SettingsSaver saver (file.writer());
    EXPECT_FALSE (saver.isSavePending());

    const auto askMany = [&] {
        for (int i = 0; i < 1000; ++i)
            saver.requestSave();
    };
    // Together the threads make 2000 requests, which must collapse into a single write.
    std::thread first (askMany), second (askMany);
    first.join();
    second.join();

    EXPECT_TRUE (saver.isSavePending());
    EXPECT_EQ (file.writes, 0); // nothing is written off the message thread

    MessageThreadPoller::pollNow();
    EXPECT_EQ (file.writes, 1);
    EXPECT_EQ (saver.getNumWrites(), 1);
    EXPECT_FALSE (saver.isSavePending());

    MessageThreadPoller::pollNow();
    EXPECT_EQ (file.writes, 1);
}

TEST (SettingsSaver, SaveNowWritesAtOnceAndTakesThePendingSaveWithIt)
{
    FakeFile file;
    SettingsSaver saver (file.writer());
    // The total also counts savers from earlier tests in the same process, so only the difference
    // can be checked.
    const int totalBefore = SettingsSaver::getTotalNumWrites();

    EXPECT_TRUE (saver.saveNow()); // nothing pending: written all the same
    EXPECT_EQ (file.writes, 1);

    saver.requestSave();
    EXPECT_TRUE (saver.saveNow());
    EXPECT_EQ (file.writes, 2);
    EXPECT_FALSE (saver.isSavePending());

    // The second saveNow used up the pending request; had it stayed pending, this poll would make
    // a third write.
    MessageThreadPoller::pollNow();
    EXPECT_EQ (file.writes, 2);
    EXPECT_EQ (saver.getNumWrites(), 2);
    EXPECT_EQ (SettingsSaver::getTotalNumWrites(), totalBefore + 2);
}

TEST (SettingsSaver, ThePollerNeverCallsADeletedSaverEvenOneDeletedDuringATick)
{
    FakeFile deletedBefore, deletedDuring, kept;

    auto gone = std::make_unique<SettingsSaver> (deletedBefore.writer());
    gone->requestSave();
    gone.reset();

    // A task that runs before the saver's own, in the same tick, deletes it.
    std::unique_ptr<SettingsSaver> doomed;
    // Registered while doomed is still empty, so that this task stands ahead of the one the saver
    // adds when it is created.
    const auto killer = MessageThreadPoller::addTask ([&] { doomed.reset(); });
    doomed = std::make_unique<SettingsSaver> (deletedDuring.writer());
    SettingsSaver survivor (kept.writer());
    doomed->requestSave();
    survivor.requestSave();

    MessageThreadPoller::pollNow();
    // The task refers to the local doomed, so it has to go before this test returns.
    MessageThreadPoller::removeTask (killer);
    MessageThreadPoller::pollNow();

    EXPECT_EQ (deletedBefore.writes, 0);
    EXPECT_EQ (deletedDuring.writes, 0);
    EXPECT_EQ (doomed, nullptr);
    EXPECT_EQ (kept.writes, 1); // the tasks after a removed one still run
}

TEST (SettingsSaver, AFailedWriteWarnsOncePerRunWhicheverFileFailed)
{
    kel::test::TempDataFolder folder;
    kel::test::RecordingWarningPresenter presenter;
    SettingsSaver::resetFailureWarning();

    FakeFile good, firstBad, secondBad;
    firstBad.writable = secondBad.writable = false;
    SettingsSaver goodSaver (good.writer()), firstSaver (firstBad.writer()), secondSaver (secondBad.writer());

    EXPECT_TRUE (goodSaver.saveNow());
    EXPECT_TRUE (presenter.warnings.empty());

    // Each round polls one write from every saver, so both bad files reach 3; the direct save
    // afterwards takes secondBad to 4. Those seven failures, over two files, may show only one
    // warning.
    for (int round = 0; round < 3; ++round)
    {
        goodSaver.requestSave();
        firstSaver.requestSave();
        secondSaver.requestSave();
        MessageThreadPoller::pollNow();
    }
    EXPECT_FALSE (secondSaver.saveNow());

    EXPECT_EQ (firstBad.writes, 3);
    EXPECT_EQ (secondBad.writes, 4);
    ASSERT_EQ (presenter.warnings.size(), 1u);
    EXPECT_EQ (presenter.warnings[0].title, "Settings cannot be saved");
    EXPECT_EQ (presenter.warnings[0].message, folder.get().getFullPathName());

    // A new run warns again.
    SettingsSaver::resetFailureWarning();
    EXPECT_FALSE (firstSaver.saveNow());
    EXPECT_EQ (presenter.warnings.size(), 2u);
}
