// Lasting player state: the rank table, the popup slot, first-run grants, the day rollover,
// and the counter animations of coin and score labels.
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Toast.h"
#include "shop/ShopItems.h"
#include "state/DataManager.h"
#include "state/GlobalConfig.h"
#include "state/StoreNotice.h"
#include "state/UltillityString.h"
#include "support/FullDiskVfs.h"
#include "support/Harness.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sys/file.h>
#include <unistd.h>

using namespace platform;

namespace
{
// Reads the slots in order through RankScore; a slot without a score shows up as 0, so the result
// has the same length whatever was inserted.
std::vector<int> RankTable()
{
    std::vector<int> out;
    for (int i = 0; i < UserData::kRankSlots; ++i)
        out.push_back(DataManager::Ins()->user.RankScore(i));
    return out;
}

// Today takes no arguments, so the day it reports has to live outside it. Tests set this before
// building a GlobalConfig, because the day is compared during its set-up.
int g_today = 5;
int Today()
{
    return g_today;
}

// The object is inactive while the component is added and its day list filled, and is switched on
// only afterwards, so set-up tied to activation finds the list complete. The default of 3 days is
// just enough for the rollover test, whose third login looks at index 2.
GlobalConfig* MakeGlobalConfig(int days = 3)
{
    GameObject* o = GameObject::Create("GlobalConfig");
    o->SetActive(false);
    auto* config = o->AddComponent<GlobalConfig>();
    for (int i = 0; i < days; ++i)
        config->dailyToday.push_back(DailyData{i});
    o->SetActive(true);
    return config;
}
} // namespace

TEST(UserData, RankTableInsertion)
{
    test::Harness h;
    UserData& user = DataManager::Ins()->user;
    user.InsertRankScore(0); // zero never enters, even an empty table
    EXPECT_EQ(RankTable(), (std::vector<int>{0, 0, 0, 0, 0}));
    // After 100, 300, 200 and 300 the table reads 300, 300, 200, 100: equal scores each keep a
    // slot. The 50 takes the last free one, and the 60 inserted next pushes it out.
    for (int s : {100, 300, 200, 300, 50})
        user.InsertRankScore(s);
    EXPECT_EQ(RankTable(), (std::vector<int>{300, 300, 200, 100, 50}));
    user.InsertRankScore(60);
    EXPECT_EQ(RankTable(), (std::vector<int>{300, 300, 200, 100, 60}));
    user.InsertRankScore(10); // below every slot: unchanged
    EXPECT_EQ(RankTable(), (std::vector<int>{300, 300, 200, 100, 60}));
}

TEST(UserData, CoinsGoStraightToTheStore)
{
    test::Harness h;
    UserData& user = DataManager::Ins()->user;
    // Starting at -1 tells a callback that never ran from one that reported 0.
    int seenOld = -1, seenNew = -1;
    // The hook is static and the lambda refers to locals of this test, so it is set back to null
    // before they go out of scope. If AddCoin also called it, the checks would still see the
    // values of the later purchase.
    UserData::shopCoinLabelAnim = [&](int o, int n) { seenOld = o, seenNew = n; };
    user.AddCoin(120);
    user.AddCoinAnimShop(-120); // buying for exactly the balance leaves 0
    UserData::shopCoinLabelAnim = nullptr;
    EXPECT_EQ(user.coinUser(), 0);
    EXPECT_EQ(Saves().Load<int>("Coin", -1), 0);
    EXPECT_EQ(seenOld, 120);
    EXPECT_EQ(seenNew, 0);
}

TEST(GlobalConfig, PopupSlotKeepsTheFirstClaimant)
{
    test::Harness h;
    GlobalConfig* config = MakeGlobalConfig();
    config->SetupStatusOpeningPopup(PopupOpening::Setting);
    config->SetupStatusOpeningPopup(PopupOpening::Rank);
    EXPECT_EQ(config->popupOpening, PopupOpening::Setting);
    // Rank never got the slot, so closing Rank must not free it; only the close that names the
    // holder empties it.
    config->CloseStatusOpeningPopup(PopupOpening::Rank);
    EXPECT_EQ(config->popupOpening, PopupOpening::Setting);
    config->CloseStatusOpeningPopup(PopupOpening::Setting);
    EXPECT_EQ(config->popupOpening, PopupOpening::None);
}

