/*
 * Measures an ad policy by playing the game headless, with a bot at the board and a modelled
 * player at the breaks, and reports ad counts, gaps and revenue. RunAdPolicy sets up a scratch
 * save, a simulated wall clock and the app, then steps it at 60 frames a second. In each frame it
 * notes ads that start or close, chooses at a game over between a rewarded revive and giving up,
 * and sends the player away when a trip is due. Two clocks matter throughout: real time, and play
 * time, which is real time less awaySeconds.
 */
#include "sim/AdPolicySim.h"

#include "ads/AdsManager.h"
#include "core/AutoPlayer.h"
#include "core/ModeCoreControll.h"
#include "core/UIGameManager.h"
#include "platform/app/App.h"
#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/time/WallClock.h"
#include "scenes/GameScene.h"
#include "scenes/GameScenes.h"
#include "sim/ScratchDir.h"
#include "sim/SimBot.h"
#include "state/GameEnums.h"
#include "state/UltillityString.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <vector>

using namespace platform;

namespace
{
enum class AdKind
{
    Interstitial,
    Rewarded,
    AppOpen,
};

// The rewarded flag decides first. Otherwise the text does: a title such as "App Open" contains
// "open" once lowered and counts as an app-open ad, and anything else is an interstitial.
AdKind KindOf(const sdk::FullScreenAdRequest& request)
{
    if (request.rewarded) return AdKind::Rewarded;
    std::string title = request.title + " " + request.detail;
    // The parameter is unsigned char because tolower is undefined for negative char values.
    std::transform(title.begin(), title.end(), title.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return title.find("open") != std::string::npos ? AdKind::AppOpen : AdKind::Interstitial;
}

// perUnit is the number of steps per whole: 10 keeps one decimal, so 2.34 becomes 2.3, and 1000
// keeps three.
double Round(double v, double perUnit)
{
    return std::round(v * perUnit) / perUnit;
}

// The wall clock follows the simulated real clock, so time away and capping in wall seconds agree.
struct SimulatedWallClock
{
    SimulatedWallClock()
    {
        // A fixed start keeps the host's own date out of the results.
        const auto start = std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000));
        WallClock::Set(
            [start]
            {
                return start + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                   std::chrono::duration<double>(Time::RealTime()));
            });
    }
    // Takes the override away again, so it does not outlast the run.
    ~SimulatedWallClock() { WallClock::Set(nullptr); }
};
} // namespace

nlohmann::ordered_json AdPolicyReport::ToJson(const std::string& config) const
{
    // A report without play time divides by 1 instead of 0. With 2 hours played and 9
    // interstitials the rate is 4.5 per hour.
    const double h = playHours > 0 ? playHours : 1.0;
    nlohmann::ordered_json j;
    j["kind"] = "adPolicy";
    j["config"] = config;
    j["playHours"] = Round(playHours, 1000.0);
    j["games"] = games;
    j["interstitialRequestsPerHour"] = Round(interstitialRequests / h, 10.0);
    j["interstitialsPerHour"] = Round(interstitials / h, 10.0);
    j["rewardedPerHour"] = Round(rewarded / h, 10.0);
    j["appOpenPerHour"] = Round(appOpen / h, 10.0);
    j["bannerMinutesPerHour"] = Round(bannerSeconds / 60.0 / h, 10.0);
    j["meanGapSeconds"] = Round(meanGap, 10.0);
    j["minGapSeconds"] = Round(minGap, 10.0);
    j["minInterstitialGapSeconds"] = Round(minInterstitialGap, 10.0);
    j["revenuePerHour"] = Round(revenue / h, 10000.0);
    return j;
}

