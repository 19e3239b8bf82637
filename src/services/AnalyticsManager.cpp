/*
 * Sends the game's events, ad revenue and user properties to the analytics service, and paid ad
 * impressions to the attribution service as well. The sending methods go through WithAnalytics,
 * which looks up the SDK at the moment of the call and turns a missing SDK or a standard exception
 * into an error line, so callers need no checks of their own. While the component is enabled it
 * also listens to FirebaseManager::OnInitDone; that signal makes it update the stored play dates
 * and counters and derive the player's properties from them.
 */
#include "services/AnalyticsManager.h"

#include "platform/log/Log.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/store/Stores.h"
#include "platform/time/WallClock.h"
#include "services/FirebaseManager.h"

#include <charconv>
#include <ctime>
#include <exception>

using namespace platform;
using platform::sdk::AnalyticsParameter;

namespace
{
// Keys in the player's save data. Renaming one makes existing players look new for that value,
// because the loads below then fall back to their defaults.
constexpr const char* kLastTimePlay = "lastTimePlay";
constexpr const char* kFirstTimePlay = "firstTimePlay";
constexpr const char* kDaysPlayed = "days_played";
constexpr const char* kHighLevel = "high_level";

// Runs fn with the analytics service; a missing service or any error of it ends in the error log.
template <class Fn> void WithAnalytics(const char* operation, Fn&& fn)
{
    try
    {
        sdk::SdkSystem* sdk = sdk::SdkSystem::Current();
        if (!sdk)
        {
            LogError(Str("AnalyticsManager.", operation, ": no analytics service"));
            return;
        }
        // Runs at once, before WithAnalytics returns, which is why the callers' lambdas may
        // capture their arguments by reference.
        fn(*sdk);
    }
    catch (const std::exception& e)
    {
        LogError(Str("AnalyticsManager.", operation, ": ", e.what()));
    }
}

// Day of the month, 1 to 31, in the device's local time zone, so the day changes at local midnight
// and not at midnight UTC. localtime_r fills the caller's own struct instead of a shared static
// one.
int DayOfMonth(AnalyticsManager::TimePoint t)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local.tm_mday;
}

// The game's one wall clock: tests walk it through days.
AnalyticsManager::TimePoint Now()
{
    return platform::WallClock::Now();
}
} // namespace

std::string RevenueText(double value)
{
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::to_string(value);
}

void AnalyticsManager::OnCreated()
{
    Instance = this;
}

void AnalyticsManager::OnEnabled()
{
    // The callback holds a handle and tests it at each signal instead of keeping a raw pointer to
    // the component.
    Handle<AnalyticsManager> self(this);
    m_connections.Add(FirebaseManager::OnInitDone.Connect(
        [self]
        {
            if (AnalyticsManager* manager = self.Get()) manager->OnFirebaseInitDone();
        }));
}

void AnalyticsManager::OnDisabled()
{
    // OnEnabled connects anew each time, so without this a component switched off and on would
    // handle each ready signal twice.
    m_connections.Clear();
}

void AnalyticsManager::OnDestroyed()
{
    m_connections.Clear();
    // Cleared only when it still points here; an instance created later may already have taken the
    // place and must stay reachable.
    if (Instance == this) Instance.Reset();
}

void AnalyticsManager::LogLevelStartEvent(int level)
{
    WithAnalytics("LogLevelStartEvent",
                  [&](sdk::SdkSystem& s) {
                      s.Analytics().LogEvent(AnalyticsEvent::LEVEL_START, {{"level", std::to_string(level)}});
                  });
}

void AnalyticsManager::LogLevelStartNoParamEvent()
{
    // Uses the same event name as the variant with a level, so calling both for one start counts
    // it twice. The complete and fail pairs work the same way.
    WithAnalytics("LogLevelStartNoParamEvent",
                  [](sdk::SdkSystem& s) { s.Analytics().LogEvent(AnalyticsEvent::LEVEL_START); });
}

void AnalyticsManager::LogLevelCompleteEvent(int level)
{
    WithAnalytics(
        "LogLevelCompleteEvent",
        [&](sdk::SdkSystem& s) {
            s.Analytics().LogEvent(AnalyticsEvent::LEVEL_COMPLETE, {{"level", std::to_string(level)}});
        });
}

void AnalyticsManager::LogLevelCompleteNoParamEvent()
{
    WithAnalytics("LogLevelCompleteNoParamEvent",
                  [](sdk::SdkSystem& s) { s.Analytics().LogEvent(AnalyticsEvent::LEVEL_COMPLETE); });
}

