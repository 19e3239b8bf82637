// Builds the shop's native ad card: "Loading…" until an ad is in, then its icon, headline,
// advertiser, call to action, AdChoices logo and the "Ad" badge.
#pragma once

#include "platform/ui/UiBuild.h"

class NativeAdsUI;

namespace scenes
{

NativeAdsUI* BuildNativeAdsUI(platform::ui::Parent parent, const platform::ui::RectDef& def);

} // namespace scenes
