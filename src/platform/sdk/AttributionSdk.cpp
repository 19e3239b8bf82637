/*
 * Maps mediation networks to their text names and flattens a JSON object into a map of strings.
 */
#include "platform/sdk/AttributionSdk.h"

#include "platform/sdk/SdkJson.h"

namespace platform::sdk
{

const char* MediationNetworkName(MediationNetwork network)
{
    switch (network)
    {
    case MediationNetwork::GoogleAdMob:
        return "GoogleAdMob";
    case MediationNetwork::IronSource:
        return "IronSource";
    case MediationNetwork::ApplovinMax:
        return "ApplovinMax";
    case MediationNetwork::Fyber:
        return "Fyber";
    case MediationNetwork::Appodeal:
        return "Appodeal";
    case MediationNetwork::Admost:
        return "Admost";
    case MediationNetwork::Topon:
        return "Topon";
    case MediationNetwork::Tradplus:
        return "Tradplus";
    case MediationNetwork::Yandex:
        return "Yandex";
    case MediationNetwork::ChartBoost:
        return "ChartBoost";
    case MediationNetwork::Unity:
        return "Unity";
    case MediationNetwork::Custom:
        return "Custom";
    case MediationNetwork::DirectMonetization:
        return "DirectMonetization";
    }
    return "Custom";
}

// The caller's map is cleared only after both checks have passed, so a failure leaves its old
// content in place. The non-object branch writes through error, which must not be null. For
// example {"a":"x","n":5,"b":null,"d":{"k":1}} gives a = x, n = 5 and d = {"k":1}, with no entry
// for b.
bool ParseAttributionJson(const std::string& text, std::map<std::string, std::string>* out,
                          std::string* error)
{
    nlohmann::json j;
    if (!ParseJson(text, &j, error)) return false;
    if (!j.is_object())
    {
        *error = "not a JSON object";
        return false;
    }
    out->clear();
    for (auto& [key, value] : j.items())
    {
        // Without this, dump would store the text "null", which a reader could not tell from a
        // real string of that content.
        if (value.is_null()) continue;
        (*out)[key] = value.is_string() ? value.get<std::string>() : value.dump();
    }
    return true;
}

} // namespace platform::sdk
