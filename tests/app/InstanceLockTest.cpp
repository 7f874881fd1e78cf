/*
 * Exercises InstanceLock on real temporary folders, with several objects in one process playing
 * the parts of separate starts of the program. The first object on a folder holds its lock and a
 * later one is refused. The first test follows that lock from refusal to release; the second lets
 * the refused object signal the holder, whose callback is awaited with pumpUntil.
 */
#include "app/InstanceLock.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using State = InstanceLock::State;

TEST (InstanceLock, OneHolderPerFolderUntilItGoesAndARefusedStartChangesNothing)
{
    kel::test::TempDataFolder folder;
    const auto other = folder.get().getChildFile ("other");
    other.createDirectory();

    auto first = std::make_unique<InstanceLock> (folder.get());
    ASSERT_EQ (first->getState(), State::held);
    const auto lockFile = folder.get().getChildFile (InstanceLock::lockFileName);
    // Read while the lock is held, so a refused start that rewrote or touched the file would show
    // in the checks after the block.
    const auto lockTime = lockFile.getLastModificationTime();

    {
        const InstanceLock second (folder.get());
        EXPECT_EQ (second.getState(), State::taken);
        // This temporary gives its lock up again at the end of the statement.
        EXPECT_EQ (InstanceLock (other).getState(), State::held) << "another folder is free";
    }
    EXPECT_EQ (lockFile.getSize(), 0);
    EXPECT_EQ (lockFile.getLastModificationTime(), lockTime);

    // A child process started by the holder keeps no share of the lock once
    // it runs its own program (until then it holds a copy of every descriptor).
    juce::ChildProcess child;
    ASSERT_TRUE (child.start ("sleep 30", 0));
    first.reset();
    bool freed = false;
    // Tries for about 10 s (1000 rounds of 10 ms), well short of the child's 30 s sleep, so
    // success cannot come from the child having ended.
    for (int i = 0; i < 1000 && ! freed; ++i)
    {
        freed = InstanceLock (folder.get()).getState() == State::held;
        if (! freed)
            juce::Thread::sleep (10);
    }
    EXPECT_TRUE (freed);
    child.kill();
}

TEST (InstanceLock, ALaterStartReachesTheHolderOrLearnsItCannot)
{
    struct Case
    {
        const char* name;
        int extraPathLength; // added to the folder's path
        bool listens; // whether the holder listens
        bool staleSocket; // a regular file where the socket goes
        bool reached;
    };
    const Case cases[] = {
        { "listening holder", 0, true, false, true },
        { "socket file left by a crashed holder", 0, true, true, true },
        { "holder that does not listen", 0, false, false, false },
        { "socket path too long", 120, true, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        kel::test::TempDataFolder temp;
        auto folder = temp.get();
        // A Unix socket address has room for only about a hundred bytes of path, so 120 more
        // characters overflow it, yet they still make a valid folder name in which the lock itself
        // works.
        if (c.extraPathLength > 0)
            folder = folder.getChildFile (juce::String::repeatedString ("d", c.extraPathLength));
        ASSERT_TRUE (folder.createDirectory());
        if (c.staleSocket)
            folder.getChildFile (InstanceLock::socketFileName).replaceWithText ("left");

        // Declared before the holder, so it outlives the callback that refers to it.
        int requests = 0;
        InstanceLock holder (folder);
        ASSERT_EQ (holder.getState(), State::held);
        if (c.listens)
        {
            EXPECT_EQ (holder.listen ([&requests] { ++requests; }), c.reached);
        }

        const InstanceLock later (folder);
        ASSERT_EQ (later.getState(), State::taken);
        EXPECT_EQ (later.askHolderToFront(), c.reached);
        if (c.reached)
        {
            // The callback may run after askHolderToFront has returned, so the count is awaited,
            // not read at once.
            EXPECT_TRUE (kel::test::pumpUntil ([&requests] { return requests == 1; }, 10000));
        }
        EXPECT_FALSE (holder.askHolderToFront()) << "only a refused start asks";
    }
}
