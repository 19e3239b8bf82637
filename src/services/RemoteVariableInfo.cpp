/*
 * Turns the remote variable asset into checked records and moves each record's value between the
 * asset default, the configuration service and the save store. One table, kVariables, supplies
 * names, required types and the credential mark to the parser, the fallback list and the save
 * keys. Loading runs from JSON text or a file through FromJson to ReadEntry, and the first problem
 * rejects the whole asset. In a finished record TypeVariable picks the one slot that reading,
 * setting, loading and saving touch.
 */
#include "services/RemoteVariableInfo.h"

#include "platform/app/Paths.h"
#include "platform/data/Json.h"
#include "platform/log/Log.h"
#include "platform/sdk/RemoteConfigSdk.h"
#include "platform/store/Stores.h"

#include <cassert>
#include <limits>
#include <set>

using platform::DataReader;
using platform::Json;

namespace
{
// No required type: the asset may list such a variable with any of the four types, and Fallback
// leaves it out.
constexpr std::optional<EnumVariable> kNotRead = std::nullopt;
constexpr auto kBool = EnumVariable::BooleanValue;
constexpr auto kDouble = EnumVariable::DoubleValue;
constexpr auto kLong = EnumVariable::LongValue;
constexpr auto kString = EnumVariable::StringValue;

struct VariableEntry
{
    EnumRemoteVarible type;
    const char* name;
    std::optional<EnumVariable> readAs;
    bool credential;
};

// Stringizing the enumerator keeps the text name and the enum value from drifting apart; renaming
// an enumerator therefore also changes its asset name and its save key.
#define CATJAR_REMOTE(name, readAs, credential)                                                              \
    {                                                                                                        \
        EnumRemoteVarible::name, #name, readAs, credential                                                   \
    }
// An enumerator without a row here is unknown to the functions below: the parser rejects its name,
// it has no required type and its text name is empty. AllRemoteVariables returns the rows in this
// order, so keep it in step with the enum.
const VariableEntry kVariables[] = {
    CATJAR_REMOTE(open_ad_on_off, kBool, false),
    CATJAR_REMOTE(inter_ad_on_off, kBool, false),
    CATJAR_REMOTE(mrec_ad_on_off, kBool, false),
    CATJAR_REMOTE(banner_ad_on_off, kBool, false),
    CATJAR_REMOTE(native_ad_on_off, kBool, false),
    CATJAR_REMOTE(offline_play_on_off, kBool, false),
    CATJAR_REMOTE(adsbreak_ad_capping_time, kLong, false),
    CATJAR_REMOTE(adsbreak_ad_on_off, kBool, false),
    CATJAR_REMOTE(inter_ad_capping_time, kNotRead, false),
    CATJAR_REMOTE(open_ad_capping_time, kLong, false),
    CATJAR_REMOTE(time_pause_to_show_AOA, kLong, false),
    CATJAR_REMOTE(level_show_rate, kLong, false),
    CATJAR_REMOTE(time_refresh_banner, kLong, false),
    CATJAR_REMOTE(OPEN_AD_UNIT_ID, kString, true),
    CATJAR_REMOTE(OPEN_AD_UNIT_ID_IOS, kNotRead, true),
    CATJAR_REMOTE(NATIVE_AD_UNIT_ID, kString, true),
    CATJAR_REMOTE(NATIVE_AD_UNIT_ID_IOS, kNotRead, true),
    CATJAR_REMOTE(MREC_AD_UNIT_ID, kString, true),
    CATJAR_REMOTE(MREC_AD_UNIT_ID_IOS, kNotRead, true),
    CATJAR_REMOTE(INTER_IMAGE_AD_UNIT_ID, kString, true),
    CATJAR_REMOTE(BANNER_AD_UNIT_ID_COLLAPSIBLE, kString, true),
    CATJAR_REMOTE(BANNER_AD_UNIT_ID_NORMAL, kNotRead, true),
    CATJAR_REMOTE(inter_ad_on_off_user_paid, kBool, false),
    CATJAR_REMOTE(inter_ad_capping_time_user_organic, kLong, false),
    CATJAR_REMOTE(inter_ad_capping_time_user_paid, kLong, false),
    CATJAR_REMOTE(rating_filter_on_off, kBool, false),
    CATJAR_REMOTE(mrec_banner_on_off, kBool, false),
    CATJAR_REMOTE(time_refresh_mrec_banner, kLong, false),
    CATJAR_REMOTE(time_auto_close_mrec_banner, kLong, false),
    CATJAR_REMOTE(banner_native_on_off, kBool, false),
    CATJAR_REMOTE(banner_native_size, kDouble, false),
    CATJAR_REMOTE(banner_native_refresh_time, kLong, false),
    CATJAR_REMOTE(banner_native_time_capping, kLong, false),
    CATJAR_REMOTE(BANNER_NATIVE_AD_UNIT_ID, kString, true),
    CATJAR_REMOTE(MREC_AD_UNIT_ID_COLLAP, kString, true),
};
#undef CATJAR_REMOTE

const VariableEntry* EntryOf(EnumRemoteVarible type)
{
    for (const VariableEntry& e : kVariables)
        if (e.type == type) return &e;
    return nullptr;
}

// Indexed by the number of EnumVariable, so the order must follow the enum: LongValue is 2 and
// picks DefaultValueLong.
const char* const kSlotFields[] = {"DefaultValueBoolean", "DefaultValueDouble", "DefaultValueLong",
                                   "DefaultValueString"};

const char* SlotField(EnumVariable type)
{
    return kSlotFields[static_cast<int>(type)];
}

// Reads one entry of the asset; false (error recorded) on any problem.
bool ReadEntry(DataReader& r, const Json& e, const std::string& entry, std::set<EnumRemoteVarible>& seen,
               RemoteVariableInfo* out)
{
    // The name is read first so that later errors can carry it, as in "RemoteVariableInfos[3]
    // (level_show_rate)".
    std::string name = r.String(e, entry, "Name");
    if (!r.Ok()) return false;
    EnumRemoteVarible type{};
    if (!ParseRemoteVarible(name, &type))
        return r.Fail(entry, "Name", "unknown remote variable \"" + name + "\"");
    // The set is shared by all entries of one asset; insert reports false in second when the
    // variable was already there.
    if (!seen.insert(type).second) return r.Fail(entry, "Name", "\"" + name + "\" is listed twice");
    const std::string label = entry + " (" + name + ")";
    std::string typeText = r.String(e, label, "TypeVariable");
    if (!r.Ok()) return false;
    EnumVariable typeVariable{};
    if (!ParseEnumVariable(typeText, &typeVariable))
        return r.Fail(label, "TypeVariable",
                      "expected BooleanValue, DoubleValue, LongValue or StringValue, is \"" + typeText +
                          "\"");
    // Applies only to variables with a required type. For level_show_rate it is LongValue, so an
    // entry tagged DoubleValue is refused here, before a reader could find the wrong slot filled.
    if (auto required = RequiredTypeOf(type); required && *required != typeVariable)
        return r.Fail(label, "TypeVariable",
                      std::string("must be ") + EnumVariableName(*required) + ": the game reads it so");
    // A default under another type's field is refused rather than ignored: a LongValue entry, slot
    // 2, may not carry the fields of slots 0, 1 and 3.
    for (int slot = 0; slot < 4; ++slot)
        if (slot != static_cast<int>(typeVariable) && e.contains(kSlotFields[slot]))
            return r.Fail(label, kSlotFields[slot],
                          std::string("does not belong to ") + EnumVariableName(typeVariable));

    RemoteVariableInfo info;
    info.Name = name;
    info.Type = type;
    info.TypeVariable = typeVariable;
    const char* field = SlotField(typeVariable);
    switch (typeVariable)
    {
    case EnumVariable::BooleanValue:
        info.DefaultValueBoolean = r.Bool(e, label, field);
        break;
    case EnumVariable::DoubleValue:
        info.DefaultValueDouble = r.Number(e, label, field, -std::numeric_limits<double>::max(),
                                           std::numeric_limits<double>::max());
        break;
    case EnumVariable::LongValue:
        if (!e.contains(field)) return r.Fail(label, field, "missing");
        if (!e[field].is_number_integer()) return r.Fail(label, field, "expected a whole number");
        // A JSON integer can still lie outside std::int64_t, whose largest value is
        // 9223372036854775807; such an entry is refused, not clamped.
        if (auto n = platform::JsonInt64(e[field]))
            info.DefaultValueLong = *n;
        else
            return r.Fail(label, field, "is " + e[field].dump() + ", beyond a 64-bit whole number");
        break;
    case EnumVariable::StringValue:
        info.DefaultValueString = r.String(e, label, field, true);
        if (r.Ok() && IsCredentialVariable(type) && !info.DefaultValueString.empty())
            return r.Fail(label, field,
                          "ad unit ids are credentials: they come from the SDK settings, leave it empty");
        break;
    }
    // Catches what r.Bool, r.Number or r.String recorded in the switch; out stays untouched on
    // every failure.
    if (!r.Ok()) return false;
    // The record starts out usable, with its value equal to its default, even before LoadData is
    // called. All four slots can be copied blindly, as the three unused ones hold their zero
    // initializers.
    info.ValueBoolean = info.DefaultValueBoolean;
    info.ValueDouble = info.DefaultValueDouble;
    info.ValueLong = info.DefaultValueLong;
    info.ValueString = info.DefaultValueString;
    *out = std::move(info);
    return true;
}

// All or nothing: the loop stops at the first entry that records an error, and the entries already
// gathered are dropped. With a bad second entry the error names RemoteVariableInfos[1] and no list
// is returned.
std::optional<RemoteVariableInfoSO> FromJson(const Json& json, const std::string& source, std::string* error)
{
    DataReader r(source);
    RemoteVariableInfoSO so;
    std::set<EnumRemoteVarible> seen;
    if (const Json* list = r.Array(json, "", "RemoteVariableInfos", 1))
        for (size_t i = 0; i < list->size() && r.Ok(); ++i)
        {
            RemoteVariableInfo info;
            if (ReadEntry(r, (*list)[i], "RemoteVariableInfos[" + std::to_string(i) + "]", seen, &info))
                so.RemoteVariableInfos.push_back(std::move(info));
        }
    if (!r.Ok())
    {
        *error = r.Error();
        return std::nullopt;
    }
    return so;
}

RemoteVariableInfoSO Fallback()
{
    RemoteVariableInfoSO so;
    for (const VariableEntry& e : kVariables)
    {
        // Variables without a required type are skipped: there is no type to give their record.
        if (!e.readAs) continue;
        RemoteVariableInfo info;
        info.Name = e.name;
        info.Type = e.type;
        info.TypeVariable = *e.readAs;
        so.RemoteVariableInfos.push_back(std::move(info));
    }
    return so;
}

} // namespace

