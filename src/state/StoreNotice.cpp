/*
 * Turns the state of the store system into at most one line for the player; the order of the
 * checks decides which line wins. StoreWriteWatch asks for the write failure line every frame and
 * shows it as a toast when writes go from working to failing.
 */
#include "state/StoreNotice.h"

#include "platform/store/StoreSystem.h"
#include "platform/time/Time.h"
#include "platform/ui/Toast.h"

std::string StoreLossNotice()
{
    platform::StoreSystem* stores = platform::StoreSystem::Current();
    if (!stores) return {};
    if (stores->AnyInMemory())
        return "Progress cannot be saved on this device: this session will not be kept.";
    if (stores->Saves().WasReset()) return "Your saved progress could not be read and was reset.";
    if (stores->Settings().WasReset()) return "Your settings could not be read and were reset.";
    if (stores->SecondCopy()) return "CatJar is already running: both copies save the same progress.";
    return {};
}

std::string StoreWriteFailureNotice()
{
    platform::StoreSystem* stores = platform::StoreSystem::Current();
    // A store in memory was told at the start: nothing of this session is kept anyway.
    if (!stores || stores->AnyInMemory() || !stores->WritesFailing()) return {};
    if (stores->FailingForSpace()) return "The disk is full: progress is not saved until space is freed.";
    return "Progress cannot be saved right now: CatJar keeps trying.";
}

void StoreWriteWatch::OnFrame()
{
    std::string notice = StoreWriteFailureNotice();
    const bool failing = !notice.empty();
    // m_lastShown starts at minus infinity, so the first failure passes. After a toast at 10 s, a
    // new failure at 200 s is only 190 s later and stays silent.
    if (failing && !m_failing && platform::Time::RealTime() - m_lastShown >= kQuietSeconds)
    {
        platform::Toast::Show(notice, platform::Toast::kLong);
        m_lastShown = platform::Time::RealTime();
    }
    m_failing = failing;
}
