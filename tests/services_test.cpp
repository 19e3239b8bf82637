// Remote configuration, analytics, service readiness, attribution and the services' start-up.
#include "support/Harness.h"
#include "support/LogCapture.h"

#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/time/WallClock.h"
#include "scenes/ServicesTemplate.h"
#include "services/AnalyticsManager.h"
#include "services/AppsFlyerManager.h"
#include "services/Bootstrapper3rd.h"
#include "services/FirebaseManager.h"
#include "services/RemoteConfigControl.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform;
using namespace platform::sdk;

using test::LogCapture;

namespace
{

// The tests drive the services against a sandboxed SDK and then read back the saved values, the
// analytics sink and the log. ServicesRun starts the app, lets a test script the sandbox before
// the services exist, and runs frames until a connected callback has counted; the later start-up
// test builds its harness itself because it needs scenes. A second start on the same save
// directory stands for a later run of one installation. This accessor dereferences the current
// system, so a harness must be up, and it is called anew each time because the system may belong
// to a newer run.
SdkSystem& Sdk()
{
    return *SdkSystem::Current();
}

// One run of the app with the services (and no scene): the sandbox may be set up before the
// services come alive.
struct ServicesRun
{
    // Owns the running app. Boot destroys it before building the next one, so a pointer taken from
    // a service in one run must not be used in the following run.
    std::unique_ptr<test::Harness> h;
    // Both counts belong to the current run: the lambdas connected in Boot raise them and Boot
    // sets them back to zero.
    int fetchesDone = 0;
    int firebaseReady = 0;
    // The connected lambdas hold a pointer to this object, so a ServicesRun must not be moved once
    // Boot has run. Being declared after h, the connections are also destroyed before it.
    SdkConnection fetchConnection;
    SdkConnection readyConnection;

