#include "state/StoreNotice.h"

#include "platform/store/StoreSystem.h"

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