TEST(GlobalConfig, FirstRunGrantsAndDayRollover)
{
    // The directory is declared outside the harness scopes, so it outlives them and every later
    // run opens the save that the run before it left.
    test::TempDir save;
    GlobalConfig::todayOfMonth = &Today;
    g_today = 5;
    {
        test::Harness h({.saveDir = save.Path()});
        // A fresh install before set-up: the table's defaults.
        EXPECT_EQ(Saves().Load<int>(UltillityString::SkinEquiped, 0), 0);
        EXPECT_EQ(Saves().Load<int>(UltillityString::LevelChallengeComplete, -1), -1);
        GlobalConfig* config = MakeGlobalConfig();
        EXPECT_TRUE(Saves().Load<bool>("SkinOwnerBrainrot", false));
        EXPECT_TRUE(Saves().Load<bool>("SkinOwnerEmojis", false));
        EXPECT_FALSE(Saves().Load<bool>("SkinOwnerBrainrotv2", false));
        // The default passed here is Emojis, the answer an unwritten key would give, so reading
        // Brainrot shows that set-up really stored a choice.
        EXPECT_EQ(Saves().Load<TYPEEMOJI>(UltillityString::SkinEquiped, TYPEEMOJI::Emojis),
                  TYPEEMOJI::Brainrot);
        EXPECT_FALSE(config->IsFirstOpenGame());
        EXPECT_EQ(DataManager::Ins()->user.TotalLoginDays(), 1);
        // The login count starts at 1 and the day list at 0: one login unlocks index 0 and leaves
        // index 1 locked.
        EXPECT_EQ(config->dailyToday[0].statsGiftDailyDay, StatsGiftDailyDay::Unlock);
        EXPECT_EQ(config->dailyToday[1].statsGiftDailyDay, StatsGiftDailyDay::Locked);
        EXPECT_TRUE(config->isDayNew());
        EXPECT_EQ(Saves().Load<int>("LastDayLog", 0), 5);
    }
    struct Step
    {
        int day;
        int expectedLogins;
    };
    // Same day again: nothing new; another day: one more; the 5th of a later month after the 5th
    // counts as the same day, as only the day number is compared.
    for (Step step : {Step{5, 1}, Step{6, 2}, Step{6, 2}, Step{5, 3}})
    {
        SCOPED_TRACE(step.day);
        // Each run goes on from the save of the one before, so the order of the steps matters.
        // Starting from marker 5 with 1 login, day 5 keeps 1, day 6 gives 2, day 6 again keeps 2,
        // and day 5 gives 3.
        g_today = step.day;
        test::Harness h({.saveDir = save.Path()});
        Saves().Save<bool>("isDayNew", false);
        GlobalConfig* config = MakeGlobalConfig();
        EXPECT_EQ(DataManager::Ins()->user.TotalLoginDays(), step.expectedLogins);
        // Turns the one-based login count into a list index. A step that expects a fourth login
        // would read past the three days MakeGlobalConfig makes by default.
        EXPECT_EQ(config->dailyToday[static_cast<size_t>(step.expectedLogins - 1)].statsGiftDailyDay,
                  StatsGiftDailyDay::Unlock);
        // Skins granted once: a later change of the equipped set is kept.
        Saves().Save<TYPEEMOJI>(UltillityString::SkinEquiped, TYPEEMOJI::Fruits);
    }
    // The hook is static and would otherwise carry the pretended day over into the next test.
    GlobalConfig::todayOfMonth = nullptr;
}

