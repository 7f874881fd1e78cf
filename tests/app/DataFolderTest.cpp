/*
 * Checks how the data folder is chosen: an override comes first, then an absolute XDG_DATA_HOME,
 * then the default under HOME. The environment belongs to the whole process, so ScopedEnv puts the
 * old values back when its scope ends.
 */
#include "app/DataFolder.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Sets an environment variable for one scope.
struct ScopedEnv
{
    ScopedEnv (const char* n, const char* value) : name (n)
    {
        // The value is copied into a string at once, since the pointer from getenv may not survive
        // the setenv below.
        if (auto* old = std::getenv (name))
            previous = old;
        // Keeps an unset variable apart from one set to an empty string; previous is empty in both
        // cases.
        hadPrevious = std::getenv (name) != nullptr;
        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
    }
    ~ScopedEnv()
    {
        if (hadPrevious)
            setenv (name, previous.c_str(), 1);
        else
            unsetenv (name);
    }

    // Only the pointer is kept, so the name must outlive this object, as a string literal does.
    const char* name;
    std::string previous;
    bool hadPrevious = false;
};
} // namespace

TEST (DataFolder, FollowsXdgDataHomeAndCreatesTheFolderAndLocal)
{
    kel::test::TempDataFolder scratch;
    // The scratch folder installs an override that would hide the environment, so it is cleared
    // first.
    DataFolder::setOverride ({});
    const auto xdg = scratch.get().getChildFile ("xdg");

    {
        ScopedEnv env ("XDG_DATA_HOME", xdg.getFullPathName().toRawUTF8());
        EXPECT_EQ (DataFolder::get(), xdg.getChildFile ("Kel"));
        EXPECT_TRUE (xdg.getChildFile ("Kel/local").isDirectory());
        EXPECT_EQ (DataFolder::getLocal(), xdg.getChildFile ("Kel/local"));
    }
    {
        // A relative value is not a valid XDG path: the home default holds.
        ScopedEnv env ("XDG_DATA_HOME", "relative/path");
        // HOME points into the scratch folder, so the fallback does not touch the user's real
        // data.
        ScopedEnv home ("HOME", scratch.get().getFullPathName().toRawUTF8());
        EXPECT_EQ (DataFolder::get(), scratch.get().getChildFile (".local/share/Kel"));
    }
}

TEST (DataFolder, TheOverrideWinsUntilCleared)
{
    kel::test::TempDataFolder folder; // sets the override
    ScopedEnv env ("XDG_DATA_HOME", "/nonexistent-xdg");
    EXPECT_EQ (DataFolder::get(), folder.get());
    EXPECT_TRUE (folder.get().getChildFile ("local").isDirectory());
}