    // The order lets a test's script take effect: the new harness brings up the saves and the
    // sandbox, the callbacks are connected, the hook runs, and only then does RegisterServices
    // create the services. A script given after Boot could come too late for the start-up it is
    // meant to change. Passing the same saveDir twice carries the saves over to the second run.
    void Boot(std::vector<std::string> args = {}, const std::string& saveDir = {},
              const std::function<void()>& beforeServices = {})
    {
        // Destroys the old app first. The assignment from make_unique alone would build the new
        // harness while the old one was still alive.
        h.reset();
        test::HarnessConfig config;
        config.args = std::move(args);
        config.saveDir = saveDir;
        h = std::make_unique<test::Harness>(config);
        // Without this, RunUntilFetched after a second Boot would see the 1 left by the first run
        // and return at once.
        fetchesDone = firebaseReady = 0;
        fetchConnection = RemoteConfigControl::OnFetchDone.Connect([this] { ++fetchesDone; });
        readyConnection = FirebaseManager::OnInitDone.Connect([this] { ++firebaseReady; });
        if (beforeServices) beforeServices();
        scenes::RegisterServices(h->App());
    }
    // Waits for the end of a fetch, not for its success: OnFetchDone is also raised offline and
    // after a failed fetch. Callers therefore check the values or the log to tell the outcomes
    // apart, and assert the result so that no read comes before the fetch has ended.
    bool RunUntilFetched(double seconds = 10.0)
    {
        return h->RunUntil([this] { return fetchesDone > 0; }, seconds);
    }
};

// What the remote server holds in these tests: every value differs from the asset's default
// except banner_ad_on_off, which equals it.
nlohmann::json ServerValues()
{
    // The value equal to its default shows that such a variable is stored too, and the variables
    // left out of this list show the same for those the server does not know. The others can be
    // told from their defaults after a fetch.
    return {{"open_ad_on_off", false},
            {"inter_ad_on_off", false},
            {"banner_ad_on_off", true},
            {"level_show_rate", 9},
            {"banner_native_size", 0.25},
            {"inter_ad_capping_time_user_paid", 12},
            {"MREC_AD_UNIT_ID", "0123456789abcdef"}};
}

// Turns a value into text so that two of them can be compared with a readable failure message.
// Strings are quoted, which keeps the string "9" apart from the whole number 9. Doubles go through
// std::to_string, so 0.25 becomes 0.250000 and a difference beyond six decimals is not seen.
std::string ValueText(const RemoteValue& value)
{
    struct Visitor
    {
        std::string operator()(std::monostate) const { return "(none)"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(double d) const { return std::to_string(d); }
        std::string operator()(std::int64_t n) const { return std::to_string(n); }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    };
    return std::visit(Visitor{}, value);
}

} // namespace

// --- the asset

TEST(RemoteVariableInfoSO, TheInstalledAssetListsEveryReadVariableWithTheTypeItsReadersNeed)
{
    std::string error;
    // Loads the installed asset instead of a fixture, so an edit to the data file is checked
    // against the types the code asks for.
    auto so = RemoteVariableInfoSO::Load(Paths::Resolve().Data("remote_variables.json"), &error);
    ASSERT_TRUE(so) << error;
    for (EnumRemoteVarible type : AllRemoteVariables())
    {
        SCOPED_TRACE(RemoteVaribleName(type));
        const RemoteVariableInfo* info = so->Find(type);
        // A variable without a required type may be absent from the asset, so this check has to
        // come before the null check on info.
        if (!RequiredTypeOf(type)) continue;
        ASSERT_NE(info, nullptr) << "a variable the game reads is missing";
        EXPECT_EQ(info->TypeVariable, *RequiredTypeOf(type));
        EXPECT_EQ(info->Name, RemoteVaribleName(type));
        if (IsCredentialVariable(type))
        {
            EXPECT_EQ(info->DefaultValueString, "") << "unit ids come from the settings";
        }
    }
}

TEST(RemoteVariableInfoSO, RejectsBadEntriesNamingTheFileTheEntryAndTheField)
{
    // The expected text is only a part of the error, which leaves the loader free to word the
    // rest. It holds the place of the fault, as an index, a variable name or a field, and the
    // reason.
    struct Case
    {
        const char* name;
        const char* entries;
        const char* expected; // in the error
    };
    // The two large numbers lie above the signed 64-bit range: 9223372036854775808 is 2^63, one
    // more than the largest value, and 18446744073709551615 is 2^64 - 1. Both fit an unsigned
    // 64-bit integer, so the parser can hold them and the loader has to check the range itself.
    // The error must show the number as written, not a value wrapped to a negative one.
    const Case cases[] = {
        {"unknown variable",
         R"({"Name": "inter_ad_onoff", "TypeVariable": "BooleanValue", "DefaultValueBoolean": true})",
         "t.json: RemoteVariableInfos[0]: field 'Name': unknown remote variable \"inter_ad_onoff\""},
        {"type the reader cannot unbox",
         R"({"Name": "inter_ad_capping_time_user_paid", "TypeVariable": "DoubleValue", "DefaultValueDouble": 30})",
         "RemoteVariableInfos[0] (inter_ad_capping_time_user_paid): field 'TypeVariable': must be LongValue"},
        {"default of another slot",
         R"({"Name": "level_show_rate", "TypeVariable": "LongValue", "DefaultValueString": "6"})",
         "(level_show_rate): field 'DefaultValueString': does not belong to LongValue"},
        {"missing default", R"({"Name": "level_show_rate", "TypeVariable": "LongValue"})",
         "(level_show_rate): field 'DefaultValueLong': missing"},
        {"long that is not whole",
         R"({"Name": "level_show_rate", "TypeVariable": "LongValue", "DefaultValueLong": 6.5})",
         "(level_show_rate): field 'DefaultValueLong': expected a whole number"},
        {"long beyond 64 bits",
         R"({"Name": "level_show_rate", "TypeVariable": "LongValue", "DefaultValueLong": 18446744073709551615})",
         "(level_show_rate): field 'DefaultValueLong': is 18446744073709551615"},
        {"long one past int64",
         R"({"Name": "level_show_rate", "TypeVariable": "LongValue", "DefaultValueLong": 9223372036854775808})",
         "(level_show_rate): field 'DefaultValueLong': is 9223372036854775808"},
        {"listed twice",
         R"({"Name": "open_ad_on_off", "TypeVariable": "BooleanValue", "DefaultValueBoolean": true},
            {"Name": "open_ad_on_off", "TypeVariable": "BooleanValue", "DefaultValueBoolean": false})",
         "RemoteVariableInfos[1]: field 'Name': \"open_ad_on_off\" is listed twice"},
        {"unit id written into the asset",
         R"({"Name": "MREC_AD_UNIT_ID", "TypeVariable": "StringValue", "DefaultValueString": "0123456789abcdef"})",
         "(MREC_AD_UNIT_ID): field 'DefaultValueString': ad unit ids are credentials"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string error;
        // Each case supplies only the inside of the array, which lets the duplicate case pass two
        // entries through the same wrapper.
        auto so = RemoteVariableInfoSO::FromJsonText(
            std::string(R"({"RemoteVariableInfos": [)") + c.entries + "]}", "t.json", &error);
        EXPECT_FALSE(so);
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    std::string error;
    // Seventy nested arrays are well-formed JSON but no list of variables. The loader has to
    // return an error that names the file, as it does for a bad entry.
    EXPECT_FALSE(
        RemoteVariableInfoSO::FromJsonText(std::string(70, '[') + std::string(70, ']'), "deep.json", &error));
    EXPECT_NE(error.find("deep.json"), std::string::npos) << error;
}

// --- remote configuration

TEST(RemoteConfigControl, FirstRunOfflineReadsTheDefaultsAndWritesNoKey)
{
    ServicesRun run;
    // Offline, the fetch still ends and raises its callback, so the test can wait for that point
    // and then look at what was read and saved.
    run.Boot({"--offline"});
    ASSERT_TRUE(run.RunUntilFetched());
    const auto asset = RemoteVariableInfoSO::Installed();
    for (const RemoteVariableInfo& info : asset->RemoteVariableInfos)
    {
        SCOPED_TRACE(info.Name);
        RemoteValue expected = info.GetDefaultValue();
        // The asset leaves unit ids blank, so their fallback comes from the settings, looked up by
        // the variable's name.
        if (IsCredentialVariable(info.Type)) expected = Sdk().Settings().remoteUnitIds.at(info.Name);
        EXPECT_EQ(ValueText(RemoteConfigControl::Instance->GetValue(info.Type)), ValueText(expected));
        // A default must not be saved as if it had been fetched. Stored values are read at the
        // next start, so a saved default would hide a later change to the asset.
        EXPECT_FALSE(Saves().HasKey(info.Key()));
    }
}

TEST(RemoteConfigControl, ASuccessfulFetchStoresEveryVariableAndTheNextRunOfflineReadsThem)
{
    // Carries the saves from the first run to the second. It is declared before run and so is
    // destroyed after the app that uses the directory.
    test::TempDir dir;
    LogCapture log;
    ServicesRun run;
    run.Boot({}, dir.Path(), [] { Sdk().SandboxRemoteConfigSdk().SetServerValues(ServerValues()); });
    // Before the fetch the reads are the asset's.
    EXPECT_TRUE(RemoteConfigControl::GetBool(EnumRemoteVarible::inter_ad_on_off));
    ASSERT_TRUE(run.RunUntilFetched());
    EXPECT_EQ(run.fetchesDone, 1);
    EXPECT_EQ(log.Count("RemoteConfig configured and ready!"), 1);
    EXPECT_EQ(log.Count("Fetching data..."), 1);
    EXPECT_EQ(log.Count("Fetch completed successfully!"), 1);
    // Only the start of the line is matched because the rest holds the fetch time, which differs
    // from run to run.
    EXPECT_EQ(log.Count("Remote data loaded and ready (last fetch time "), 1);

    const auto asset = RemoteVariableInfoSO::Installed();
    for (const RemoteVariableInfo& info : asset->RemoteVariableInfos)
    {
        SCOPED_TRACE(info.Name);
        // Every listed variable is stored, unit ids too, also those the server does not hold or
        // holds at the default.
        EXPECT_TRUE(Saves().HasKey(info.Key()));
    }
    EXPECT_FALSE(RemoteConfigControl::GetBool(EnumRemoteVarible::inter_ad_on_off));
    EXPECT_EQ(RemoteConfigControl::GetLong(EnumRemoteVarible::level_show_rate), 9);
    EXPECT_DOUBLE_EQ(RemoteConfigControl::GetDouble(EnumRemoteVarible::banner_native_size), 0.25);
    EXPECT_EQ(RemoteConfigControl::GetString(EnumRemoteVarible::MREC_AD_UNIT_ID), "0123456789abcdef");
    // Each fallback differs from the expected value, so a missing key cannot pass: inter_ad_on_off
    // expects false and falls back to true, while level_show_rate expects 9 and falls back to 0.
    // The reads also fix the key format, the prefix RemoteVariable_ followed by the name, and the
    // stored type.
    EXPECT_EQ(Saves().Load<bool>("RemoteVariable_inter_ad_on_off", true), false);
    EXPECT_EQ(Saves().Load<bool>("RemoteVariable_banner_ad_on_off", false), true);
    EXPECT_EQ(Saves().Load<std::int64_t>("RemoteVariable_level_show_rate", std::int64_t{0}), 9);
    EXPECT_EQ(Saves().Load<std::int64_t>("RemoteVariable_inter_ad_capping_time_user_paid", std::int64_t{0}),
              12);

    // Second run without network: the stored values from the start, the fetched unit id too.
    run.Boot({"--offline"}, dir.Path());
    EXPECT_FALSE(RemoteConfigControl::GetBool(EnumRemoteVarible::inter_ad_on_off));
    EXPECT_EQ(RemoteConfigControl::GetLong(EnumRemoteVarible::level_show_rate), 9);
    EXPECT_EQ(RemoteConfigControl::GetString(EnumRemoteVarible::MREC_AD_UNIT_ID), "0123456789abcdef");
    ASSERT_TRUE(run.RunUntilFetched());
    // Read once more after the offline fetch has ended, since that is the moment at which a failed
    // fetch could put the default back.
    EXPECT_EQ(RemoteConfigControl::GetLong(EnumRemoteVarible::level_show_rate), 9);
}

// Each case takes two runs on one directory. The first fetch succeeds and stores 9 for
// level_show_rate and false for inter_ad_on_off. The second run is offered 3 and true, but its
// fetch is scripted to fail, so reading 9 and false afterwards shows that nothing from the server
// was applied.
TEST(RemoteConfigControl, AFetchThatDoesNotSucceedChangesNothingAndStillRaisesOnFetchDone)
{
    struct Case
    {
        const char* name;
        FetchOutcome outcome;
        const char* taskLine;
        const char* statusLine; // empty: none
    };
    // The line for the task and the line for the fetch status vary separately: a pending fetch is
    // logged as canceled, the other three as an error, and the invalid outcome has no status line
    // at all.
    const Case cases[] = {
        {"throttled", FetchOutcome::Throttled, "Fetch encountered an error.", "Fetch throttled until "},
        {"error", FetchOutcome::Error, "Fetch encountered an error.", "Fetch failed for unknown reason"},
        {"pending", FetchOutcome::Pending, "Fetch canceled.", "Latest Fetch call still pending."},
        {"invalid", FetchOutcome::Invalid, "Fetch encountered an error.", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        ServicesRun run;
        run.Boot({}, dir.Path(), [] { Sdk().SandboxRemoteConfigSdk().SetServerValues(ServerValues()); });
        ASSERT_TRUE(run.RunUntilFetched());

        // Created after the first run, whose successful fetch logs the very line that must be
        // counted zero times below.
        LogCapture log;
        run.Boot({}, dir.Path(),
                 [&]
                 {
                     Sdk().SandboxRemoteConfigSdk().SetServerValues(
                         {{"level_show_rate", 3}, {"inter_ad_on_off", true}});
                     // Scripted inside the hook because the services start their own fetch; the
                     // outcome must be in place before they exist.
                     Sdk().SandboxRemoteConfigSdk().ScriptNextFetch(c.outcome, 600.0);
                 });
        ASSERT_TRUE(run.RunUntilFetched());
        // The wait above stops as soon as the count leaves zero. The extra two seconds give a
        // second callback or a late change of values the time to show.
        run.h->RunSeconds(2.0);
        EXPECT_EQ(run.fetchesDone, 1);
        EXPECT_EQ(log.Count(c.taskLine), 1);
        if (*c.statusLine)
        {
            EXPECT_EQ(log.Count(c.statusLine), 1);
        }
        EXPECT_EQ(log.Count("Remote data loaded and ready"), 0);
        EXPECT_EQ(RemoteConfigControl::GetLong(EnumRemoteVarible::level_show_rate), 9);
        EXPECT_FALSE(RemoteConfigControl::GetBool(EnumRemoteVarible::inter_ad_on_off));
        EXPECT_EQ(Saves().Load<std::int64_t>("RemoteVariable_level_show_rate", std::int64_t{0}), 9);
    }
}

TEST(RemoteConfigControl, AFetchedValueOfTheWrongTypeKeepsTheValueAndNamesTheVariableAndTheFile)
{
    test::TempDir dir;
    const std::string file = dir.Path() + "/remote.json";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // on disk before Boot passes its path to the app.
    std::ofstream(file) << R"({"level_show_rate": "lots", "inter_ad_on_off": "maybe",
                               "banner_native_size": 18446744073709551615, "open_ad_on_off": false})";
    LogCapture log;
    ServicesRun run;
    run.Boot({"--remote-config", file}, dir.Path());
    // Both values are taken before the fetch ends and compared afterwards, so the test does not
    // depend on what the asset's defaults are. A text such as "lots" must leave the number alone
    // and not turn it into 0.
    const std::int64_t rate = RemoteConfigControl::GetLong(EnumRemoteVarible::level_show_rate);
    const bool inter = RemoteConfigControl::GetBool(EnumRemoteVarible::inter_ad_on_off);
    ASSERT_TRUE(run.RunUntilFetched());
    // The warning has to carry the file, the variable, the rejected text and the kind of value
    // wanted, which is enough to find the entry and correct it.
    EXPECT_TRUE(log.Has(LogLevel::Warning, {file, "level_show_rate", "\"lots\"", "whole number"}))
        << log.Text();
    EXPECT_TRUE(log.Has(LogLevel::Warning, {file, "inter_ad_on_off", "boolean"}));
    EXPECT_EQ(RemoteConfigControl::GetLong(EnumRemoteVarible::level_show_rate), rate) << "kept, not zero";
    EXPECT_EQ(RemoteConfigControl::GetBool(EnumRemoteVarible::inter_ad_on_off), inter);
    EXPECT_FALSE(RemoteConfigControl::GetBool(EnumRemoteVarible::open_ad_on_off))
        << "good values still apply";
}

// --- analytics

TEST(AnalyticsManager, AdEventsCarryANamedPlacementWithItsErrorOrTheEmptyPlacementAlone)
{
    struct Case
    {
        const char* placement;
        const char* error;
        std::vector<std::pair<std::string, std::string>> params;
    };
    // These are the four combinations of empty and filled arguments. A placement brings both
    // parameters, even when the error is empty. With neither, a single empty placement is sent. An
    // error without a placement sends the event with no parameters at all, so the error text is
    // dropped.
    const Case cases[] = {
        {"Click_btn_Home", "", {{"placement", "Click_btn_Home"}, {"error", ""}}},
        {"Rate_Close", "no fill", {{"placement", "Rate_Close"}, {"error", "no fill"}}},
        {"", "", {{"placement", ""}}},
        {"", "no fill", {}},
    };
    ServicesRun run;
    run.Boot({"--offline"});
    AnalyticsManager* analytics = AnalyticsManager::Instance.Get();
    ASSERT_NE(analytics, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.placement) + "/" + c.error);
        analytics->LogAdsEvent("inters_call_show", c.placement, c.error);
        // Takes the newest record of that name, so one app can serve all the cases as long as each
        // is read right after its call.
        const AnalyticsRecord* record = Sdk().Sink().Last(RecordKind::Event, "inters_call_show");
        ASSERT_NE(record, nullptr);
        // Has to be fatal: the loop below indexes the record's parameters by the size of the
        // expected list.
        ASSERT_EQ(record->params.size(), c.params.size());
        for (size_t i = 0; i < c.params.size(); ++i)
        {
            EXPECT_EQ(record->params[i].name, c.params[i].first);
            EXPECT_EQ(record->Text(c.params[i].first), c.params[i].second);
        }
    }
}