const std::vector<EnumRemoteVarible>& AllRemoteVariables()
{
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid; the language makes this first construction thread-safe.
    static const std::vector<EnumRemoteVarible> all = []
    {
        std::vector<EnumRemoteVarible> out;
        for (const VariableEntry& e : kVariables)
            out.push_back(e.type);
        return out;
    }();
    return all;
}

const char* RemoteVaribleName(EnumRemoteVarible type)
{
    const VariableEntry* e = EntryOf(type);
    assert(e && "RemoteVaribleName: not an EnumRemoteVarible value");
    return e ? e->name : "";
}

// The match is exact, including case, and out is written only on success.
bool ParseRemoteVarible(const std::string& name, EnumRemoteVarible* out)
{
    for (const VariableEntry& e : kVariables)
        if (name == e.name)
        {
            *out = e.type;
            return true;
        }
    return false;
}

const char* EnumVariableName(EnumVariable type)
{
    switch (type)
    {
    case EnumVariable::BooleanValue:
        return "BooleanValue";
    case EnumVariable::DoubleValue:
        return "DoubleValue";
    case EnumVariable::LongValue:
        return "LongValue";
    case EnumVariable::StringValue:
        return "StringValue";
    }
    return "";
}

bool ParseEnumVariable(const std::string& name, EnumVariable* out)
{
    // Compares against EnumVariableName so that the spelling lives in one place; a new type must
    // be added to this list as well as to that switch.
    for (EnumVariable t : {EnumVariable::BooleanValue, EnumVariable::DoubleValue, EnumVariable::LongValue,
                           EnumVariable::StringValue})
        if (name == EnumVariableName(t))
        {
            *out = t;
            return true;
        }
    return false;
}

