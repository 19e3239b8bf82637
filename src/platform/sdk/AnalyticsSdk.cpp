/*
 * Turns a status into a string literal that repeats its enumerator's spelling exactly; callers get
 * static storage and must not free it.
 */
#include "platform/sdk/AnalyticsSdk.h"

namespace platform::sdk
{

const char* DependencyStatusName(DependencyStatus status)
{
    switch (status)
    {
    case DependencyStatus::Available:
        return "Available";
    case DependencyStatus::UnavailableDisabled:
        return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid:
        return "UnavailableInvalid";
    case DependencyStatus::UnavilableMissing:
        return "UnavilableMissing";
    case DependencyStatus::UnavailablePermission:
        return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdaterequired:
        return "UnavailableUpdaterequired";
    case DependencyStatus::UnavailableUpdating:
        return "UnavailableUpdating";
    case DependencyStatus::UnavailableOther:
        return "UnavailableOther";
    }
    // Reached only by a value outside the listed enumerators, such as a cast integer, which then
    // reads as UnavailableOther.
    return "UnavailableOther";
}

} // namespace platform::sdk
