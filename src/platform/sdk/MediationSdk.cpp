/*
 * Turns an ad format into its fixed label text; a value that matches no case falls past the switch
 * and gives "INTER".
 */
#include "platform/sdk/MediationSdk.h"

namespace platform::sdk
{

const char* AdFormatLabel(AdFormat format)
{
    switch (format)
    {
    case AdFormat::Banner:
        return "BANNER";
    case AdFormat::Mrec:
        return "MREC";
    case AdFormat::Interstitial:
        return "INTER";
    case AdFormat::Rewarded:
        return "REWARDED";
    case AdFormat::AppOpen:
        return "APPOPEN";
    }
    return "INTER";
}

} // namespace platform::sdk