void AnalyticsManager::LogLevelFailEvent(int level, int failCount)
{
    WithAnalytics("LogLevelFailEvent",
                  [&](sdk::SdkSystem& s)
                  {
                      // Numbers travel as text: level 7 failed for the third time is sent as level
                      // "7" and failcount "3".
                      s.Analytics().LogEvent(
                          AnalyticsEvent::LEVEL_FAIL,
                          {{"level", std::to_string(level)}, {"failcount", std::to_string(failCount)}});
                  });
}

void AnalyticsManager::LogLevelFailNoParamEvent()
{
    WithAnalytics("LogLevelFailNoParamEvent",
                  [](sdk::SdkSystem& s) { s.Analytics().LogEvent(AnalyticsEvent::LEVEL_FAIL); });
}

void AnalyticsManager::LogEarnVirtualCurrencyEvent(const std::string& virtualCurrencyName,
                                                   const std::string& value, const std::string& source)
{
    WithAnalytics("LogEarnVirtualCurrencyEvent",
                  [&](sdk::SdkSystem& s)
                  {
                      // The amount arrives as text and is passed on as it is; nothing here checks
                      // that it is a number.
                      s.Analytics().LogEvent(AnalyticsEvent::EARN_VIRTUAL_CURRENCY,
                                             {{"virtualCurrencyName", virtualCurrencyName},
                                              {"value", value},
                                              {"source", source}});
                  });
}

void AnalyticsManager::LogSpendVirtualCurrencyEvent(const std::string& virtualCurrencyName,
                                                    const std::string& value, const std::string& item_name)
{
    WithAnalytics("LogSpendVirtualCurrencyEvent",
                  [&](sdk::SdkSystem& s)
                  {
                      s.Analytics().LogEvent(AnalyticsEvent::SPEND_VIRTUAL_CURRENCY,
                                             {{"virtualCurrencyName", virtualCurrencyName},
                                              {"value", value},
                                              {"item_name", item_name}});
                  });
}

void AnalyticsManager::LogEventCheckPoint(const std::string& checkPoint)
{
    // The text is joined without a separator and becomes part of the event name: "3" sends
    // "check_point3", so each checkpoint is an event of its own and not a parameter value.
    WithAnalytics("LogEventCheckPoint",
                  [&](sdk::SdkSystem& s) { s.Analytics().LogEvent("check_point" + checkPoint); });
}

void AnalyticsManager::LogEvent(const std::string& eventName)
{
    WithAnalytics("LogEvent", [&](sdk::SdkSystem& s) { s.Analytics().LogEvent(eventName); });
}

void AnalyticsManager::LogEvent(const std::string& eventName, const std::string& paramNam,
                                const std::string& paramValue)
{
    WithAnalytics("LogEvent",
                  [&](sdk::SdkSystem& s) { s.Analytics().LogEvent(eventName, paramNam, paramValue); });
}

void AnalyticsManager::LogAdsEvent(const std::string& eventName, const std::string& placement,
                                   const std::string& error)
{
    WithAnalytics("LogAdsEvent",
                  [&](sdk::SdkSystem& s)
                  {
                      // Starts empty and stays so when there is an error but no placement. With
                      // placement "shop" the error is sent even when it is empty, so both
                      // parameters are present.
                      std::vector<AnalyticsParameter> params;
                      if (!placement.empty())
                          params = {{"placement", placement}, {"error", error}};
                      else if (error.empty())
                          params = {{"placement", std::string()}};
                      s.Analytics().LogEvent(eventName, params);
                  });
}

void AnalyticsManager::LogAdRevenue(const std::string& adFormat, double value)
{
    WithAnalytics("LogAdRevenue",
                  [&](sdk::SdkSystem& s)
                  {
                      // The revenue goes out as a number here; only the attribution parameters
                      // further down need the text form of RevenueText.
                      s.Analytics().LogEvent("ad_revenue_sdk", {{sdk::analytics_param::kValue, value},
                                                                {sdk::analytics_param::kCurrency, "USD"},
                                                                {"ad_format", adFormat},
                                                                {sdk::analytics_param::kLevel, std::string()},
                                                                {"level_mode", std::string()}});
                  });
}