namespace
{
// Adds nothing of its own: StartRoutine is called on a component, and this gives the counter
// routines one to run on.
struct CounterHost : Component
{
};

// Runs a counter and records the text after every step.
std::vector<std::string> RunCount(test::Harness& h, const std::function<Routine(GlobalConfig&, Text*)>& make,
                                  Text** outText = nullptr)
{
    // Takes the existing config, so the caller has to have run MakeGlobalConfig first.
    GlobalConfig* config = GlobalConfig::Ins();
    GameObject* o = GameObject::Create("label");
    auto* text = o->AddComponent<Text>();
    // Not a number, so the first counted value registers as a change whatever it is, even 0.
    text->SetText("start");
    auto* host = o->AddComponent<CounterHost>();
    std::vector<std::string> seen;
    std::string last = text->GetText();
    bool done = false;
    // The wrapper is itself a coroutine and sets done once the counter has finished. It gets
    // everything as parameters because those are kept in the coroutine's frame, while captures
    // would live in the lambda object, a temporary that is gone after this statement.
    host->StartRoutine(
        [](Routine r, bool* d) -> Routine
        {
            co_await std::move(r);
            *d = true;
        }(make(*config, text), &done));
    // Looks once before any frame is run, in case starting the routine already changed the text.
    // Only changes are recorded, so a value shown twice in a row appears once in the result.
    if (text->GetText() != last) seen.push_back(last = text->GetText());
    // The limit of 400 frames turns a counter that never ends into a failed expectation instead of
    // a hanging test.
    for (int i = 0; i < 400 && !done; ++i)
    {
        h.RunFrames(1);
        if (text->GetText() != last) seen.push_back(last = text->GetText());
    }
    if (outText) *outText = text;
    return seen;
}
} // namespace