std::optional<EnumVariable> RequiredTypeOf(EnumRemoteVarible type)
{
    const VariableEntry* e = EntryOf(type);
    return e ? e->readAs : std::nullopt;
}

bool IsCredentialVariable(EnumRemoteVarible type)
{
    const VariableEntry* e = EntryOf(type);
    return e && e->credential;
}

// --- RemoteVariableInfo

RemoteValue RemoteVariableInfo::GetValue() const
{
    switch (TypeVariable)
    {
    case EnumVariable::BooleanValue:
        return ValueBoolean;
    case EnumVariable::DoubleValue:
        return ValueDouble;
    case EnumVariable::LongValue:
        return ValueLong;
    case EnumVariable::StringValue:
        return ValueString;
    }
    return std::monostate{};
}

RemoteValue RemoteVariableInfo::GetDefaultValue() const
{
    switch (TypeVariable)
    {
    case EnumVariable::BooleanValue:
        return DefaultValueBoolean;
    case EnumVariable::DoubleValue:
        return DefaultValueDouble;
    case EnumVariable::LongValue:
        return DefaultValueLong;
    case EnumVariable::StringValue:
        return DefaultValueString;
    }
    return std::monostate{};
}

void RemoteVariableInfo::SetValue(const platform::sdk::ConfigValue& value, const std::string& source)
{
    // Texts longer than 24 bytes are not quoted in the warning. The caller passes the kept value
    // as text because it knows which slot applies.
    auto refuse = [&](const char* what, const std::string& kept)
    {
        const std::string& text = value.StringValue();
        platform::LogWarning(platform::Str("REMOTE CONFIG: ", source, ": ", RemoteVaribleName(Type), " = ",
                                           text.size() <= 24 ? "\"" + text + "\"" : "a long text", " is not ",
                                           what, "; keeps ", kept));
    };
    switch (TypeVariable)
    {
    case EnumVariable::BooleanValue:
        if (auto v = value.TryBooleanValue())
            ValueBoolean = *v;
        else
            refuse("a boolean", ValueBoolean ? "true" : "false");
        break;
    case EnumVariable::DoubleValue:
        if (auto v = value.TryDoubleValue())
            ValueDouble = *v;
        else
            refuse("a number", platform::Str(ValueDouble));
        break;
    case EnumVariable::LongValue:
        if (auto v = value.TryLongValue())
            ValueLong = *v;
        else
            refuse("a whole number", std::to_string(ValueLong));
        break;
    // Text needs no conversion, so this case never refuses, and an empty text replaces the current
    // value too.
    case EnumVariable::StringValue:
        ValueString = value.StringValue();
        break;
    }
}

