/*
 * Holds the game's remote variables in a table keyed by name and serves typed reads from it.
 * OnCreated fills the table from the asset, so reads work before any fetch. When FirebaseManager
 * reports the service ready, Init hands over the defaults and starts a fetch; after a successful
 * one RefrectProperties writes the new values into the table and the save data. OnFetchDone
 * follows whether or not the fetch succeeded.
 */
#include "services/RemoteConfigControl.h"

#include "platform/log/Log.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/store/Stores.h"
#include "services/FirebaseManager.h"

#include <cassert>
#include <chrono>

using namespace platform;

namespace
{
// Returns the value only if the variant holds exactly T; nothing is converted. A variable that
// holds a double, read through GetLong, gives 0 and an error line. A missing instance or an
// unlisted variable also ends in T{}: false, 0 or an empty string.
template <class T> T Read(EnumRemoteVarible type, const char* what)
{
    RemoteConfigControl* control = RemoteConfigControl::Instance.Get();
    if (!control)
    {
        LogError(Str("RemoteConfigControl: ", RemoteVaribleName(type), " read before the services exist"));
        return T{};
    }
    RemoteValue value = control->GetValue(type);
    if (const T* typed = std::get_if<T>(&value)) return *typed;
    LogError(Str("RemoteConfigControl: ", RemoteVaribleName(type), " is not a ", what, " in the asset"));
    return T{};
}
} // namespace

bool RemoteConfigControl::GetBool(EnumRemoteVarible type)
{
    return Read<bool>(type, "bool");
}
std::int64_t RemoteConfigControl::GetLong(EnumRemoteVarible type)
{
    return Read<std::int64_t>(type, "long");
}
double RemoteConfigControl::GetDouble(EnumRemoteVarible type)
{
    return Read<double>(type, "double");
}
std::string RemoteConfigControl::GetString(EnumRemoteVarible type)
{
    return Read<std::string>(type, "string");
}

// A default-constructed asset stands in when none is set, so callers can loop over the list
// without a null check.
const RemoteVariableInfoSO& RemoteConfigControl::Asset() const
{
    static const RemoteVariableInfoSO empty;
    return _remoteVariableInfoSO ? *_remoteVariableInfoSO : empty;
}

RemoteValue RemoteConfigControl::GetValue(EnumRemoteVarible typeRemoteVarible) const
{
    auto it = _remoteVariables.find(RemoteVaribleName(typeRemoteVarible));
    // Stops a build with assertions on. With NDEBUG the branch below logs instead and returns
    // monostate, which Read then reports as a wrong type too.
    assert(it != _remoteVariables.end() &&
           "RemoteConfigControl::GetValue: the asset does not list this variable");
    if (it == _remoteVariables.end())
    {
        LogError(Str("RemoteConfigControl: the asset does not list ", RemoteVaribleName(typeRemoteVarible)));
        return std::monostate{};
    }
    return it->second.GetValue();
}

void RemoteConfigControl::OnCreated()
{
    Instance = this;
    // An asset already set on the component takes precedence over the installed one.
    if (!_remoteVariableInfoSO) _remoteVariableInfoSO = RemoteVariableInfoSO::Installed();
    const sdk::SdkSystem* sdk = sdk::SdkSystem::Current();
    _remoteVariables.clear();
    // Taken by value on purpose: the unit id filled in below goes into the table's copy and leaves
    // the shared asset unchanged.
    for (RemoteVariableInfo info : Asset().RemoteVariableInfos)
    {
        // Unit ids are credentials: the settings give their value until a fetch brings one.
        if (IsCredentialVariable(info.Type) && info.DefaultValueString.empty() && sdk)
            if (auto id = sdk->Settings().remoteUnitIds.find(RemoteVaribleName(info.Type));
                id != sdk->Settings().remoteUnitIds.end())
                info.DefaultValueString = id->second;
        // Runs after the default is completed, so the unit id from the settings is already in
        // place when stored data is loaded.
        info.LoadData();
        _remoteVariables[RemoteVaribleName(info.Type)] = std::move(info);
    }
}

void RemoteConfigControl::OnEnabled()
{
    Handle<RemoteConfigControl> self(this);
    m_connections.Add(FirebaseManager::OnInitDone.Connect(
        [self]
        {
            if (RemoteConfigControl* control = self.Get()) control->Init();
        }));
}

void RemoteConfigControl::OnDisabled()
{
    m_connections.Clear();
}

void RemoteConfigControl::OnDestroyed()
{
    m_connections.Clear();
    if (Instance == this) Instance.Reset();
}

