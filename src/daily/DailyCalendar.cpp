/*
 * Reads the login calendar into a list of days and stops at the first entry that breaks a rule, so
 * a caller gets the whole list or nothing. ReadGift checks one gift, type before value, because
 * the type sets the value's range. A broken rule is kept in the DataReader and copied to the
 * caller at the end; a file that does not load is reported earlier through the same pointer.
 */
#include "daily/DailyCalendar.h"

#include "core/EmojiTypes.h"
#include "platform/data/Json.h"

using platform::DataReader;
using platform::Json;

const char* TypeGiftName(TypeGift type)
{
    switch (type)
    {
    case TypeGift::None:
        return "None";
    case TypeGift::Coin:
        return "Coin";
    case TypeGift::BGTheme:
        return "BGTheme";
    case TypeGift::EmojiSkin:
        return "EmojiSkin";
    }
    return "None";
}

namespace
{
bool ReadGift(DataReader& r, const Json& e, const std::string& entry, const char* typeField,
              const char* valueField, int backgroundCount, TypeGift* type, int* value)
{
    std::string name = r.StringOr(e, entry, typeField, "None");
    if (!r.Ok()) return false;
    bool known = false;
    // Matching against TypeGiftName keeps the accepted spellings the same as the ones it returns.
    for (TypeGift t : {TypeGift::None, TypeGift::Coin, TypeGift::BGTheme, TypeGift::EmojiSkin})
        if (name == TypeGiftName(t))
        {
            *type = t;
            known = true;
        }
    if (!known)
        return r.Fail(entry, typeField, "unknown gift \"" + name + "\" (None, Coin, BGTheme, EmojiSkin)");
    switch (*type)
    {
    // A gift of None may leave its value out, and the only number allowed is 0.
    case TypeGift::None:
        *value = r.IntOr(e, entry, valueField, 0, 0, 0);
        break;
    case TypeGift::Coin:
        *value = r.Int(e, entry, valueField, 1, 1000000);
        break;
    case TypeGift::BGTheme:
        // With no backgrounds the range below would be 0 to -1, which no index can meet.
        if (backgroundCount <= 0) return r.Fail(entry, typeField, "there are no backgrounds to give");
        *value = r.Int(e, entry, valueField, 0, backgroundCount - 1);
        break;
    case TypeGift::EmojiSkin:
        *value = r.Int(e, entry, valueField, 0, kSkinSetCount - 1);
        break;
    }
    return r.Ok();
}
} // namespace

std::optional<std::vector<DailyData>> LoadDailyCalendar(const std::string& path, int backgroundCount,
                                                        std::string* error)
{
    auto json = platform::LoadJsonFile(path, error);
    if (!json) return std::nullopt;
    DataReader r(path);
    std::vector<DailyData> days;
    const Json* list = r.Array(*json, "", "days", 1);
    if (list)
        for (size_t i = 0; i < list->size() && r.Ok(); ++i)
        {
            const Json& e = (*list)[i];
            std::string entry = "days[" + std::to_string(i) + "]";
            DailyData day;
            day.idDay = r.Int(e, entry, "idDay", 0, 100000);
            // Position and id must agree because DailyRewardPopUp uses a day's id as an index into
            // its list: the third entry must hold 2.
            if (r.Ok() && day.idDay != static_cast<int>(i))
                r.Fail(entry, "idDay", "must equal the entry's position " + std::to_string(i));
            if (!r.Ok()) break;
            if (!ReadGift(r, e, entry, "typeGiftFirst", "valueFirst", backgroundCount, &day.typeGiftFirst,
                          &day.valueFirst))
                break;
            // Only the second gift may be None; ReadGift itself accepts it for both.
            if (day.typeGiftFirst == TypeGift::None)
            {
                r.Fail(entry, "typeGiftFirst", "the first gift may not be None");
                break;
            }
            if (!ReadGift(r, e, entry, "typeGiftSecond", "valueSecond", backgroundCount, &day.typeGiftSecond,
                          &day.valueSecond))
                break;
            days.push_back(day);
        }
    if (!r.Ok())
    {
        if (error) *error = r.Error();
        return std::nullopt;
    }
    return days;
}