TEST(GlobalConfig, CounterValues)
{
    struct Case
    {
        int from, to;
        bool down;
        std::vector<int> shown;
    };
    // Going from 500 to 350 covers 150 in ten steps of 15, so the list runs 485, 470 and so on
    // down to 350, ten values in all.
    std::vector<int> subtract;
    for (int v = 485; v >= 350; v -= 15)
        subtract.push_back(v);
    // A count that has somewhere to go shows ten values, cut to whole numbers. From 0 to 7 the
    // step is 0.7, so 0.7, 1.4, 2.1 and 2.8 show as 0, 1, 2, 2. Downwards from 100000005 the step
    // is 0.5, and 100000004.5 and 100000004 both show as 100000004.
    const Case cases[] = {
        {0, 7, false, {0, 1, 2, 2, 3, 4, 4, 5, 6, 7}},
        {0, 100, false, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {120, 120, false, {}},
        {200, 100, false, {}}, // a target below the start counts nothing
        {500, 350, true, subtract},
        // Steps below one at large values still end, on the target.
        {16777216,
         16777219,
         false,
         {16777216, 16777216, 16777216, 16777217, 16777217, 16777217, 16777218, 16777218, 16777218,
          16777219}},
        {std::numeric_limits<int>::max() - 2,
         std::numeric_limits<int>::max(),
         false,
         {2147483645, 2147483645, 2147483645, 2147483645, 2147483646, 2147483646, 2147483646, 2147483646,
          2147483646, 2147483647}},
        {100000005,
         100000000,
         true,
         {100000004, 100000004, 100000003, 100000003, 100000002, 100000002, 100000001, 100000001, 100000000,
          100000000}},
    };
    // The large cases need more precision than a float has: from 16777216, which is 2 to the power
    // 24, a float cannot hold a step of 0.3 and the count would stand still. The case that ends on
    // the largest int also requires that no step goes beyond it.
    for (const auto& c : cases)
        EXPECT_EQ(GlobalConfig::CounterValues(c.from, c.to, c.down), c.shown) << c.from << " -> " << c.to;
}

TEST(GlobalConfig, CounterRoutinesStepEveryTwentiethSecondAndSettle)
{
    test::Harness h;
    MakeGlobalConfig();
    Text* text = nullptr;
    auto up = [](GlobalConfig& c, Text* t) { return c.IEShowAnimRunTextCurrencyMulti(0, 100, t, nullptr); };
    EXPECT_EQ(RunCount(h, up, &text).back(), "100");
    // The routine has reported its last value by now; the extra time lets the scale and colour
    // come to rest before they are checked.
    h.RunSeconds(1.1);
    EXPECT_NEAR(text->Owner()->LocalScale().x, 0.5f, 1e-4f);
    EXPECT_EQ(text->GetColor(), Color::White());

    // At once when there is nothing to count: the target shows and the text settles.
    auto same = [](GlobalConfig& c, Text* t)
    { return c.IEShowAnimRunTextCurrencyMulti(120, 120, t, nullptr); };
    EXPECT_EQ(RunCount(h, same, &text), (std::vector<std::string>{"120"}));

    auto down = [](GlobalConfig& c, Text* t) { return c.IEShowAnimRunTextCurrencySubtract(500, 350, t); };
    auto seen = RunCount(h, down, &text);
    // The first text seen is already one step down, 500 - 15 = 485; the starting value itself is
    // not shown.
    EXPECT_EQ(seen.front(), "485");
    EXPECT_EQ(seen.back(), "350");
    EXPECT_EQ(text->GetColor(), Color::White());

    // The one-time kind ends on the colour the text had, at its own scale.
    auto once = [](GlobalConfig& c, Text* t)
    {
        // Colour and scale are set before the routine is made, so the counter meets them as the
        // label's own look. Both differ from the white and 0.5 that the multi kind settles on, so
        // a mix-up of the two kinds would show.
        t->SetColor(Color::Hex(0x336699));
        t->Owner()->SetLocalScale({2, 2, 1});
        return c.IEShowAnimRunTextCurrencyOneTimes(0, 50, t, nullptr);
    };
    RunCount(h, once, &text);
    h.RunSeconds(1.1);
    EXPECT_EQ(text->GetColor(), Color::Hex(0x336699));
    EXPECT_NEAR(text->Owner()->LocalScale().x, 2.0f, 1e-4f);
}

TEST(GlobalConfig, CounterStopsWhileGameTimeIsStopped)
{
    test::Harness h;
    MakeGlobalConfig();
    GameObject* o = GameObject::Create("label");
    auto* text = o->AddComponent<Text>();
    auto* host = o->AddComponent<CounterHost>();
    // Started directly and not through RunCount, which would run the counter to its end; this test
    // has to stop it halfway.
    host->StartRoutine(GlobalConfig::Ins()->IEShowAnimRunTextCurrencyMulti(0, 100, text, nullptr));
    h.RunSeconds(0.12);
    std::string before = text->GetText();
    EXPECT_FALSE(before.empty());
    // With the scale at zero the harness still runs frames for a second, but the text must not
    // move. The colour staying green shows that the label has not settled either.
    Time::SetScale(0.0f);
    h.RunSeconds(1.0);
    EXPECT_EQ(text->GetText(), before);
    EXPECT_EQ(text->GetColor(), Color::Green());
    // The scale is set through a static call, so putting it back serves the tests that follow as
    // well as this one. The interrupted count then has to go on to its target.
    Time::SetScale(1.0f);
    h.RunSeconds(1.0);
    EXPECT_EQ(text->GetText(), "100");
}

TEST(GlobalConfig, LosingTheSettingsFileNeverMovesLoginProgress)
{
    namespace fs = std::filesystem;
    struct Case
    {
        const char* name;
        // Gets the path of the settings file after the loop below has cleared it, so a case has to
        // cope with nothing being there; fs::remove on a missing path simply returns false.
        void (*damage)(const std::string& settingsPath);
    };
    const Case kCases[] = {
        {"removed", [](const std::string& p) { fs::remove(p); }},
        {"zero bytes", [](const std::string& p) { std::ofstream(p, std::ios::trunc); }},
        {"not a database", [](const std::string& p) { std::ofstream(p, std::ios::trunc) << "garbage"; }},
        // Root ignores file modes, so an unusable location stands in for a read-only file.
        {"unusable",
         [](const std::string& p)
         {
             // create_directory cannot replace a file, so whatever holds the name goes first.
             // Afterwards the path is a directory and cannot be opened as a database.
             fs::remove(p);
             fs::create_directory(p);
         }},
    };
    GlobalConfig::todayOfMonth = &Today;
    g_today = 9;
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        test::TempDir save;
        {
            test::Harness h({.saveDir = save.Path()});
            MakeGlobalConfig();
            ASSERT_EQ(DataManager::Ins()->user.TotalLoginDays(), 1);
        }
        // Repeated because a login wrongly granted at a start would add up. The day stays 9
        // throughout, so the count has to remain 1 in all three runs.
        for (int run = 0; run < 3; ++run)
        {
            // The -wal and -shm companions go too: SQLite could otherwise bring back settings from
            // a leftover log, and the loss would not be complete. This also clears the empty
            // directory that the last case leaves behind.
            for (const char* suffix : {"", "-wal", "-shm"})
                fs::remove(save.Path() + "/settings.db" + suffix);
            c.damage(save.Path() + "/settings.db");
            test::Harness h({.saveDir = save.Path()});
            GlobalConfig* config = MakeGlobalConfig();
            EXPECT_EQ(DataManager::Ins()->user.TotalLoginDays(), 1);
            EXPECT_EQ(config->dailyToday[1].statsGiftDailyDay, StatsGiftDailyDay::Locked);
        }
    }
    GlobalConfig::todayOfMonth = nullptr;
}