TEST(AnalyticsManager, ASecondaryPaidEventIsSentOnlyWithItsResponseInformation)
{
    ServicesRun run;
    run.Boot({"--offline"});
    AnalyticsManager* analytics = AnalyticsManager::Instance.Get();
    // The amount is in millionths of the currency unit: 12000 / 1,000,000 gives the 0.012 expected
    // in the event.
    AdValue value{12000, "EUR", AdValuePrecision::Precise};
    analytics->LogAdImpressionAdmob("AOA", value, std::nullopt);
    // Response information is present here but no adapter was loaded. That counts the same as
    // passing none: neither the event nor the revenue record may appear.
    ResponseInfo noAdapter;
    analytics->LogAdImpressionAdmob("AOA", value, noAdapter);
    EXPECT_EQ(Sdk().Sink().Count(RecordKind::Event, "ad_impression_admob"), 0u);
    EXPECT_EQ(Sdk().Sink().Count(RecordKind::AdRevenue), 0u);

    ResponseInfo info;
    info.loadedAdapter =
        AdapterResponseInfo{.adSourceId = "5450213213286189855", .adSourceName = "AdMob Network"};
    analytics->LogAdImpressionAdmob("NATIVE", value, info);
    const AnalyticsRecord* e = Sdk().Sink().Last(RecordKind::Event, "ad_impression_admob");
    ASSERT_NE(e, nullptr);
    std::vector<std::string> names;
    for (const auto& p : e->params)
        names.push_back(p.name);
    // Comparing the whole list fixes the order of the parameters as well as their names, and fails
    // if one is added.
    EXPECT_EQ(names, (std::vector<std::string>{"ad_platform", "ad_source_id", "ad_source_name",
                                               "mediation_group_name", "value", "precision", "currency",
                                               "ad_format"}));
    // The adapter information above sets only a source id and a source name, so the mediation
    // group falls back to this word.
    EXPECT_EQ(e->Text("mediation_group_name"), "unknown");
    EXPECT_DOUBLE_EQ(e->Number("value"), 0.012);
    EXPECT_EQ(e->Text("precision"), "Precise");
    EXPECT_EQ(e->Text("currency"), "EUR");
    const AnalyticsRecord* revenue = Sdk().Sink().Last(RecordKind::AdRevenue);
    ASSERT_NE(revenue, nullptr);
    EXPECT_EQ(revenue->Text("monetization_network"), "unknown");
    EXPECT_EQ(revenue->Text("currency"), "USD");
    EXPECT_EQ(revenue->Text("value"), "0.012");
}

