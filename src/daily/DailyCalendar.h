// The login calendar from data/daily.json, checked at load.
#pragma once

#include "daily/DailyData.h"

#include <optional>
#include <string>
#include <vector>

// Each entry: idDay equal to its position; gift types by name ("None", "Coin", "BGTheme",
// "EmojiSkin"), the first not None; coins > 0; a background index below backgroundCount; a skin
// set 0-7. Returns nullopt and the first error (file, entry, field).
std::optional<std::vector<DailyData>> LoadDailyCalendar(const std::string& path, int backgroundCount,
                                                        std::string* error);

const char* TypeGiftName(TypeGift type);
