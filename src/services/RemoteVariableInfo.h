// The remote variables: their identifiers and type tags, one variable's record with its cached
// value, and the designer asset that lists them (data/remote_variables.json).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform::sdk
{
class ConfigValue;
}

enum class EnumVariable : std::int32_t
{
    BooleanValue = 0,
    DoubleValue = 1,
    LongValue = 2,
    StringValue = 3,
};

// Every external name (remote configuration, save key) is the enumerator's name; the numbers
// carry no meaning beyond the enum.
enum class EnumRemoteVarible : std::int32_t
{
    open_ad_on_off = 0,
    inter_ad_on_off = 1,
    mrec_ad_on_off = 2,
    banner_ad_on_off = 3,
    native_ad_on_off = 4,
    offline_play_on_off = 5,
    adsbreak_ad_capping_time = 25,
    adsbreak_ad_on_off = 26,
    inter_ad_capping_time = 100,
    open_ad_capping_time = 101,
    time_pause_to_show_AOA = 102,
    level_show_rate = 103,
    time_refresh_banner = 104,
    OPEN_AD_UNIT_ID = 1000,
    OPEN_AD_UNIT_ID_IOS = 1001,
    NATIVE_AD_UNIT_ID = 1002,
    NATIVE_AD_UNIT_ID_IOS = 1003,
    MREC_AD_UNIT_ID = 1004,
    MREC_AD_UNIT_ID_IOS = 1005,
    INTER_IMAGE_AD_UNIT_ID = 1006,
    BANNER_AD_UNIT_ID_COLLAPSIBLE = 1007,
    BANNER_AD_UNIT_ID_NORMAL = 1008,
    inter_ad_on_off_user_paid = 1009,
    inter_ad_capping_time_user_organic = 1010,
    inter_ad_capping_time_user_paid = 1011,
    rating_filter_on_off = 1012,
    mrec_banner_on_off = 1013,
    time_refresh_mrec_banner = 1014,
    time_auto_close_mrec_banner = 1015,
    banner_native_on_off = 1016,
    banner_native_size = 1017,
    banner_native_refresh_time = 1018,
    banner_native_time_capping = 1019,
    BANNER_NATIVE_AD_UNIT_ID = 1020,
    MREC_AD_UNIT_ID_COLLAP = 1021,
};

// Every enumerator, in declaration order.
const std::vector<EnumRemoteVarible>& AllRemoteVariables();
const char* RemoteVaribleName(EnumRemoteVarible type);
bool ParseRemoteVarible(const std::string& name, EnumRemoteVarible* out);
const char* EnumVariableName(EnumVariable type);
bool ParseEnumVariable(const std::string& name, EnumVariable* out);
// The slot the game's readers unbox the variable as; none for variables nothing reads.
std::optional<EnumVariable> RequiredTypeOf(EnumRemoteVarible type);
// Ad unit ids are credentials: their defaults come from the SDK settings, and they are never
// written to the save store or the log.
bool IsCredentialVariable(EnumRemoteVarible type);

// A boxed value: the slot named by the type tag, or nothing.
using RemoteValue = std::variant<std::monostate, bool, double, std::int64_t, std::string>;

// One variable of the asset with its current value; only the slots named by TypeVariable mean
// anything.
struct RemoteVariableInfo
{
    static constexpr const char* kKeyPrefix = "RemoteVariable_";

    std::string Name;
    EnumRemoteVarible Type = EnumRemoteVarible::open_ad_on_off;
    EnumVariable TypeVariable = EnumVariable::BooleanValue;
    bool DefaultValueBoolean = false;
    double DefaultValueDouble = 0.0;
    std::int64_t DefaultValueLong = 0;
    std::string DefaultValueString;
    bool ValueBoolean = false;
    double ValueDouble = 0.0;
    std::int64_t ValueLong = 0;
    std::string ValueString;

    RemoteValue GetValue() const;
    RemoteValue GetDefaultValue() const;
    // Converts a value of the remote-configuration service. A value that does not convert to this
    // variable's type keeps the current value, with a warning naming the variable and `source`
    // (where the value came from).
    void SetValue(const platform::sdk::ConfigValue& value,
                  const std::string& source = "the remote configuration");
    // Reads the cached value from the save store (the default when absent), unit ids included.
    void LoadData();
    void SaveData() const;
    // "RemoteVariable_" + the enum name.
    std::string Key() const;
};

// The designer asset: the ordered list of variables, each at most once.
struct RemoteVariableInfoSO
{
    std::vector<RemoteVariableInfo> RemoteVariableInfos;

    // Reads and checks a file; on a problem returns nullopt with an error naming the file, the
    // entry and the field.
    static std::optional<RemoteVariableInfoSO> Load(const std::string& path, std::string* error);
    static std::optional<RemoteVariableInfoSO> FromJsonText(const std::string& text,
                                                            const std::string& source, std::string* error);
    // The installed data/remote_variables.json, read once per process. When it cannot be used the
    // error is logged and every read variable is listed with a zero default (every ad switch off).
    static std::shared_ptr<const RemoteVariableInfoSO> Installed();

    const RemoteVariableInfo* Find(EnumRemoteVarible type) const;
};
