#include "rating/RateManager.h"

#include "platform/log/Log.h"
#include "platform/store/Stores.h"

using namespace platform;

namespace Zeph::Rate
{

namespace
{
void Write(const char* key, bool value)
{
    Settings().SetInt(key, value ? 1 : 0);
    if (!Settings().Flush()) LogError(Str("RateManager: ", key, " could not be saved"));
}
} // namespace

bool RateManager::IsCallShowRate()
{
    return Settings().GetInt(kIsCallShowRate, 0) != 0;
}
void RateManager::IsCallShowRate(bool value)
{
    Write(kIsCallShowRate, value);
}
bool RateManager::IsRated()
{
    return Settings().GetInt(kIsRated, 0) != 0;
}
void RateManager::IsRated(bool value)
{
    Write(kIsRated, value);
}

} // namespace Zeph::Rate