void AnalyticsManager::LogAdImpressionAdmob(const std::string& adFormat, const sdk::AdValue& adValue,
                                            const std::optional<sdk::ResponseInfo>& responseInfo)
{
    WithAnalytics("LogAdImpressionAdmob",
                  [&](sdk::SdkSystem& s)
                  {
                      // Both levels are tested before the adapter is dereferenced below. The
                      // return leaves only the lambda, and neither service receives anything.
                      if (!responseInfo || !responseInfo->loadedAdapter)
                      {
                          LogError(Str("AnalyticsManager.LogAdImpressionAdmob: ", adFormat,
                                       " paid event without response information; nothing is sent"));
                          return;
                      }
                      // The network reports millionths of a currency unit: 12000 micros become
                      // 0.012.
                      const double value = static_cast<double>(adValue.valueMicros) / 1000000.0;
                      const std::string precision = sdk::AdValuePrecisionName(adValue.precision);
                      const sdk::AdapterResponseInfo& adapter = *responseInfo->loadedAdapter;
                      // Stays "unknown" when the response extras name no mediation group, so the
                      // parameter is present in either case.
                      std::string group = "unknown";
                      if (auto it = responseInfo->responseExtras.find("mediation_group_name");
                          it != responseInfo->responseExtras.end())
                          group = it->second;
                      s.Analytics().LogEvent("ad_impression_admob", {{"ad_platform", "Admob"},
                                                                     {"ad_source_id", adapter.adSourceId},
                                                                     {"ad_source_name", adapter.adSourceName},
                                                                     {"mediation_group_name", group},
                                                                     {"value", value},
                                                                     {"precision", precision},
                                                                     {"currency", adValue.currencyCode},
                                                                     {"ad_format", adFormat}});
                      // The same impression goes to attribution second: if the analytics call
                      // above throws, WithAnalytics catches it and this call is skipped. The
                      // revenue is given twice, as the number in the first argument and as text
                      // among the parameters.
                      s.Attribution().LogAdRevenue({group, sdk::MediationNetwork::GoogleAdMob, "USD", value},
                                                   {{"ad_platform", "Admob"},
                                                    {"ad_source_id", adapter.adSourceId},
                                                    {"ad_source_name", adapter.adSourceName},
                                                    {"mediation_group_name", group},
                                                    {"value", RevenueText(value)},
                                                    {"precision", precision},
                                                    {"currency", adValue.currencyCode}});
                  });
}

void AnalyticsManager::SetUserproperties(const std::string& nameP, const std::string& valP)
{
    WithAnalytics("SetUserproperties",
                  [&](sdk::SdkSystem& s)
                  {
                      s.Analytics().SetUserProperty(nameP, valP);
                      // Reached only when the property was set without an exception, so this line
                      // in the log means that the call went through.
                      LogDebug("SetUserproperties:" + nameP + "-" + valP);
                  });
}

void AnalyticsManager::OnFirebaseInitDone()
{
    // Guards the store accesses. SetUserproperties catches service errors itself, so one property
    // that fails does not keep the next ones from being sent.
    try
    {
        SaveStore& saves = Saves();
        const TimePoint now = Now();
        // The previous start must be read before the next line overwrites it; in the other order
        // last would equal now and the day counter would never grow. On a first start the default
        // makes both equal, and the counter stays at 1.
        const TimePoint last = saves.Load<SaveStore::TimePoint>(kLastTimePlay, now);
        saves.Save<SaveStore::TimePoint>(kLastTimePlay, now);
        // Recorded at the first start so that "retent_type" counts from the install.
        if (!saves.HasKey(kFirstTimePlay)) saves.Save<SaveStore::TimePoint>(kFirstTimePlay, now);
        const TimePoint first = saves.Load<SaveStore::TimePoint>(kFirstTimePlay, now);

        // Only the day of the month is compared: a start exactly a month later counts as the same day.
        int days = saves.Load<int>(kDaysPlayed, 1);
        // Counts days on which the game was started, not days that passed: with 4 stored, a last
        // start on 28 February and one now on 3 March, the result is 5. A second ready signal on
        // the same day finds last on today's date and adds nothing.
        if (DayOfMonth(last) != DayOfMonth(now))
        {
            days += 1;
            saves.Save<int>(kDaysPlayed, days);
        }
        // Whole 24-hour periods since the first start, rounded down. First start 10 May 20:00: on
        // 11 May 09:00 only 13 hours have passed, giving 0; on 12 May 21:00 it is 49 hours, giving
        // 2.
        long long retent = 0;
        if (DayOfMonth(first) != DayOfMonth(now))
            retent = std::chrono::floor<std::chrono::days>(now - first).count();
        // One above the stored value: a player with 4 stored is reported as level 5, one with
        // nothing stored as level 1.
        const int level = saves.Load<int>(kHighLevel, 0) + 1;

        SetUserproperties("level", std::to_string(level));
        SetUserproperties("retent_type", std::to_string(retent));
        SetUserproperties("days_played", std::to_string(days));
    }
    catch (const std::exception& e)
    {
        LogError(Str("AnalyticsManager: user properties: ", e.what()));
    }
}
