/*
 * Plays one simulated game from a spec and fills a result with what the live scene shows at the
 * end. The bot and mode are checked first, then an App is built on a scratch save directory and
 * stepped a sixtieth of a second at a time until one of the end conditions holds. Score, counters,
 * targets, ads and board hash are all read while that App still exists, because they come from its
 * singletons. The caller's result is written only on success, and a reason only on failure.
 */
#include "sim/SimGame.h"

#include "boosters/GamePanel.h"
#include "challenge/ChallengeMode.h"
#include "challenge/DataChallange.h"
#include "core/AutoPlayer.h"
#include "core/CatController.h"
#include "core/ModeCoreControll.h"
#include "platform/app/App.h"
#include "platform/core/Singleton.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "scenes/GameScene.h"
#include "scenes/GameScenes.h"
#include "sim/BoardHash.h"
#include "sim/ScratchDir.h"
#include "sim/SimBot.h"
#include "state/GameEnums.h"
#include "state/UltillityString.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>

using namespace platform;

namespace
{
// To the nearest 1/perUnit, printed without float noise.
double Rounded(double value, double perUnit)
{
    // With perUnit 1000, 12.34567 becomes 12346 / 1000 = 12.346.
    return std::round(value * perUnit) / perUnit;
}

std::string Lower(std::string text)
{
    // tolower is undefined for negative values, which a plain char can hold, hence the step
    // through unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Every target of the running Challenge level is met.
bool TargetsMet()
{
    const ChallengeMode* mode = ChallengeMode::Find();
    // all_of is true for an empty list, so without this test a level whose targets are not there
    // yet would count as won.
    if (!mode || mode->requireCurr.empty()) return false;
    // The amounts are what is still to be made. They may pass below zero, so the test is not for
    // exactly zero.
    return std::all_of(mode->requireCurr.begin(), mode->requireCurr.end(),
                       [](const RequireChallenge& r) { return r.amount <= 0; });
}

// Impressions the sandbox reported, by ad format, from both networks.
nlohmann::ordered_json AdsShown()
{
    // Each format starts at zero, so the JSON has the same keys in the same order even when
    // nothing was shown or no SDK is running.
    nlohmann::ordered_json ads = {
        {"interstitial", 0}, {"rewarded", 0}, {"appopen", 0}, {"banner", 0}, {"mrec", 0}};
    sdk::SdkSystem* s = sdk::SdkSystem::Current();
    if (!s) return ads;
    for (const char* name : {"ad_impression", "ad_impression_admob"})
        for (const sdk::AnalyticsRecord* record : s->Sink().Find(sdk::RecordKind::Event, name))
        {
            // The spellings are folded into the keys above: "INTER" becomes "inter", then
            // "interstitial".
            std::string format = Lower(record->Text("ad_format"));
            if (format == "inter" || format == "interstitial") format = "interstitial";
            if (format == "app_open") format = "appopen";
            // A format outside the five keys is dropped. Without the contains test, operator[]
            // would add a new key to the line.
            if (ads.contains(format)) ads[format] = ads[format].get<int>() + 1;
        }
    return ads;
}
} // namespace

const char* SimEndName(SimEnd end)
{
    switch (end)
    {
    case SimEnd::GameOver:
        return "gameOver";
    case SimEnd::Won:
        return "won";
    case SimEnd::TimeUp:
        return "timeUp";
    case SimEnd::Stuck:
        return "stuck";
    }
    return "timeUp";
}

nlohmann::ordered_json SimGameResult::ToJson() const
{
    // ordered_json writes keys in the order they are set here, so reordering these lines changes
    // the output text.
    nlohmann::ordered_json line;
    line["kind"] = "game";
    line["seed"] = spec.seed;
    line["mode"] = spec.mode;
    // Null outside Challenge, so a core game never seems to have been played on level 0.
    line["level"] = spec.mode == "challenge" ? nlohmann::ordered_json(spec.level) : nlohmann::ordered_json();
    line["bot"] = spec.bot;
    line["end"] = SimEndName(end);
    line["score"] = score;
    line["highestLevel"] = highestLevel;
    line["merges"] = merges;
    line["combos"] = combos;
    line["deepestCombo"] = deepestCombo;
    line["drops"] = drops;
    line["gameSeconds"] = Rounded(gameSeconds, 1000.0);
    line["coins"] = coins;
    line["boostersUsed"] = boostersUsed;
    line["boosters"] = {{"laser", lasersUsed}, {"shuffle", shufflesUsed}};
    line["ads"] = ads;
    if (spec.mode == "challenge") line["targets"] = targets;
    line["boardHash"] = boardHash;
    return line;
}

bool RunSimGame(const SimGameSpec& spec, SimGameResult* out, std::string* error)
{
    std::unique_ptr<SimBot> bot = MakeSimBot(spec.bot, spec.seed);
    if (!bot)
    {
        *error = "unknown bot '" + spec.bot + "'";
        return false;
    }
    // The bot and its seat are declared outside the App's block, so they outlive the AutoPlayer
    // they are attached to.
    SimBotSeat seat(*bot);
    const bool challenge = spec.mode == "challenge";
    if (!challenge && spec.mode != "core")
    {
        *error = "unknown mode '" + spec.mode + "'";
        return false;
    }
    // Declared before the App for the same reason: the directory object must last until the App
    // using it as saveDir is gone.
    ScratchDir dir("catjar-sim");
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
    options.startScene = kSceneGame; // straight into the game: no splash, bar or home screen
    options.remoteConfig = spec.remoteConfig;
    options.ads = spec.ads;
    if (challenge) options.challengeLevel = spec.level;

    SimGameResult result;
    result.spec = spec;
    {
        App app(options);
        // A player who has been through the first game: no tutorial steps in the way.
        Saves().KeepToThisProcess(); // a scratch save: no file locks for the reads every frame
        // Written before LoadStartScene, so the flag is already stored when the game scene comes
        // up.
        Saves().Save<bool>(UltillityString::TutDone, true);
        scenes::RegisterGame(app);
        scenes::SetSummaryBoardHash(false); // the result hashes the final board itself
        // This also guards the ladder index below: level 1 reads levels[0], and level 0 would wrap
        // round to a huge index.
        if (challenge && (spec.level < 1 || spec.level > LadderSize()))
        {
            *error =
                Str("Challenge level ", spec.level, " is not on the ladder (levels 1 to ", LadderSize(), ")");
            return false;
        }
        app.LoadStartScene();
        // The original amounts are kept apart because the running mode's own list counts down; the
        // report needs both.
        std::vector<RequireChallenge> asked;
        if (challenge) asked = Ladder().levels[static_cast<size_t>(spec.level - 1)].requireChallenges;

        // Game time stops while a popup is open; a game that gets no further in three times its
        // length of frames is stuck.
        const long maxFrames = static_cast<long>(spec.maxSeconds * 60.0 * 3.0) + 3600;
        bool boosterRunning = false;
        Handle<AutoPlayer> autoPlayer;
        for (;;)
        {
            app.Step(1.0f / 60.0f);
            // Found once per scene: an unregistered type is a search of the whole scene.
            if (!autoPlayer) autoPlayer = Singleton<AutoPlayer>::Find();
            // Attaches only while the player has no aim, so a seated bot is not attached again on
            // every frame.
            if (AutoPlayer* player = autoPlayer.Get(); player && !player->aim) seat.Attach(*player);
            ModeCoreControll* controller = Singleton<ModeCoreControll>::Find();
            CatController* cat = Singleton<CatController>::Find();
            if (cat)
            {
                // Counts the change from off to on. A booster that stays active for 40 frames is
                // still one use.
                if (cat->usingSpItem && !boosterRunning)
                {
                    ++result.boostersUsed;
                    // The shuffle's push is still to come in the frame it starts; the laser has none.
                    const GamePanel* panel = Singleton<GamePanel>::Registered();
                    ++(panel && panel->IsInvoking("MixItem") ? result.shufflesUsed : result.lasersUsed);
                }
                boosterRunning = cat->usingSpItem;
            }
            // Tested before game over, so meeting the last target in the same frame as the jar
            // overflows is a win.
            if (challenge && TargetsMet())
            {
                result.end = SimEnd::Won;
                break;
            }
            // isGameComplete ends only a Challenge run, and by this point the targets were not
            // found met, so it is reported as GameOver.
            if (controller && (controller->isGameOver || (challenge && controller->isGameComplete)))
            {
                result.end = SimEnd::GameOver;
                break;
            }
            // The small tolerance keeps rounding in the summed time from costing one more frame:
            // with a limit of 600, a clock at 599.9999999999 has reached it.
            if (Time::GameTime() >= spec.maxSeconds - 1e-9)
            {
                result.end = SimEnd::TimeUp;
                break;
            }
            // Frames go on counting while game time stands still, so this bounds the loop. The
            // default 600 seconds gives 600 * 60 * 3 + 3600 = 111600 frames.
            if (static_cast<long>(Time::FrameCount()) >= maxFrames)
            {
                result.end = SimEnd::Stuck;
                break;
            }
        }

        // Looked up afresh, as the loop's pointers ended with it. If either object is missing, its
        // figures keep their zero defaults.
        ModeCoreControll* controller = Singleton<ModeCoreControll>::Find();
        CatController* cat = Singleton<CatController>::Find();
        if (controller)
        {
            result.merges = controller->MergeCount();
            result.combos = controller->ComboCount();
            result.deepestCombo = controller->DeepestCombo();
        }
        if (cat)
        {
            result.score = cat->scoreControl;
            result.drops = cat->DropCount();
            result.coins = cat->coinEarned;
            // Runs upwards, so the last non-zero count wins. Counts at indices 0, 1 and 4 give
            // level 5, and no counts at all leave 0.
            for (int level = 0; level < static_cast<int>(cat->amountEmoji.size()); ++level)
                if (cat->amountEmoji[static_cast<size_t>(level)] > 0) result.highestLevel = level + 1;
        }
        if (challenge)
        {
            const ChallengeMode* mode = ChallengeMode::Find();
            for (size_t i = 0; i < asked.size(); ++i)
            {
                // Without a running entry the full amount is left and "made" is 0. Overshoot is
                // clamped: need 5 with -1 remaining gives left 0 and made 5, not 6.
                int left = asked[i].amount;
                if (mode && i < mode->requireCurr.size()) left = std::max(0, mode->requireCurr[i].amount);
                result.targets.push_back({{"level", asked[i].typeEmoji + 1},
                                          {"need", asked[i].amount},
                                          {"made", asked[i].amount - left}});
            }
        }
        result.gameSeconds = Time::GameTime();
        result.frames = static_cast<long>(Time::FrameCount());
        result.ads = AdsShown();
        result.boardHash = BoardHash();
    }
    *out = std::move(result);
    return true;
}
