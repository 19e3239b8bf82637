// The outside services' credentials: settings with sandbox values, never literals in code, never logged.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace platform::sdk
{

// Read from the "credentials" object of data/sandbox.json, which the player's own
// $XDG_CONFIG_HOME/catjar/sandbox.json may override key by key. Anything that prints one of these
// prints MaskSecret(value) instead.
struct SdkSettings
{
    std::string mediationSdkKey; // 86 characters of letters, digits, '-' and '_'
    std::string bannerAdUnitId;  // mediation units: 16 lowercase hexadecimal characters
    std::string interstitialAdUnitId;
    std::string rewardedAdUnitId;
    std::string secondaryAppId;            // the secondary ad network's application id
    std::string secondaryRewardedAdUnitId; // a build constant on the secondary network
    std::string attributionDevKey;
    std::string applicationId; // the package identifier (not a secret)
    // Unit ids that the game receives as remote variables (MREC_AD_UNIT_ID, OPEN_AD_UNIT_ID, ...):
    // the sandbox remote configuration serves them as its remote values.
    std::map<std::string, std::string> remoteUnitIds;

    // Reads the fields present in `credentials`; problems are logged as warnings naming `source` and
    // the field, never the value. Missing fields stay as they are.
    void Apply(const nlohmann::json& credentials, const std::string& source);
    // Warns (without values) about credentials whose shape the services would refuse.
    void Validate(const std::string& source) const;

    // Every secret value (application id excluded), for redaction; empty values left out.
    std::vector<std::string> Secrets() const;
};

// "****" followed by the last four characters ("****" alone for short or empty values).
std::string MaskSecret(const std::string& value);
// Replaces every occurrence of each secret in text by its mask.
std::string Redact(std::string text, const std::vector<std::string>& secrets);

bool IsMediationSdkKey(const std::string& key);
bool IsMediationAdUnitId(const std::string& id);

} // namespace platform::sdk