TEST(GlobalConfig, ADayMarkerInTheSettingsFileIsCarriedOverOnce)
{
    test::TempDir save;
    GlobalConfig::todayOfMonth = &Today;
    g_today = 12;
    {
        test::Harness h({.saveDir = save.Path()});
        Saves().Save<int>("Login", 4);
        // The marker is put only into the settings store and matches today's 12, while the save
        // store has 4 logins and no marker. Set-up has to find it there, count no new login, and
        // copy it into the save store.
        Settings().SetInt("LastDayLog", 12);
        Settings().Flush();
        MakeGlobalConfig();
        EXPECT_EQ(DataManager::Ins()->user.TotalLoginDays(), 4) << "the same day as the old marker";
        EXPECT_EQ(Saves().Load<int>("LastDayLog", 0), 12);
        // A later change in the settings store is no longer read.
        Settings().SetInt("LastDayLog", 3);
        Settings().Flush();
    }
    test::Harness h({.saveDir = save.Path()});
    MakeGlobalConfig();
    EXPECT_EQ(DataManager::Ins()->user.TotalLoginDays(), 4);
    GlobalConfig::todayOfMonth = nullptr;
}

TEST(StoreNotice, EveryStoreLossIsLoggedAndToldOnScreen)
{
    namespace fs = std::filesystem;
    struct Case
    {
        const char* name;
        const char* file; // under the save dir; "" for an unusable save dir
        const char* bytes;
        const char* notice; // part of the toast; "" for none
        const char* line;   // part of the logged line
    };
    const Case kCases[] = {
        {"sound stores", nullptr, "", "", ""},
        {"zero-byte save store", "save.db", "", "progress could not be read", "zero bytes"},
        {"damaged save store", "save.db", "not a database at all, just text", "progress could not be read",
         "moved aside"},
        {"zero-byte settings", "settings.db", "", "settings could not be read", "zero bytes"},
        {"unusable location", "", "", "will not be kept", "in-memory"},
        {"a second running copy", "catjar.lock", "", "already running", "another copy"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        std::string saveDir = dir.Path();
        // A null file means the directory is left alone, so the pointer is tested before its first
        // character is read. An empty name stands for the unusable location, any other names the
        // file to plant.
        if (c.file && !*c.file)
        {
            std::ofstream(dir.Path() + "/plain") << "x";
            saveDir = dir.Path() + "/plain/catjar"; // no directory can be made here
        }
        else if (c.file)
            std::ofstream(dir.Path() + "/" + c.file, std::ios::binary) << c.bytes;
        // The first copy's lock, held as another process would hold it.
        int lock = -1;
        if (c.file && std::string(c.file) == "catjar.lock")
        {
            // flock belongs to the open file description, not to the process, so a second open of
            // the same file collides with this one even inside this process. LOCK_NB makes a
            // failure show at once instead of blocking the test.
            lock = ::open((dir.Path() + "/catjar.lock").c_str(), O_RDWR | O_CREAT, 0600);
            ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
        }
        // Capturing starts before the harness, because the stores write their lines while they are
        // being opened.
        test::LogCapture log;
        test::Harness h({.game = true, .saveDir = saveDir});
        h.RunFrames(2);
        // Closing the descriptor gives the lock up again. The frames have run by then, so the
        // start itself met a held lock.
        if (lock >= 0) ::close(lock);
        if (!*c.notice)
        {
            EXPECT_EQ(Toast::Current(), "");
            continue;
        }
        EXPECT_NE(Toast::Current().find(c.notice), std::string::npos) << Toast::Current();
        EXPECT_TRUE(log.Has(LogLevel::Warning, {c.line}) || log.Has(LogLevel::Error, {c.line})) << log.Text();
        h.RunSeconds(2.5);
        EXPECT_EQ(Toast::Current(), "") << "a short toast goes by itself";
    }
}

namespace
{
// A value as the save file holds it now, through a connection of its own ("<none>" when absent).
std::string FileValue(const std::string& dir, const std::string& key)
{
    sqlite3* db = nullptr;
    // Stays in place when the open or the prepare fails, so the caller sees a failure as such and
    // not as a missing key.
    std::string value = "<error>";
    // A connection of its own sees only what has been committed to the file, not what a SaveStore
    // still holds in memory. The disk-full test relies on that difference.
    if (sqlite3_open_v2((dir + "/save.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* select = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM save WHERE key = ?1", -1, &select, nullptr) ==
            SQLITE_OK)
        {
            sqlite3_bind_text(select, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            int rc = sqlite3_step(select);
            value = rc == SQLITE_ROW    ? reinterpret_cast<const char*>(sqlite3_column_text(select, 0))
                    : rc == SQLITE_DONE ? "<none>"
                                        : "<error>";
        }
        // The column text belongs to the statement, so it is copied into value before this. The
        // statement also has to go before the connection, since sqlite3_close refuses while one is
        // left; finalizing a null one does nothing.
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
    return value;
}
} // namespace

TEST(StoreNotice, ADiskThatFillsDuringPlayIsToldOnceAndTheLastGoodStateStays)
{
    test::FullDiskVfs disk; // first: the stores open through it, and it outlives them
    test::TempDir dir;
    {
        test::LogCapture log;
        test::Harness h({.game = true, .saveDir = dir.Path()});
        // Each toast once, as it appears, while progress is made: a coin won, a setting changed.
        std::vector<std::string> notices;
        std::string shown;
        // One round saves a coin count and a setting, flushes, and then runs ten frames. Both
        // stores get base + i, so play(50, 1000) ends on 1049.
        auto play = [&](int rounds, int base)
        {
            for (int i = 0; i < rounds; ++i)
            {
                Saves().Save<int>("Coin", base + i);
                Settings().SetInt("Marker", base + i);
                Settings().Flush();
                for (int f = 0; f < 10; ++f)
                {
                    h.RunFrames(1);
                    // A toast that stays up is recorded once. Because shown also follows the text
                    // back to empty, the same message appearing again later counts as a new
                    // notice.
                    if (std::string now = Toast::Current(); !now.empty() && now != shown)
                        notices.push_back(now);
                    shown = Toast::Current();
                }
            }
        };
        // Puts 777 into the file while there is still space; this is the last good state checked
        // further down.
        play(1, 777);
        ASSERT_TRUE(notices.empty()) << notices.front();

        disk.SetFull(true);
        play(50, 1000);
        ASSERT_GT(disk.RefusedWrites(), 50);
        ASSERT_EQ(notices.size(), 1u) << "told every write, or never";
        EXPECT_NE(notices[0].find("disk is full"), std::string::npos) << notices[0];
        // Fifty rounds failed in both stores, yet each store may log only one error for the whole
        // run of failures.
        EXPECT_EQ(log.Count(LogLevel::Error, "save.db"), 1) << log.Text();
        EXPECT_EQ(log.Count(LogLevel::Error, "settings.db"), 1) << log.Text();
        // A purchase while the disk is full: the game goes on with it, the file keeps its last
        // good state.
        const std::string owner = std::string(UltillityString::BGOwner) + "3";
        // The fifty rounds left 1049 coins in memory, so a price of 49 brings the balance to 1000
        // while the file still says 777.
        ASSERT_TRUE(ShopPurchase(owner, 49));
        EXPECT_EQ(DataManager::Ins()->user.coinUser(), 1000);
        EXPECT_TRUE(Saves().Load<bool>(owner, false));
        EXPECT_EQ(FileValue(dir.Path(), "Coin"), "777");
        EXPECT_EQ(FileValue(dir.Path(), owner), "<none>");

        // Space freed: the next save lands what waited, the waiting settings land with the next flush.
        disk.SetFull(false);
        // The new save replaces the waiting coin value, so the file goes from 777 straight to
        // 2000. The purchase has no newer value and must arrive with it.
        play(1, 2000);
        EXPECT_EQ(FileValue(dir.Path(), "Coin"), "2000");
        EXPECT_EQ(FileValue(dir.Path(), owner), "1") << "the purchase made while full was lost";
        EXPECT_TRUE(log.Has(LogLevel::Warning, {"save.db", "work again"})) << log.Text();
        // Full again soon after: the player was just told, so only the log hears it.
        disk.SetFull(true);
        play(10, 3000);
        EXPECT_EQ(notices.size(), 1u);
        disk.SetFull(false);
        play(1, 4000);
        // Long after, a new run of failures is told again.
        h.RunSeconds(StoreWriteWatch::kQuietSeconds);
        disk.SetFull(true);
        play(3, 5000);
        ASSERT_EQ(notices.size(), 2u);
        EXPECT_EQ(notices[1], notices[0]);
        disk.SetFull(false);
        play(1, 6000);
    }
    // What landed is in sound files.
    for (const char* name : {"/save.db", "/settings.db"})
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2((dir.Path() + name).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* check = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") << name;
        sqlite3_finalize(check);
        sqlite3_close(db);
    }
    SaveStore saves(dir.Path() + "/save.db");
    EXPECT_EQ(saves.Load<int>("Coin", 0), 6000);
    EXPECT_TRUE(saves.Load<bool>(std::string(UltillityString::BGOwner) + "3", false));
    SettingsStore settings(dir.Path() + "/settings.db");
    EXPECT_EQ(settings.GetInt("Marker"), 6000);
}

TEST(UserData, StoredCountersSaturateAndADamagedCountIsRepaired)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Case
    {
        const char* key;
        int stored;
        int add;      // coins added (Coin), else 0
        int expected; // read back after the start and the addition
        bool warned;
    };
    // The coin sums would leave the int range or go below zero, and stop at the largest int and at
    // 0, with no warning. The start adds one to CountOpenGame: the largest int stays as it is,
    // while -7 is first repaired to 0 and then counted, giving 1. Warnings are expected only where
    // the stored value itself was out of range.
    const Case kCases[] = {
        {"Coin", kMax - 2, 5, kMax, false}, {"Coin", 10, std::numeric_limits<int>::min(), 0, false},
        {"Coin", -5, 0, 0, true},           {"Login", -3, 0, 0, true},
        {"Login", kMax, 0, 100000, true},   {"CountOpenGame", kMax, 0, kMax, false},
        {"CountOpenGame", -7, 0, 1, true},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        test::TempDir dir;
        {
            test::Harness h({.saveDir = dir.Path()});
            // Written by a plain harness first, so that the game start below finds the value
            // already in the file.
            Saves().Save<int>(c.key, c.stored);
            Saves().Save<int>("LastDayLog", 0); // no rollover: Login is only read
        }
        test::LogCapture log;
        // Returns the same 0 that was stored as LastDayLog, so the start sees no new day and adds
        // no login.
        GlobalConfig::todayOfMonth = [] { return 0; };
        test::Harness h({.game = true, .saveDir = dir.Path()});
        h.RunFrames(2); // the ad service counts the start
        UserData& user = DataManager::Ins()->user;
        if (c.add) user.AddCoin(c.add);
        int read = std::string(c.key) == "Coin"    ? user.coinUser()
                   : std::string(c.key) == "Login" ? user.TotalLoginDays()
                                                   : Saves().Load<int>(c.key, 0);
        EXPECT_EQ(read, c.expected);
        // Reading the store directly shows that the corrected value was written back and not
        // merely corrected on the way out.
        EXPECT_EQ(Saves().Load<int>(c.key, -1), c.expected) << "the store holds the sane value";
        EXPECT_EQ(log.Has(LogLevel::Warning, {c.key, std::to_string(c.stored)}), c.warned) << log.Text();
        GlobalConfig::todayOfMonth = nullptr;
    }
}