// Returns false with *error set when the bot is unknown or no scratch directory can be made; *out
// is written only on success.
bool RunAdPolicy(const AdPolicySpec& spec, AdPolicyReport* out, std::string* error)
{
    std::unique_ptr<SimBot> bot = MakeSimBot(spec.bot, spec.seed);
    if (!bot)
    {
        *error = "unknown bot '" + spec.bot + "'";
        return false;
    }
    // Declared after the bot, so it is destroyed before the bot it refers to.
    SimBotSeat seat(*bot);
    ScratchDir dir("catjar-adsim");
    if (dir.Path().empty())
    {
        *error = "cannot make a temporary save directory";
        return false;
    }
    Options options;
    options.headless = true;
    options.seed = spec.seed;
    options.seedGiven = true;
    options.saveDir = dir.Path();
    options.logLevel = spec.logLevel;
    options.autoplay = true;
    options.startScene = kSceneGame;
    options.remoteConfig = spec.remoteConfig;
    options.ads = spec.ads;
    options.conversion = spec.conversion;

    const PlayerModel& model = spec.model;
    // The player's choices have their own generator, derived from the seed, so the same seed gives
    // the same sequence of draws.
    std::mt19937_64 rng(spec.seed ^ 0xAD5EEDull);
    // The draw lies in [0, 1), so a probability of 0 never succeeds and 1 always does.
    auto chance = [&rng](double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng) < p; };
    // Random waiting time in seconds for an hourly rate: 6 per hour gives 600 s on average. A rate
    // of 0 gives infinity, a time that is never reached.
    auto exponential = [&rng](double perHour)
    {
        return perHour > 0 ? std::exponential_distribution<double>(perHour / 3600.0)(rng)
                           : std::numeric_limits<double>::infinity();
    };

    AdPolicyReport report;
    // Declared outside the app's block, so the simulated clock is still in place while the app
    // shuts down.
    SimulatedWallClock wallClock;
    {
        App app(options);
        Engine& engine = app.GetEngine();
        // A returning player: past the first game and the rating prompt, which interstitials wait for.
        Saves().KeepToThisProcess(); // a scratch save: no file locks for the reads every frame
        Saves().Save<bool>(UltillityString::TutDone, true);
        Settings().SetInt(AdsManager::kRateManagerIsCallShowRate, 1);
        scenes::RegisterGame(app);
        scenes::SetSummaryBoardHash(false); // nothing here prints the game's summary
        app.LoadStartScene();
        sdk::SdkSystem* sdk = sdk::SdkSystem::Current();

        enum class Break
        {
            None,
            WaitingReward,
            WaitingInterstitials,
        };
        Break state = Break::None;
        bool rewardGranted = false;
        double rewardDeadline = 0.0;
        bool nextGame = false;
        bool wasOver = false;
        double awaySeconds = 0.0;
        double sessionStart = 0.0;
        // Kept on the play clock, like sessionStart.
        double nextSwitch = exponential(model.switchesPerHour);
        const double playSeconds = spec.hours * 3600.0;

        bool showing = false;
        AdKind showingKind = AdKind::Interstitial;
        // A negative value means that no ad has closed yet, so the first ad produces no gap.
        double lastClose = -1.0;        // on the play clock: time away is no gap the player sits through
        double lastCappingClose = -1.0; // interstitial and rewarded closes restart the capping clock
        std::vector<double> gaps;
        double minInterstitialGap = std::numeric_limits<double>::infinity();

        auto away = [&](double seconds)
        {
            // The app in the background: one long frame in which game time holds.
            engine.SetAppPaused(true);
            app.Step(static_cast<float>(seconds));
            engine.SetAppPaused(false);
            // Booked as time away, so the trip does not use up any of the hours to be played.
            awaySeconds += seconds;
        };
        // Chains two requests: when the first interstitial is done the second is asked for, and
        // when that is done nextGame is set. The callbacks only raise the flag; the main loop
        // loads the scene. Each request is counted whether or not an ad appears, which lets the
        // report compare requests with ads shown.
        auto giveUp = [&]()
        {
            // Leaving the jar-full screen and starting again: the two breaks the game puts an
            // interstitial before.
            state = Break::WaitingInterstitials;
            AdsManager* ads = AdsManager::Instance.Get();
            if (!ads)
            {
                // With no ads manager there is nothing to wait for, so the next game starts
                // directly.
                nextGame = true;
                return;
            }
            ++report.interstitialRequests;
            ads->ShowInterstitial(
                [&]
                {
                    ++report.interstitialRequests;
                    if (AdsManager* a = AdsManager::Instance.Get())
                        a->ShowInterstitial([&] { nextGame = true; }, "play_again");
                    else
                        nextGame = true;
                },
                "give_up");
        };

        Handle<AutoPlayer> autoPlayer;
        while (Time::RealTime() - awaySeconds < playSeconds)
        {
            app.Step(1.0f / 60.0f);
            const double now = Time::RealTime();
            // Found once per scene: an unregistered type is a search of the whole scene.
            if (!autoPlayer) autoPlayer = Singleton<AutoPlayer>::Find();
            // An AutoPlayer that has no aim yet, as after a scene load, gets the bot attached.
            if (AutoPlayer* player = autoPlayer.Get(); player && !player->aim) seat.Attach(*player);

            // Full-screen ads: starts, closes, gaps.
            const sdk::FullScreenAdRequest* current = sdk ? sdk->Presenter().Current() : nullptr;
            // Counts an ad once, in the frame it first appears, however many frames it stays up.
            if (current && !showing)
            {
                showing = true;
                showingKind = KindOf(*current);
                // Suppose an ad closes at 100 s, the player is away for 30 s and the next ad
                // starts at 160 s. The gap noted here is 30 s of play, while the interstitial gap
                // below includes the trip and is 60 s.
                if (lastClose >= 0.0) gaps.push_back(now - awaySeconds - lastClose);
                if (showingKind == AdKind::Interstitial && lastCappingClose >= 0.0)
                    minInterstitialGap = std::min(minInterstitialGap, now - lastCappingClose);
                (showingKind == AdKind::Interstitial ? report.interstitials
                 : showingKind == AdKind::Rewarded   ? report.rewarded
                                                     : report.appOpen) += 1;
            }
            else if (!current && showing)
            {
                showing = false;
                lastClose = now - awaySeconds;
                // App-open ads do not restart this clock, so an interstitial soon after one is
                // still measured from the earlier ad.
                if (showingKind != AdKind::AppOpen) lastCappingClose = now;
            }
            // Adds up frame by frame. The long frame of a trip is stepped outside this check and
            // adds nothing.
            if (sdk && sdk->SandboxNativeOverlayPlugin().Visible()) report.bannerSeconds += Time::RealDelta();

            // The player at the breaks.
            ModeCoreControll* controller = Singleton<ModeCoreControll>::Find();
            const bool over = controller && controller->isGameOver;
            // Acts only in the frame in which the game becomes over, and only if no break is
            // already being handled.
            if (over && !wasOver && state == Break::None)
            {
                ++report.games;
                AdsManager* ads = AdsManager::Instance.Get();
                if (ads && chance(model.takeRewarded))
                {
                    // State and deadline are set before the request, so a reward granted during
                    // the call itself is not wiped by the reset.
                    state = Break::WaitingReward;
                    rewardGranted = false;
                    rewardDeadline = now + model.rewardWaitSeconds;
                    ads->ShowRewarded([&] { rewardGranted = true; }, "revive");
                }
                else
                    giveUp();
            }
            wasOver = over;
            // Judged only once no ad is on screen. A granted reward is tested before the deadline,
            // so an ad that runs longer than the wait still revives. Without a reward, a request
            // at 200 s with a wait of 5 s is given up at 205 s.
            if (state == Break::WaitingReward && !showing)
            {
                if (rewardGranted && controller)
                {
                    // The popup is closed here because the loop revives through the controller
                    // directly.
                    if (UIGameManager* ui = controller->uIManager.Get())
                        if (GameObject* popup = ui->popupWarning.Get()) popup->SetActive(false);
                    controller->ReviveHalfRemoveEmoji();
                    state = Break::None;
                }
                else if (now >= rewardDeadline)
                    giveUp();
            }
            // The reload waits until the last ad has left the screen.
            if (nextGame && !showing)
            {
                nextGame = false;
                state = Break::None;
                engine.LoadSceneAsync(kSceneGame);
            }

            // Trips away from the game, never in the middle of an ad.
            if (!showing && state == Break::None)
            {
                const double played = now - awaySeconds;
                // The end of a session goes before a short switch, and only one trip is taken per
                // frame. With sessions of 10 minutes the long break comes after 600 s of play, not
                // counting time away.
                if (played - sessionStart >= model.sessionMinutes * 60.0)
                {
                    away(model.awayMinutes * 60.0);
                    sessionStart = Time::RealTime() - awaySeconds;
                }
                else if (played >= nextSwitch)
                {
                    away(model.switchSeconds);
                    // Drawn from the moment of return, so the next switch is never already due
                    // because of the trip.
                    nextSwitch = Time::RealTime() - awaySeconds + exponential(model.switchesPerHour);
                }
            }
        }
        // Taken from the clock rather than from the spec, since the last frame can run slightly
        // past the requested time.
        report.playHours = (Time::RealTime() - awaySeconds) / 3600.0;
        if (!gaps.empty())
        {
            double sum = 0.0;
            for (double g : gaps)
                sum += g;
            report.meanGap = sum / static_cast<double>(gaps.size());
            report.minGap = *std::min_element(gaps.begin(), gaps.end());
        }
        // Stays infinite when no interstitial followed another capping ad; the report then says 0,
        // which means no gap was seen.
        report.minInterstitialGap = std::isfinite(minInterstitialGap) ? minInterstitialGap : 0.0;
        // Revenue is the sum of the "value" field over the impression events recorded by the SDK's
        // sink, not an estimate from the ads counted above.
        if (sdk)
            for (const char* name : {"ad_impression", "ad_impression_admob"})
                for (const sdk::AnalyticsRecord* record : sdk->Sink().Find(sdk::RecordKind::Event, name))
                    report.revenue += record->Number("value");
    }
    *out = report;
    return true;
}