namespace
{
// Builds a time on the machine's own calendar, so that hour 0 is local midnight. The tm fields
// count years from 1900 and months from 0, so March 2025 is stored as 125 and 2. Setting tm_isdst
// to -1 lets mktime work out daylight saving for that date.
AnalyticsManager::TimePoint LocalTime(int year, int month, int day, int hour)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// Gives the last value sent for the property. The text "(none)" keeps a property that was never
// sent apart from one sent empty.
std::string UserProperty(const std::string& name)
{
    const AnalyticsRecord* r = Sdk().Sink().Last(RecordKind::UserProperty, name);
    return r ? r->Text("value") : "(none)";
}
} // namespace

TEST(AnalyticsManager, DaysPlayedCountsStartsOnANewDayOfTheMonth)
{
    struct Case
    {
        const char* name;
        AnalyticsManager::TimePoint first; // epoch: never started before
        AnalyticsManager::TimePoint last;
        int storedDays;
        AnalyticsManager::TimePoint now;
        const char* days;
        const char* retent;
    };
    const auto t = LocalTime;
    const AnalyticsManager::TimePoint never{};
    // In the third case the day goes from 10 to 11, so the stored 4 becomes 5 although only an
    // hour has passed. The other number is 9, which equals the stored last day 10 less the first
    // day 1. In the second case the day stays 10, so 4 is kept.
    const Case cases[] = {
        {"first start ever", never, never, 0, t(2025, 3, 10, 9), "1", "0"},
        {"again the same day", t(2025, 3, 1, 9), t(2025, 3, 10, 9), 4, t(2025, 3, 10, 23), "4", "9"},
        {"the next day, an hour later", t(2025, 3, 1, 9), t(2025, 3, 10, 23), 4, t(2025, 3, 11, 0), "5", "9"},
        // Only the day of the month counts, for both numbers.
        {"a month later, same day of the month", t(2025, 3, 10, 9), t(2025, 3, 10, 9), 4, t(2025, 4, 10, 9),
         "4", "0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ServicesRun run;
        run.Boot({"--offline"});
        run.h->RunFrames(1);
        if (c.first != never)
        {
            Saves().Save<SaveStore::TimePoint>("firstTimePlay", c.first);
            Saves().Save<SaveStore::TimePoint>("lastTimePlay", c.last);
            Saves().Save<int>("days_played", c.storedDays);
        }
        // The first-start case only means something if the services have not yet written
        // lastTimePlay by themselves. The handler called below writes that key, so an earlier run
        // of it would turn this into a second start.
        ASSERT_FALSE(Saves().HasKey("lastTimePlay") && c.first == never);
        // Drops what the start-up sent, so the count of three properties below belongs to the one
        // call that follows.
        Sdk().Sink().Clear();
        // The clock is fixed for the handler's call alone and restored before the checks. An
        // assertion that leaves the test early therefore cannot pass the fixed time on to later
        // tests.
        WallClock::SetFixed(c.now);
        AnalyticsManager::Instance->OnFirebaseInitDone();
        WallClock::Set(nullptr);

        EXPECT_EQ(UserProperty("days_played"), c.days);
        EXPECT_EQ(UserProperty("retent_type"), c.retent);
        EXPECT_EQ(UserProperty("level"), "1");
        EXPECT_EQ(Saves().Load<SaveStore::TimePoint>("lastTimePlay", {}), c.now);
        EXPECT_EQ(Saves().Load<int>("days_played", 1), std::stoi(c.days));
        // The properties go out in this order.
        auto props = Sdk().Sink().Find(RecordKind::UserProperty);
        ASSERT_EQ(props.size(), 3u);
        EXPECT_EQ(props[0]->name, "level");
        EXPECT_EQ(props[1]->name, "retent_type");
        EXPECT_EQ(props[2]->name, "days_played");
    }
}

// --- readiness

TEST(FirebaseManager, ChecksEverySecondUntilTheDependenciesResolveThenAnnouncesOnce)
{
    LogCapture log;
    ServicesRun run;
    // Set in the hook so that the very first check already fails. Three failures mean that the
    // fourth check is the one that resolves.
    run.Boot({"--offline"}, {}, [] { Sdk().SandboxAnalyticsSdk().SetDependencyFailures(3); });
    ASSERT_TRUE(run.h->RunUntil([&] { return run.firebaseReady > 0; }, 10.0));
    EXPECT_NEAR(Time::GameTime(), 3.2, 0.1); // the fourth check, 3 s after the first, answers in 0.2 s
    // More time than several check intervals, so a check that went on after success would raise
    // the counts below.
    run.h->RunSeconds(5.0);
    EXPECT_EQ(run.firebaseReady, 1);
    EXPECT_TRUE(FirebaseManager::Instance->_isInitialized);
    // One for each check: three that failed and the one that succeeded, the same 4 that the
    // sandbox counts as started.
    EXPECT_EQ(FirebaseManager::Instance->_timeInit, 4.0f);
    EXPECT_EQ(Sdk().SandboxAnalyticsSdk().ChecksStarted(), 4);
    EXPECT_EQ(log.Count("Could not resolve all Firebase dependencies: "), 3);
    EXPECT_EQ(Sdk().Sink().Count(RecordKind::UserProperty, "days_played"), 1u);
    // The remote configuration fetch waits for this readiness, so a single announcement leads to a
    // single fetch.
    EXPECT_EQ(run.fetchesDone, 1);
}

TEST(FirebaseManager, GivesUpAfterSixtyChecksAndNothingThatWaitsOnItRuns)
{
    ServicesRun run;
    // Far more failures than kMaxChecks, so the checks run out before the dependencies could
    // resolve.
    run.Boot({"--offline"}, {}, [] { Sdk().SandboxAnalyticsSdk().SetDependencyFailures(1000); });
    // Sixty checks at one a second take about a minute. The remaining quarter of a minute would
    // show a further check if the limit did not hold.
    run.h->RunSeconds(75.0);
    EXPECT_EQ(Sdk().SandboxAnalyticsSdk().ChecksStarted(), FirebaseManager::kMaxChecks);
    EXPECT_EQ(run.firebaseReady, 0);
    EXPECT_FALSE(FirebaseManager::Instance->_isInitialized);
    // The fetch never starts without Firebase, so OnFetchDone stays silent too. Code that waits
    // for that signal alone would wait for the whole run.
    EXPECT_EQ(run.fetchesDone, 0);
    EXPECT_EQ(Sdk().Sink().Count(RecordKind::UserProperty), 0u);
}

// --- attribution

TEST(AppsFlyerManager, TheInstallSourceIsDecidedFromTheFirstValidConversionData)
{
    struct Case
    {
        const char* name;
        const char* data;
        // When this is false, the organic answer is false as well, just as for a paid user. A
        // caller must ask IsCheckedUserOrganic first to tell an undecided user from a paid one.
        bool decided;
        bool organic;
    };
    // The media source is matched with its case: "Facebook Ads" is paid, while "facebook ads" is
    // not on the list and counts as organic even though af_status says otherwise. The last two
    // cases decide nothing, one for want of af_status and one because the text does not parse.
    const Case cases[] = {
        {"organic, no media source", R"({"af_status": "Organic", "is_first_launch": true})", true, true},
        {"paid network", R"({"af_status": "Non-organic", "media_source": "googleadwords_int"})", true, false},
        {"Facebook", R"({"af_status": "Non-organic", "media_source": "Facebook Ads"})", true, false},
        {"a source not on the paid list", R"({"af_status": "Non-organic", "media_source": "facebook ads"})",
         true, true},
        {"no af_status", R"({"media_source": "googleadwords_int"})", false, false},
        {"not JSON", R"(af_status=Organic)", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Offline, the attribution service never starts: the handler sees only what the test gives.
        ServicesRun run;
        run.Boot({"--offline"});
        int done = 0;
        SdkConnection connection = AppsFlyerManager::OnInitDone.Connect([&] { ++done; });
        AppsFlyerManager* appsFlyer = AppsFlyerManager::Instance.Get();
        appsFlyer->onConversionDataSuccess(c.data);
        EXPECT_EQ(AppsFlyerManager::IsCheckedUserOrganic(), c.decided);
        EXPECT_EQ(AppsFlyerManager::IsUserOrganic(), c.organic);
        EXPECT_EQ(done, c.decided ? 1 : 0);
        // Whatever the first delivery was, later ones in the run are ignored.
        appsFlyer->onConversionDataSuccess(R"({"af_status": "Organic"})");
        // The two undecided cases still expect false here. Their first delivery, though unusable,
        // has used up the run's one chance, and the valid data just given changes nothing.
        EXPECT_EQ(AppsFlyerManager::IsCheckedUserOrganic(), c.decided);
        EXPECT_EQ(AppsFlyerManager::IsUserOrganic(), c.organic);
        EXPECT_EQ(done, c.decided ? 1 : 0);
    }
}

TEST(AppsFlyerManager, TheDecisionIsTakenOncePerInstallation)
{
    test::TempDir dir;
    ServicesRun run;
    // Connected once before the first Boot and not reset between the runs, so the count adds up
    // over both of them.
    int done = 0;
    SdkConnection connection = AppsFlyerManager::OnInitDone.Connect([&] { ++done; });
    run.Boot({"--conversion", "organic"}, dir.Path());
    ASSERT_TRUE(run.h->RunUntil([] { return AppsFlyerManager::IsCheckedUserOrganic(); }, 10.0));
    EXPECT_TRUE(AppsFlyerManager::IsUserOrganic());
    EXPECT_TRUE(Sdk().Attribution().IsStarted());

    // A second delivery in the same run is ignored.
    Sdk().SandboxAttributionSdk().DeliverConversionData("paid:googleadwords_int");
    run.h->RunSeconds(1.0);
    EXPECT_TRUE(AppsFlyerManager::IsUserOrganic());
    EXPECT_EQ(done, 1);

    // A later run with paid conversion data keeps the stored decision.
    run.Boot({"--conversion", "paid:googleadwords_int"}, dir.Path());
    // Waits on the callback because IsCheckedUserOrganic is already true from the saves and would
    // end the wait at once. The signal is raised in the second run too, so code waiting for it
    // goes on even though no new decision is made.
    ASSERT_TRUE(run.h->RunUntil([&] { return done == 2; }, 10.0));
    EXPECT_TRUE(AppsFlyerManager::IsUserOrganic());
}

// --- start-up

TEST(Bootstrapper3rd, TheServicesComeAliveBeforeTheFirstSceneAndSurviveSceneLoads)
{
    test::TempDir dir;
    // Two starts on one directory: the second must behave like the first, with only the saved
    // start count going from 1 to 2. The harness lives inside the loop, so the first app is gone
    // before the second begins.
    for (int start = 1; start <= 2; ++start)
    {
        SCOPED_TRACE(start);
        test::HarnessConfig config;
        config.saveDir = dir.Path();
        config.args = {"--offline"};
        test::Harness h(config);
        h.Engine().RegisterScene(0, "First", [](Scene&) {});
        h.Engine().RegisterScene(1, "Home", [](Scene&) {});
        scenes::RegisterServices(h.App());
        // Alive at once, before any scene: every service reachable through its instance.
        GameObject* services = h.Engine().PersistentScene().Find("Services");
        ASSERT_NE(services, nullptr);
        EXPECT_TRUE(services->ActiveInHierarchy());
        ASSERT_TRUE(RemoteConfigControl::Instance);
        ASSERT_TRUE(AnalyticsManager::Instance);
        ASSERT_TRUE(FirebaseManager::Instance);
        ASSERT_TRUE(AppsFlyerManager::Instance);
        // The static step runs once: asking again gives the same objects.
        EXPECT_EQ(Bootstrapper3rd::Execute(), services);
        // A second pass through the creation would leave another root object here, even if Execute
        // returned the first one.
        EXPECT_EQ(h.Engine().PersistentScene().RootCount(), 1u);

        // Kept as a plain pointer so that the comparison after both scene loads detects a service
        // that was destroyed and created again under the same instance.
        RemoteConfigControl* control = RemoteConfigControl::Instance.Get();
        // Both ways of changing scenes are tried, the immediate load here and the asynchronous one
        // below, since the services have to survive either.
        ASSERT_TRUE(h.Engine().LoadSceneNow(0));
        h.RunFrames(2);
        h.Engine().LoadSceneAsync(1);
        ASSERT_TRUE(h.RunUntil([&] { return h.Engine().ActiveScene().BuildIndex() == 1; }, 2.0));
        h.RunFrames(2);
        EXPECT_EQ(h.Engine().PersistentScene().Find("Services"), services);
        EXPECT_EQ(RemoteConfigControl::Instance.Get(), control);
        EXPECT_EQ(Saves().Load<int>("CountOpenGame", 0), start);
    }
}
