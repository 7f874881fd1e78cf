#include "SettingsSaver.h"

#include "DataFolder.h"
#include "WarningPresenter.h"

std::atomic<int> SettingsSaver::totalNumWrites { 0 };
std::atomic<bool> SettingsSaver::failureWarned { false };

SettingsSaver::SettingsSaver (WriteFunction writeFunction) : writeFile (std::move (writeFunction))
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (writeFile != nullptr);
    pollerTask = MessageThreadPoller::addTask ([this] { writePending(); });
}

SettingsSaver::~SettingsSaver()
{
    JUCE_ASSERT_MESSAGE_THREAD
    MessageThreadPoller::removeTask (pollerTask);
}

void SettingsSaver::requestSave() noexcept
{
    saveWanted.store (true);
}

bool SettingsSaver::saveNow()
{
    JUCE_ASSERT_MESSAGE_THREAD
    saveWanted.store (false);
    return write();
}

void SettingsSaver::writePending()
{
    // Cleared before writing: a request made during the write is written at
    // the next tick with the values of then.
    if (saveWanted.exchange (false))
        write();
}

bool SettingsSaver::write()
{
    ++numWrites;
    ++totalNumWrites;

    if (writeFile())
        return true;

    // Every settings file lives in the data folder, so one warning covers them all.
    if (! failureWarned.exchange (true))
        WarningPresenter::show ("Settings cannot be saved", DataFolder::get().getFullPathName());

    return false;
}
