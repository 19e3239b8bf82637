/*
 * Fetches the single DataManager from the singleton registry on each call.
 */
#include "state/DataManager.h"

#include "platform/core/Singleton.h"

DataManager* DataManager::Ins()
{
    return platform::Singleton<DataManager>::Ins();
}
