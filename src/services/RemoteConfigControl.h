// Typed remote variables served from memory: filled from the save store when created, fetched
// from the remote-configuration service once the analytics service is ready, stored again, and
// announced after every fetch attempt.
#pragma once

#include "platform/object/Component.h"
#include "platform/sdk/SdkEvent.h"
#include "platform/sdk/SdkTask.h"
#include "services/RemoteVariableInfo.h"
#include "services/ServiceConnections.h"

#include <map>
#include <memory>
#include <string>

class RemoteConfigControl : public platform::Component
{
public:
    // The run's instance (set when created); none before the services exist.
    static inline platform::Handle<RemoteConfigControl> Instance;
    // Raised after every fetch attempt, whatever its outcome.
    static inline platform::sdk::SdkEvent<> OnFetchDone;

    // Editor-set asset; null takes the installed data/remote_variables.json.
    std::shared_ptr<const RemoteVariableInfoSO> _remoteVariableInfoSO;

    // The current value as its type's slot. A variable the asset does not list is a programming
    // error: it asserts, and otherwise gives nothing.
    RemoteValue GetValue(EnumRemoteVarible typeRemoteVarible) const;

    // Typed reads through Instance for the game's readers. Without an instance, or when the asset
    // gives the variable another type, they log an error and give false / 0 / "".
    static bool GetBool(EnumRemoteVarible type);
    static std::int64_t GetLong(EnumRemoteVarible type);
    static double GetDouble(EnumRemoteVarible type);
    static std::string GetString(EnumRemoteVarible type);

    // Runs on each ready event of the analytics service: hands the defaults over and fetches.
    void Init();
    void FetchDataAsync();

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    void FetchComplete(const platform::sdk::SdkTask<>& fetchTask);
    void RefrectProperties();
    const RemoteVariableInfoSO& Asset() const;

    std::map<std::string, RemoteVariableInfo> _remoteVariables; // enum name -> record
    ServiceConnections m_connections;
};
