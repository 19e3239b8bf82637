/*
 * Loads credentials from JSON, checks their shape and masks them in text. One table, kFields, ties
 * each JSON key to its member; Apply reads through it and Secrets walks it to collect the values
 * that Redact replaces with their masks. Apply and Validate only warn, so a bad value never stops
 * loading, and a value with the wrong shape stays in place after Validate. Warnings carry key
 * names and at most a length.
 */
#include "platform/sdk/SdkSettings.h"

#include "platform/log/Log.h"

#include <algorithm>
#include <cctype>

namespace platform::sdk
{

namespace
{
struct Field
{
    const char* key;
    std::string SdkSettings::*member;
};

// A row added here is read by Apply, accepted as a known key and treated as a secret by Secrets,
// with no other change; shape checks in Validate are separate.
constexpr Field kFields[] = {
    {"mediation_sdk_key", &SdkSettings::mediationSdkKey},
    {"banner_ad_unit_id", &SdkSettings::bannerAdUnitId},
    {"interstitial_ad_unit_id", &SdkSettings::interstitialAdUnitId},
    {"rewarded_ad_unit_id", &SdkSettings::rewardedAdUnitId},
    {"secondary_app_id", &SdkSettings::secondaryAppId},
    {"secondary_rewarded_ad_unit_id", &SdkSettings::secondaryRewardedAdUnitId},
    {"attribution_dev_key", &SdkSettings::attributionDevKey},
    {"application_id", &SdkSettings::applicationId},
};

// The remote unit ids that name mediation units and so follow the mediation shape.
constexpr const char* kMediationRemoteUnits[] = {"MREC_AD_UNIT_ID", "MREC_AD_UNIT_ID_COLLAP"};
} // namespace

void SdkSettings::Apply(const nlohmann::json& credentials, const std::string& source)
{
    if (!credentials.is_object())
    {
        LogWarning(Str("SDK SETTINGS: ", source, ": credentials: not an object; ignored"));
        return;
    }
    for (const Field& f : kFields)
    {
        auto it = credentials.find(f.key);
        if (it == credentials.end()) continue;
        if (!it->is_string())
        {
            LogWarning(Str("SDK SETTINGS: ", source, ": credentials.", f.key, ": not a string; ignored"));
            continue;
        }
        // An empty string is still a string, so it replaces a value set by an earlier Apply.
        this->*f.member = it->get<std::string>();
    }
    if (auto it = credentials.find("remote_unit_ids"); it != credentials.end())
    {
        if (!it->is_object())
            LogWarning(
                Str("SDK SETTINGS: ", source, ": credentials.remote_unit_ids: not an object; ignored"));
        else
            for (auto& [name, value] : it->items())
            {
                // Merged by name: ids from an earlier Apply stay unless this object names them
                // again.
                if (value.is_string())
                    remoteUnitIds[name] = value.get<std::string>();
                else
                    LogWarning(Str("SDK SETTINGS: ", source, ": credentials.remote_unit_ids.", name,
                                   ": not a string; ignored"));
            }
    }
    // The loop over kFields looks up known keys only, so a misspelled key would go unnoticed
    // without this second pass over what the object holds.
    for (auto& [key, value] : credentials.items())
    {
        // Keys starting with "$" are passed over without a warning.
        bool known = key == "remote_unit_ids" || key.rfind("$", 0) == 0;
        for (const Field& f : kFields)
            known = known || key == f.key;
        if (!known)
            LogWarning(Str("SDK SETTINGS: ", source, ": credentials.", key, ": unknown field; ignored"));
    }
}

void SdkSettings::Validate(const std::string& source) const
{
    if (!IsMediationSdkKey(mediationSdkKey))
        LogWarning(Str("SDK SETTINGS: ", source,
                       ": credentials.mediation_sdk_key: not 86 letters, digits, '-' or '_' (",
                       mediationSdkKey.size(), " characters)"));
    const std::pair<const char*, const std::string*> units[] = {
        {"banner_ad_unit_id", &bannerAdUnitId},
        {"interstitial_ad_unit_id", &interstitialAdUnitId},
        {"rewarded_ad_unit_id", &rewardedAdUnitId}};
    for (auto& [name, value] : units)
        if (!IsMediationAdUnitId(*value))
            LogWarning(Str("SDK SETTINGS: ", source, ": credentials.", name,
                           ": not 16 lowercase hexadecimal characters"));
    // These ids are optional: a missing one passes, but one present and empty is warned about. The
    // three units above are checked even when never set.
    for (const char* name : kMediationRemoteUnits)
        if (auto it = remoteUnitIds.find(name); it != remoteUnitIds.end() && !IsMediationAdUnitId(it->second))
            LogWarning(Str("SDK SETTINGS: ", source, ": credentials.remote_unit_ids.", name,
                           ": not 16 lowercase hexadecimal characters"));
    if (attributionDevKey.empty())
        LogWarning(Str("SDK SETTINGS: ", source, ": credentials.attribution_dev_key: empty"));
}

std::vector<std::string> SdkSettings::Secrets() const
{
    std::vector<std::string> out;
    // Compares member pointers, so the application id is left out by field and not by its value.
    for (const Field& f : kFields)
        if (f.member != &SdkSettings::applicationId && !(this->*f.member).empty())
            out.push_back(this->*f.member);
    for (auto& [name, value] : remoteUnitIds)
        if (!value.empty()) out.push_back(value);
    // Longest first, so a secret that contains another is masked whole.
    std::sort(out.begin(), out.end(),
              [](const std::string& a, const std::string& b)
              { return a.size() != b.size() ? a.size() > b.size() : a < b; });
    // unique drops only neighbours; the sort above puts equal strings side by side, so a value
    // used in two fields is listed once.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::string MaskSecret(const std::string& value)
{
    // Eight characters or fewer show nothing, so a value that does show its last four keeps at
    // least five hidden.
    if (value.size() <= 8) return "****";
    return "****" + value.substr(value.size() - 4);
}

// Secrets are replaced in the order given, so longer ones must come first, as Secrets returns
// them. With "abcd1234efgh" and "1234efgh", the longer gives "****efgh"; the shorter first would
// leave "abcd****".
std::string Redact(std::string text, const std::vector<std::string>& secrets)
{
    for (const std::string& secret : secrets)
    {
        // An empty string is found at every position, so the loop below would insert masks without
        // end.
        if (secret.empty()) continue;
        const std::string mask = MaskSecret(secret);
        // Resumes after the inserted mask, so its own characters are not matched again for this
        // secret.
        for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + mask.size()))
            text.replace(at, secret.size(), mask);
    }
    return text;
}

bool IsMediationSdkKey(const std::string& key)
{
    return key.size() == 86 &&
           std::all_of(key.begin(), key.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

bool IsMediationAdUnitId(const std::string& id)
{
    return id.size() == 16 &&
           std::all_of(id.begin(), id.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace platform::sdk