// Runs at each ready signal, which can come more than once; each run hands over the defaults again
// and starts another fetch.
void RemoteConfigControl::Init()
{
    std::map<std::string, sdk::ConfigDefault> defaults;
    for (const RemoteVariableInfo& asset : Asset().RemoteVariableInfos)
    {
        // Read from the table and not from the asset, because only the table's copy has the unit
        // ids from the settings. OnCreated made an entry for each listed variable, so the lookup
        // adds none.
        const RemoteVariableInfo& info = _remoteVariables[RemoteVaribleName(asset.Type)];
        switch (info.TypeVariable)
        {
        case EnumVariable::BooleanValue:
            defaults[RemoteVaribleName(info.Type)] = info.DefaultValueBoolean;
            break;
        case EnumVariable::DoubleValue:
            defaults[RemoteVaribleName(info.Type)] = info.DefaultValueDouble;
            break;
        case EnumVariable::LongValue:
            defaults[RemoteVaribleName(info.Type)] = info.DefaultValueLong;
            break;
        case EnumVariable::StringValue:
            defaults[RemoteVaribleName(info.Type)] = info.DefaultValueString;
            break;
        }
    }
    LogDebug("RemoteConfig configured and ready!");
    sdk::SdkSystem* sdk = sdk::SdkSystem::Current();
    if (!sdk)
    {
        LogError("RemoteConfigControl: no remote-configuration service");
        return;
    }
    sdk->RemoteConfig().SetDefaultsAsync(defaults);
    FetchDataAsync();
}

void RemoteConfigControl::FetchDataAsync()
{
    LogDebug("Fetching data...");
    sdk::SdkSystem* sdk = sdk::SdkSystem::Current();
    if (!sdk) return;
    Handle<RemoteConfigControl> self(this);
    // A zero cache age, in Firebase Remote Config's terms, asks for fresh values instead of
    // reusing those of an earlier fetch.
    sdk->RemoteConfig()
        .FetchAsync(std::chrono::seconds(0))
        .ContinueWithOnMainThread(
            [self](const sdk::SdkTask<>& task)
            {
                if (RemoteConfigControl* control = self.Get()) control->FetchComplete(task);
            });
}

// The task's state only chooses a log line. Whether values are taken over depends on the last
// fetch status that the service reports.
void RemoteConfigControl::FetchComplete(const sdk::SdkTask<>& fetchTask)
{
    // Cancellation and failure are ruled out first, so the success line is left for the remaining
    // completed tasks.
    if (fetchTask.IsCanceled())
        LogDebug("Fetch canceled.");
    else if (fetchTask.IsFaulted())
        LogWarning("Fetch encountered an error.");
    else if (fetchTask.IsCompleted())
        LogDebug("Fetch completed successfully!");

    sdk::SdkSystem* sdk = sdk::SdkSystem::Current();
    if (sdk)
    {
        const sdk::ConfigInfo info = sdk->RemoteConfig().Info();
        switch (info.lastFetchStatus)
        {
        case sdk::LastFetchStatus::Pending:
            LogDebug("Latest Fetch call still pending.");
            break;
        case sdk::LastFetchStatus::Failure:
            switch (info.lastFetchFailureReason)
            {
            case sdk::FetchFailureReason::Throttled:
                LogWarning("Fetch throttled until " + sdk::FormatUtc(info.throttledEndTime));
                break;
            case sdk::FetchFailureReason::Error:
                LogWarning("Fetch failed for unknown reason");
                break;
            case sdk::FetchFailureReason::Invalid:
            case sdk::FetchFailureReason::Unknown:
                break;
            }
            break;
        case sdk::LastFetchStatus::Success:
            sdk->RemoteConfig().ActivateAsync();
            LogDebug("Remote data loaded and ready (last fetch time " + sdk::FormatUtc(info.fetchTime) +
                     ").");
            RefrectProperties();
            break;
        }
    }
    // Raised on each path, including a failed fetch or a missing SDK, so that whoever waits for it
    // can go on with the defaults or cached values. After a success the table is already updated,
    // and handlers read the new values.
    OnFetchDone.Emit();
}

void RemoteConfigControl::RefrectProperties()
{
    sdk::SdkSystem* sdk = sdk::SdkSystem::Current();
    if (!sdk) return;
    const std::string& file = sdk->Config().remoteConfig.file;
    // Tells SetValue where the values come from: the configured file if one is named, otherwise a
    // general description.
    const std::string source = file.empty() ? std::string("the fetched remote configuration") : file;
    // One transaction: a crash half way never leaves a mix of two fetches in the cache.
    Saves().Batch(
        [&]
        {
            for (const RemoteVariableInfo& asset : Asset().RemoteVariableInfos)
            {
                // A reference into the table, so the typed getters return the new value as soon as
                // it is set; SaveData then writes the same entry to the store.
                RemoteVariableInfo& info = _remoteVariables[RemoteVaribleName(asset.Type)];
                info.SetValue(sdk->RemoteConfig().GetValue(RemoteVaribleName(info.Type)), source);
                info.SaveData();
            }
        });
}
