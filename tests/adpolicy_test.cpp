// The ad-policy simulator against the real ad service: the remote capping interval holds between
// interstitials, and interstitials switched off remotely never show, while the game keeps asking.
#include "sim/AdPolicySim.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{

AdPolicyReport Simulate(const std::string& remoteConfig)
{
    AdPolicySpec spec;
    spec.seed = 11;
    spec.bot = "random";
    spec.hours = 0.25;
    spec.remoteConfig = remoteConfig;
    spec.logLevel = platform::LogLevel::None;
    spec.model.takeRewarded = 0.3;
    spec.model.switchesPerHour = 6.0;
    AdPolicyReport report;
    std::string error;
    EXPECT_TRUE(RunAdPolicy(spec, &report, &error)) << error;
    return report;
}

} // namespace

TEST(AdPolicy, InterstitialsKeepTheRemoteCappingIntervalAndNoneShowWhenSwitchedOff)
{
    test::TempDir dir;
    struct Case
    {
        const char* name;
        const char* values;
        bool on;
        double capping; // s
    };
    const Case cases[] = {
        {"capped at 200 s",
         R"({"inter_ad_capping_time_user_organic": 200, "inter_ad_capping_time_user_paid": 200})", true,
         200.0},
        {"switched off", R"({"inter_ad_on_off": false, "inter_ad_on_off_user_paid": false})", false, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path() + "/remote.json";
        std::ofstream(path) << c.values;
        AdPolicyReport r = Simulate(path);
        EXPECT_NEAR(r.playHours, 0.25, 0.01);
        EXPECT_GE(r.games, 3);
        // A game over not revived asks twice, a few seconds apart: capping refuses the second.
        EXPECT_GE(r.interstitialRequests, 2);
        if (c.on)
        {
            EXPECT_GE(r.interstitials, 2);
            EXPECT_LT(r.interstitials, r.interstitialRequests);
            EXPECT_GE(r.minInterstitialGap, c.capping);
            EXPECT_GT(r.revenue, 0.0);
        }
        else
            EXPECT_EQ(r.interstitials, 0);
        EXPECT_GE(r.minGap, 0.0);
        EXPECT_LE(r.minGap, r.meanGap);
    }
}