// Built from Type, not from the Name member, for example RemoteVariable_level_show_rate. LoadData
// finds a value only under the key SaveData used.
std::string RemoteVariableInfo::Key() const
{
    return std::string(kKeyPrefix) + RemoteVaribleName(Type);
}

// A stored value wins over the default, so a new default in the asset reaches only players with
// nothing saved under the key. The type passed to Load must match the one SaveData uses for the
// same tag.
void RemoteVariableInfo::LoadData()
{
    // Unit ids are cached like every other value: the ads made at start use the last fetched id.
    platform::SaveStore& saves = platform::Saves();
    switch (TypeVariable)
    {
    case EnumVariable::BooleanValue:
        ValueBoolean = saves.Load<bool>(Key(), DefaultValueBoolean);
        break;
    case EnumVariable::DoubleValue:
        ValueDouble = saves.Load<double>(Key(), DefaultValueDouble);
        break;
    case EnumVariable::LongValue:
        ValueLong = saves.Load<std::int64_t>(Key(), DefaultValueLong);
        break;
    case EnumVariable::StringValue:
        ValueString = saves.Load<std::string>(Key(), DefaultValueString);
        break;
    }
}

// Stores the current value even when it is still the default; from then on LoadData returns it in
// place of the default.
void RemoteVariableInfo::SaveData() const
{
    platform::SaveStore& saves = platform::Saves();
    switch (TypeVariable)
    {
    case EnumVariable::BooleanValue:
        saves.Save<bool>(Key(), ValueBoolean);
        break;
    case EnumVariable::DoubleValue:
        saves.Save<double>(Key(), ValueDouble);
        break;
    case EnumVariable::LongValue:
        saves.Save<std::int64_t>(Key(), ValueLong);
        break;
    case EnumVariable::StringValue:
        saves.Save<std::string>(Key(), ValueString);
        break;
    }
}

// --- RemoteVariableInfoSO

std::optional<RemoteVariableInfoSO>
RemoteVariableInfoSO::FromJsonText(const std::string& text, const std::string& source, std::string* error)
{
    auto json = platform::ParseJson(text, source, error);
    if (!json) return std::nullopt;
    return FromJson(*json, source, error);
}

std::optional<RemoteVariableInfoSO> RemoteVariableInfoSO::Load(const std::string& path, std::string* error)
{
    auto json = platform::LoadJsonFile(path, error);
    if (!json) return std::nullopt;
    return FromJson(*json, path, error);
}

std::shared_ptr<const RemoteVariableInfoSO> RemoteVariableInfoSO::Installed()
{
    // The lambda runs on the first call only, so a failed load is final for the process: the
    // fallback is kept and the file is not tried again.
    static std::shared_ptr<const RemoteVariableInfoSO> installed = []
    {
        std::string error;
        const std::string path = platform::Paths::Resolve().Data("remote_variables.json");
        if (auto so = Load(path, &error)) return std::make_shared<const RemoteVariableInfoSO>(std::move(*so));
        platform::LogError("DATA: " + error +
                           " (every remote variable starts at zero: ads stay off until a fetch)");
        return std::make_shared<const RemoteVariableInfoSO>(Fallback());
    }();
    return installed;
}

// The pointer leads into the vector: it is valid while the asset lives and its list is not
// changed. Null means the asset does not list the variable, which is possible because FromJson
// does not demand a complete list.
const RemoteVariableInfo* RemoteVariableInfoSO::Find(EnumRemoteVarible type) const
{
    for (const RemoteVariableInfo& info : RemoteVariableInfos)
        if (info.Type == type) return &info;
    return nullptr;
}
