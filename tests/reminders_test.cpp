// Reminders outside a frame's reach: the reminder timer's run (due, not due, already shown, the
// schedule's lock, clicks), a click reaching the running game, and the real session bus with a
// notification server that answers and one that never does.
#include "support/Harness.h"
#include "support/LogCapture.h"

#include "platform/app/Paths.h"
#include "platform/sdk/LocalNotifications.h"
#include "platform/sdk/NotificationBus.h"
#include "platform/sdk/PendingReminders.h"
#include "platform/sdk/ReminderDelivery.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/time/WallClock.h"
#include "scenes/ServicesTemplate.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

using namespace platform;
using namespace platform::sdk;
using namespace std::chrono;

namespace
{

// A notification server at the interface: answers (or not) when pumped, like the real bus.
class FakeBus : public NotificationBus
{
public:
    // Answers replies to both calls. NeverAnswers opens and accepts notifications but queues no
    // reply, so the caller has to give up by its own timeout. NoBus fails at Open.
    enum class Server
    {
        Answers,
        NeverAnswers,
        NoBus,
    };
    explicit FakeBus(Server server = Server::Answers) : m_server(server) {}

    // True means only that the bus was reached. Whether a server is there comes later, through
    // onServer in a Pump, so callers cannot rely on an answer inside this call.
    bool Open() override
    {
        if (m_server == Server::NoBus) return false;
        if (m_server == Server::Answers)
            m_queue.push_back(
                [this]
                {
                    if (onServer) onServer(true);
                });
        return true;
    }
    // The title is recorded even when no answer will follow, so tests can see what was sent in
    // every mode. The return value is the request number, not the server's id.
    std::uint64_t Notify(const std::string& title, const std::string&) override
    {
        titles.push_back(title);
        const std::uint64_t request = m_nextRequest++;
        if (m_server == Server::Answers)
        {
            // Ids start at 100: the first title makes the size 1, so 100 + 1 - 1 = 100, and the
            // second gets 101. Requests count from 1, so mixing up the two numbers would show.
            const std::uint32_t id = 100 + static_cast<std::uint32_t>(titles.size()) - 1;
            // Request and id are captured by value because the reply runs in a later Pump, after
            // these locals are gone.
            m_queue.push_back(
                [this, request, id]
                {
                    if (onSent) onSent(request, id);
                });
        }
        return request;
    }
    // Each entry is taken out of the queue before it runs, because a callback may queue more while
    // running; the loop then delivers those in the same Pump.
    void Pump() override
    {
        while (!m_queue.empty())
        {
            auto next = std::move(m_queue.front());
            m_queue.pop_front();
            next();
        }
    }
    // Takes no real time: it delivers what is queued, moves the clock by the whole timeout and
    // lets the test act. The second Pump makes a click queued by onWait arrive within this same
    // wait.
    void Wait(milliseconds timeout) override
    {
        Pump();
        clock += timeout;
        if (onWait) onWait(*this);
        Pump();
    }
    // Queued instead of called directly, so the click arrives from inside a Pump. The id is not
    // checked, which lets tests click a notification this server never showed.
    void Click(std::uint32_t id)
    {
        m_queue.push_back(
            [this, id]
            {
                if (onAction) onAction(id);
            });
    }
    void Close(std::uint32_t id)
    {
        m_queue.push_back(
            [this, id]
            {
                if (onClosed) onClosed(id);
            });
    }

    std::vector<std::string> titles;
    // Virtual time that starts at zero, so a test reads the time waited as clock minus an empty
    // time_point.
    steady_clock::time_point clock{};
    std::function<void(FakeBus&)> onWait; // runs once per Wait, after the clock moved

private:
    Server m_server;
    std::deque<std::function<void()>> m_queue;
    std::uint64_t m_nextRequest = 1;
};

// 1,800,000,000 is 500,000 times 3600, so it falls exactly on an hour and the edges of the
// one-hour window can be tested to the second.
const system_clock::time_point kNow = system_clock::from_time_t(1'800'000'000); // on the hour, UTC

// Times are given relative to kNow, negative for the past. The data is built from the title, so an
// expected click on "due" must bring "Weekend_due".
ScheduledNotification Reminder(const std::string& title, system_clock::duration fromNow,
                               bool delivered = false)
{
    ScheduledNotification n;
    n.title = title;
    n.text = title + " text";
    n.data = "Weekend_" + title;
    n.channel = "channel_id";
    n.fireTime = kNow + fromNow;
    n.delivered = delivered;
    return n;
}

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One run of the timer in a directory of its own, with clock, launcher and bus replaced. The
// functions in `config` capture `this`, so the object must not be copied or moved while they are
// in use.
struct TimerRun
{
    test::TempDir dir;
    std::vector<std::string> opened;
    ReminderDeliveryConfig config;
    FakeBus bus;

    explicit TimerRun(FakeBus::Server server = FakeBus::Server::Answers) : bus(server)
    {
        config.stateDir = dir.Path();
        // Two clocks with separate jobs: this one decides what is due and stands still, while
        // `steady` measures the waiting and advances with the bus.
        config.now = [] { return kNow; };
        config.steady = [this] { return bus.clock; };
        // Stands in for starting the game: it records the data and reports success.
        config.open = [this](const std::string& data)
        {
            opened.push_back(data);
            return true;
        };
        ReminderFile file;
        // The window reaches from just after an hour ago up to and including now. "due" (-10 min)
        // and "on the hour" (0) fall inside; "an hour ago" lies on the excluded edge and "missed"
        // beyond it. "later" is still to come, and "marked" is in the window but already
        // delivered.
        file.pending = {Reminder("due", -minutes(10)),         Reminder("later", minutes(10)),
                        Reminder("marked", -minutes(5), true), Reminder("missed", -hours(2)),
                        Reminder("an hour ago", -hours(1)), // the last run's, on the hour
                        Reminder("on the hour", seconds(0))};
        // EXPECT and not ASSERT, because ASSERT returns from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(WriteReminderFile(Path(), file));
    }
    std::string Path() const { return dir.Path() + "/notifications.json"; }
    // Reads the disk anew at each call, so it shows what the run has written so far, even in the
    // middle of a run.
    ReminderFile Stored() const
    {
        ReminderFile file;
        std::string error;
        EXPECT_TRUE(ReadReminderFile(Path(), &file, &error)) << error;
        return file;
    }
    // Returns a pointer into `file`, valid only as long as that object lives, or null when no
    // title matches.
    const ScheduledNotification* Find(const ReminderFile& file, const std::string& title) const
    {
        for (const ScheduledNotification& n : file.pending)
            if (n.title == title) return &n;
        return nullptr;
    }
};

} // namespace

TEST(ReminderTimer, ShowsWhatCameDueInTheLastHourOnceThenWaitsFiveMinutesForAClick)
{
    TimerRun run;
    const DeliveryReport report = DeliverReminders(run.config, &run.bus);
    EXPECT_EQ(report.outcome, DeliveryOutcome::Shown);
    EXPECT_EQ(run.bus.titles, (std::vector<std::string>{"due", "on the hour"}));
    EXPECT_EQ(report.shown, 2);
    EXPECT_TRUE(run.opened.empty());
    EXPECT_GE(run.bus.clock - steady_clock::time_point{}, minutes(5)) << "waited the whole five minutes";
    // The extra seven seconds leave room for what comes before the wait for clicks, such as
    // hearing from the server.
    EXPECT_LT(run.bus.clock - steady_clock::time_point{}, minutes(5) + seconds(7));

    const ReminderFile file = run.Stored();
    // Delivered reminders stay in the file with their mark. That is how the next run within the
    // hour knows not to show them again.
    for (const char* title : {"due", "on the hour", "marked"})
    {
        ASSERT_NE(run.Find(file, title), nullptr) << title;
        EXPECT_TRUE(run.Find(file, title)->delivered) << title;
    }
    ASSERT_NE(run.Find(file, "later"), nullptr);
    EXPECT_FALSE(run.Find(file, "later")->delivered);
    // Unlike the delivered ones, a reminder that fell out of the window is removed from the file.
    EXPECT_EQ(run.Find(file, "missed"), nullptr) << "a miss older than the hour is never shown";
    EXPECT_EQ(run.Find(file, "an hour ago"), nullptr);
    // What was shown is written down with the server's id, the data and the end of the wait, so a
    // game started meanwhile can match a click to it.
    ASSERT_EQ(file.shown.size(), 2u);
    EXPECT_EQ(file.shown[0].serverId, 100u);
    EXPECT_EQ(file.shown[0].data, "Weekend_due");
    EXPECT_EQ(file.shown[0].until, kNow + minutes(5));

    SCOPED_TRACE("the next run within the hour shows nothing again");
    FakeBus again;
    // The waiting must follow the new bus: the clock of the old one no longer moves.
    run.config.steady = [&again] { return again.clock; };
    EXPECT_EQ(DeliverReminders(run.config, &again).outcome, DeliveryOutcome::NothingDue);
    EXPECT_TRUE(again.titles.empty());

    SCOPED_TRACE("an hour later the reminder due then is shown");
    // Now the window ends exactly at the moment "later" fires, which still counts as due. The
    // older ones within the hour are marked, so it is the only title shown.
    run.config.now = [] { return kNow + minutes(10); };
    EXPECT_EQ(DeliverReminders(run.config, &again).outcome, DeliveryOutcome::Shown);
    EXPECT_EQ(again.titles, (std::vector<std::string>{"later"}));
}

TEST(ReminderTimer, AClickStartsTheGameOnceUnlessAGameStartedMeanwhile)
{
    struct Case
    {
        const char* name;
        std::function<void(FakeBus&, TimerRun&)> player; // once, at the first wait for a click
        DeliveryOutcome outcome;
        std::vector<std::string> opened;
        // Whether the virtual clock should have reached the full five minutes. Dismissing both, or
        // a game taking over, ends the wait early; a foreign click does not.
        bool waitedItOut;
    };
    // Lives outside the cases because one of them fills it by reference and the lock must stay
    // held after that function returns, until the run has ended.
    std::unique_ptr<ScheduleLock> game;
    // Ids follow the order of showing: 100 is "due" and 101 is "on the hour". With two clicks in
    // the queue the first wins, so the game is opened once and with "Weekend_due".
    const Case cases[] = {
        {"a click on the second",
         [](FakeBus& b, TimerRun&) { b.Click(101); },
         DeliveryOutcome::Opened,
         {"Weekend_on the hour"},
         false},
        {"two clicks",
         [](FakeBus& b, TimerRun&) { b.Click(100), b.Click(101); },
         DeliveryOutcome::Opened,
         {"Weekend_due"},
         false},
        {"a click on someone else's",
         [](FakeBus& b, TimerRun&) { b.Click(7); },
         DeliveryOutcome::Shown,
         {},
         true},
        {"both dismissed: no need to wait",
         [](FakeBus& b, TimerRun&) { b.Close(100), b.Close(101); },
         DeliveryOutcome::Shown,
         {},
         false},
        {"a game started meanwhile takes the click itself",
         [&game](FakeBus& b, TimerRun& r)
         {
             game = std::make_unique<ScheduleLock>(r.dir.Path() + "/notifications.lock");
             // Succeeds only if the timer's run has let go of the lock before waiting for clicks,
             // which is what allows a game to start during those five minutes.
             ASSERT_TRUE(game->TryLock());
             b.Click(100);
         },
         DeliveryOutcome::Shown,
         {},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TimerRun run;
        bool once = false;
        run.bus.onWait = [&](FakeBus& b)
        {
            // The click has to come after the shown entries are on disk. Before that the run is
            // still sending, and a click would test a different moment than the wait for one.
            if (b.titles.empty() || once || run.Stored().shown.empty()) return; // still showing them
            once = true;
            c.player(b, run);
        };
        const DeliveryReport report = DeliverReminders(run.config, &run.bus);
        EXPECT_EQ(report.outcome, c.outcome);
        EXPECT_EQ(run.opened, c.opened);
        // Compares two booleans: whether five minutes passed, and whether they should have.
        EXPECT_EQ(run.bus.clock - steady_clock::time_point{} >= minutes(5), c.waitedItOut);
        // Releases the lock before this turn's directory goes away and before the next case
        // starts.
        game.reset();
    }
}

TEST(ReminderTimer, NothingShownWhileAGameHoldsTheLockAndEachDueOneLoggedWithoutAServer)
{
    {
        SCOPED_TRACE("a running game holds the schedule's lock");
        TimerRun run;
        ScheduleLock game(run.dir.Path() + "/notifications.lock");
        ASSERT_TRUE(game.TryLock());
        // Taken byte for byte, so that even rewriting the file with the same reminders in another
        // form would be noticed.
        const std::string before = ReadAll(run.Path());
        EXPECT_EQ(DeliverReminders(run.config, &run.bus).outcome, DeliveryOutcome::GameRunning);
        EXPECT_TRUE(run.bus.titles.empty());
        EXPECT_EQ(ReadAll(run.Path()), before);
    }
    struct Case
    {
        const char* name;
        FakeBus::Server server;
        // When false, a null bus is passed and the server kind in the row plays no part.
        bool busAtAll;
    };
    const Case cases[] = {
        {"no session bus", FakeBus::Server::NoBus, true},
        {"no bus object at all", FakeBus::Server::NoBus, false},
        {"a server that never answers", FakeBus::Server::NeverAnswers, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TimerRun run(c.server);
        test::LogCapture log;
        const DeliveryReport report = DeliverReminders(run.config, c.busAtAll ? &run.bus : nullptr);
        EXPECT_EQ(report.outcome, DeliveryOutcome::Logged);
        // One warning for the whole run, however many reminders are due, and then one debug line
        // for each of the two.
        EXPECT_EQ(log.Count(LogLevel::Warning, "no desktop notification server"), 1);
        EXPECT_EQ(log.Count(LogLevel::Debug, "REMINDERS: reminder: "), 2);
        // The temporary from Stored() lives to the end of this expression, so the pointer from
        // Find is still good when it is read.
        EXPECT_TRUE(run.Find(run.Stored(), "due")->delivered) << "offered once, even to the log";
        // No server gave out an id, so there is nothing a later click could be matched to.
        EXPECT_TRUE(run.Stored().shown.empty());
        EXPECT_LT(run.bus.clock - steady_clock::time_point{}, seconds(7)) << "no wait for clicks";
    }
    {
        SCOPED_TRACE("a damaged pending set: a warning, nothing shown");
        TimerRun run;
        // The temporary stream closes at the end of this statement, so the cut-off text is on disk
        // before the run reads it. "trunc" replaces the good file from the constructor.
        std::ofstream(run.Path(), std::ios::trunc) << "{\"pending\": [";
        test::LogCapture log;
        EXPECT_EQ(DeliverReminders(run.config, &run.bus).outcome, DeliveryOutcome::Damaged);
        EXPECT_EQ(log.Count(LogLevel::Warning, "damaged"), 1);
    }
}

namespace
{
// Counts the game's requests to bring its window forward.
class RaiseCounter : public AppHost
{
public:
    // The counter belongs to the test, because the application takes over the host itself and the
    // test keeps no other way to read it.
    explicit RaiseCounter(int* raised) : m_raised(raised) {}
    bool PumpEvents(Engine&) override { return true; }
    void RaiseWindow() override { ++*m_raised; }

private:
    int* m_raised;
};
} // namespace

TEST(LocalNotifications, AClickOnAReminderRaisesTheWindowAndReportsTheOpenOnce)
{
    test::TempDir dir;
    // The clock is shared by the whole process, so it is fixed before anything starts and given
    // back at the end; otherwise later tests would run at kNow.
    WallClock::SetFixed(kNow);
    {
        // The timer's run showed one a minute ago and still waits on it.
        Paths::EnsureDir(Paths::Resolve(dir.Path()).stateDir);
        ReminderFile file;
        // Entry 42 can still be clicked for four minutes. The wait for 43 ended a second ago, so a
        // click on it must do nothing.
        file.shown = {{42, "Friday_9", kNow + minutes(4)}, {43, "Friday_18", kNow - seconds(1)}};
        ASSERT_TRUE(WriteReminderFile(Paths::Resolve(dir.Path()).stateDir + "/notifications.json", file));
    }
    test::Harness h(test::HarnessConfig{.saveDir = dir.Path()});
    int raised = 0;
    h.App().SetHost(std::make_unique<RaiseCounter>(&raised));
    scenes::RegisterServices(h.App());
    LocalNotifications& service = SdkSystem::Current()->Notifications();
    auto owned = std::make_unique<FakeBus>();
    // Ownership moves to the service below, so this reference is taken first; it is how the test
    // still reaches the bus.
    FakeBus& bus = *owned;
    service.UseBus(std::move(owned));
    // The server's answer arrives only when the service pumps the bus, so Allowed needs some
    // frames.
    h.RunFrames(5);
    EXPECT_TRUE(service.HoldsScheduleLock());
    EXPECT_EQ(service.Permission(), PermissionStatus::Allowed);

    ScheduledNotification soon = Reminder("soon", seconds(30));
    soon.data = "Monday_Thursday_12";
    service.Schedule(soon);
    // One second past the fire time of 30 s, and still well inside the four minutes of entry 42.
    WallClock::Advance(seconds(31));
    h.RunFrames(2);
    ASSERT_EQ(bus.titles, (std::vector<std::string>{"soon"}));

    // Looks the events up again at each call, so it includes what was recorded since the last one.
    auto opens = [] { return SdkSystem::Current()->Sink().Find(RecordKind::Event, "open_game_by_"); };
    struct Click
    {
        const char* name;
        std::uint32_t id;
        const char* data; // null: nothing happens
    };
    // 100 is the first id the fake server gives out, here for "soon". 42 was never sent by this
    // service and is known only from the file.
    const Click clicks[] = {
        {"its own", 100, "Monday_Thursday_12"},
        {"one the timer's run showed", 42, "Friday_9"},
        {"one whose wait is over", 43, nullptr},
        {"another program's", 7, nullptr},
    };
    for (const Click& c : clicks)
    {
        SCOPED_TRACE(c.name);
        // Events and raises add up over the whole table, so each click is judged by the difference
        // it makes: one of each when data is expected, otherwise none.
        const size_t before = opens().size();
        const int raisedBefore = raised;
        bus.Click(c.id);
        h.RunFrames(2);
        ASSERT_EQ(opens().size(), before + (c.data ? 1 : 0));
        EXPECT_EQ(raised, raisedBefore + (c.data ? 1 : 0));
        if (c.data)
        {
            EXPECT_EQ(opens().back()->Text("notice_"), c.data);
        }
    }
    WallClock::Set(nullptr);
}

// --- the real session bus, on a private bus daemon (skipped where dbus-daemon is missing)

namespace
{
class PrivateBus
{
public:
    // Starts a daemon and points this process's session bus at it. The variable is process-wide,
    // so this object must come before any connection is opened and must outlive them; the tests
    // declare it first.
    PrivateBus()
    {
        if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) m_old = old;
        FILE* p = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        if (!p) return;
        char address[512] = {};
        char pid[64] = {};
        // Two lines are expected, the address first and then the process id, as the options ask.
        // If either is missing, m_pid stays 0, Up() is false and the test is skipped.
        if (std::fgets(address, sizeof address, p) && std::fgets(pid, sizeof pid, p))
        {
            std::string a = address;
            // fgets keeps the line end, which would otherwise become part of the address.
            while (!a.empty() && (a.back() == '\n' || a.back() == '\r'))
                a.pop_back();
            // Text that is not a number gives 0, which counts as no daemon.
            m_pid = std::atoi(pid);
            if (m_pid > 0 && !a.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", a.c_str(), 1);
        }
        ::pclose(p);
    }
    // The forked daemon outlives the pipe, so it has to be ended by its process id. The old
    // address is put back afterwards, or the variable removed if there was none.
    ~PrivateBus()
    {
        if (m_pid > 0) ::kill(m_pid, SIGTERM);
        if (m_old.empty())
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            setenv("DBUS_SESSION_BUS_ADDRESS", m_old.c_str(), 1);
    }
    bool Up() const { return m_pid > 0; }

private:
    std::string m_old;
    int m_pid = 0;
};

// A notification server on its own connection; it does anything only when Serve() is called,
// so one that is never served holds every call unanswered.
class Server
{
public:
    Server()
    {
        // Opens the bus named in the environment, so a PrivateBus must be up first. On failure the
        // constructor stops and Named() stays false, which the tests check.
        if (sd_bus_open_user(&m_bus) < 0 ||
            sd_bus_request_name(m_bus, "org.freedesktop.Notifications", 0) < 0)
            return;
        m_named = true;
        // Static because sd-bus keeps using the table after the call instead of copying it.
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("GetServerInformation", "", "ssss", &OnInfo, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", &OnNotify, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_SIGNAL("ActionInvoked", "us", 0),
            SD_BUS_VTABLE_END,
        };
        // `this` is handed over as user data and comes back as `self` in OnNotify.
        sd_bus_add_object_vtable(m_bus, &m_slot, "/org/freedesktop/Notifications",
                                 "org.freedesktop.Notifications", vtable, this);
    }
    ~Server()
    {
        // The object registration is dropped before the connection it belongs to. Both may be null
        // after a failed constructor: the slot call accepts that, and the bus is checked.
        sd_bus_slot_unref(m_slot);
        if (m_bus) sd_bus_close_unref(m_bus);
    }
    bool Named() const { return m_named; }
    void Serve()
    {
        // A positive result means something was handled and more may be waiting; zero means idle
        // and a negative value an error, and both end the loop. It never waits for new messages.
        while (sd_bus_process(m_bus, nullptr) > 0)
        {
        }
    }
    void Click(std::uint32_t id)
    {
        sd_bus_emit_signal(m_bus, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                           "ActionInvoked", "us", id, "default");
        // Sends the signal out at once, instead of leaving it queued until the connection is next
        // processed.
        sd_bus_flush(m_bus);
    }
    std::vector<std::string> summaries;

private:
    static int OnInfo(sd_bus_message* m, void*, sd_bus_error*)
    {
        return sd_bus_reply_method_return(m, "ssss", "test", "catjar", "1", "1.2");
    }
    static int OnNotify(sd_bus_message* m, void* self, sd_bus_error*)
    {
        const char* app = nullptr;
        std::uint32_t replaces = 0;
        const char* icon = nullptr;
        const char* summary = nullptr;
        // Only the first four fields are read; the rest of the message is left alone. The strings
        // belong to the message, so they are joined into one of our own before it goes away.
        if (sd_bus_message_read(m, "suss", &app, &replaces, &icon, &summary) < 0) return -EINVAL;
        auto* server = static_cast<Server*>(self);
        server->summaries.push_back(Str(app, "|", icon, "|", summary));
        // The id is the count after adding: the first notification gets 1 and the second 2, which
        // is what the tests click.
        return sd_bus_reply_method_return(m, "u", static_cast<std::uint32_t>(server->summaries.size()));
    }

    sd_bus* m_bus = nullptr;
    sd_bus_slot* m_slot = nullptr;
    bool m_named = false;
};

// One frame of the game's side; the server (when served) answers between frames.
void Frames(LocalNotifications& service, Server* server, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // A null server leaves every call unanswered while the service goes on.
        if (server) server->Serve();
        service.Update(WallClock::Now());
        // Real time, because the bus and its timeouts do not follow the fixed WallClock. 200
        // rounds of 5 ms make at least one second.
        std::this_thread::sleep_for(milliseconds(5));
    }
}
} // namespace

TEST(SessionBus, AHungServerHoldsNoFrameAndEndsInOneWarningWithTheRemindersLogged)
{
    PrivateBus daemon;
    if (!daemon.Up()) GTEST_SKIP() << "no dbus-daemon here";
    // It owns the well-known name, so calls are delivered to it, but nothing here ever serves
    // them.
    Server hung;
    ASSERT_TRUE(hung.Named());
    test::TempDir dir;
    WallClock::SetFixed(kNow);
    test::LogCapture log;
    {
        LocalNotifications service;
        // A short timeout of 300 ms keeps the test quick, and it must be longer than the single
        // frame checked first.
        service.Start(dir.Path(), "", MakeSessionBus(milliseconds(300)));
        for (const char* title : {"first", "second"})
        {
            // Due one second ago, so the first frame sends both.
            ScheduledNotification n = Reminder(title, seconds(-1));
            service.Schedule(n);
        }
        Frames(service, nullptr, 1);
        // Both reminders went out as calls and the frame returned before any answer or timeout.
        EXPECT_EQ(service.Delivered().size(), 2u);
        EXPECT_EQ(service.Permission(), PermissionStatus::Pending);
        EXPECT_EQ(log.Count(LogLevel::Warning, "no desktop notification server"), 0);
        // Up to a second of real time for a timeout of 300 ms; the loop ends as soon as the state
        // is settled.
        for (int i = 0; i < 200 && service.Permission() == PermissionStatus::Pending; ++i)
            Frames(service, nullptr, 1);
        // More frames after the verdict, so a warning repeated per frame or per reminder would
        // push the count above one.
        Frames(service, nullptr, 20);
        EXPECT_EQ(service.Permission(), PermissionStatus::Denied);
        EXPECT_EQ(log.Count(LogLevel::Warning, "no desktop notification server"), 1);
        EXPECT_EQ(log.Count(LogLevel::Debug, "NOTIFICATIONS: reminder: first"), 1);
        EXPECT_EQ(log.Count(LogLevel::Debug, "NOTIFICATIONS: reminder: second"), 1);
        service.Shutdown();
    }
    WallClock::Set(nullptr);
}

TEST(SessionBus, AServerThatAnswersShowsTheReminderAndItsClickComesBackWithTheData)
{
    PrivateBus daemon;
    if (!daemon.Up()) GTEST_SKIP() << "no dbus-daemon here";
    Server server;
    ASSERT_TRUE(server.Named());
    test::TempDir dir;
    WallClock::SetFixed(kNow);
    test::LogCapture log;
    {
        LocalNotifications service;
        std::vector<std::string> clicked;
        // Connected before Start, so no click can come too early to be recorded.
        SdkConnection c =
            service.onActivated.Connect([&](const std::string& data) { clicked.push_back(data); });
        service.Start(dir.Path(), "", MakeSessionBus());
        service.Schedule(Reminder("hello", seconds(-1)));
        for (int i = 0; i < 200 && server.summaries.empty(); ++i)
            Frames(service, &server, 1);
        // The server has seen the call by now, but its replies still have to travel back before
        // the permission is known and the id is tied to the reminder.
        Frames(service, &server, 10);
        EXPECT_EQ(service.Permission(), PermissionStatus::Allowed);
        EXPECT_EQ(server.summaries, (std::vector<std::string>{"CatJar|catjar|hello"}));
        // 1 is the id the server gave the first notification. The signal carries only this number,
        // so the data that comes back must be found by the service.
        server.Click(1);
        for (int i = 0; i < 200 && clicked.empty(); ++i)
            Frames(service, &server, 1);
        EXPECT_EQ(clicked, (std::vector<std::string>{"Weekend_hello"}));
        EXPECT_EQ(log.Count(LogLevel::Warning, "no desktop notification server"), 0);
        service.Shutdown();
    }
    WallClock::Set(nullptr);
}

namespace
{
// A notification server on a thread of its own (the timer's run waits on the bus itself): it
// answers, and once `clickAfter` notifications have come it clicks the last of them.
class ServerThread
{
public:
    explicit ServerThread(std::uint32_t clickAfter) : m_clickAfter(clickAfter)
    {
        // Without the name no thread is started; Stop copes with that because the thread is then
        // not joinable.
        if (!m_server.Named()) return;
        m_thread = std::thread(
            [this]
            {
                bool clicked = false;
                while (!m_stop)
                {
                    m_server.Serve();
                    // Ids equal the count, so m_clickAfter is also the id of the notification that
                    // completes it. The test is "at least" because one Serve may take in several,
                    // and `clicked` limits it to one signal.
                    if (!clicked && m_server.summaries.size() >= m_clickAfter)
                    {
                        m_server.Click(m_clickAfter);
                        clicked = true;
                    }
                    std::this_thread::sleep_for(milliseconds(2));
                }
            });
    }
    ~ServerThread() { Stop(); }
    // May be called more than once, and the destructor calls it again. The join is what makes the
    // summaries readable from the test's thread without a lock.
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    bool Named() const { return m_server.Named(); }
    // After Stop only.
    const std::vector<std::string>& Summaries() const { return m_server.summaries; }

private:
    Server m_server;
    std::uint32_t m_clickAfter;
    std::atomic<bool> m_stop{false};
    // Uses the members above it, so the destructor joins it before any of them is destroyed.
    std::thread m_thread;
};
} // namespace

TEST(SessionBus, TheTimersRunShowsThroughTheRealBusAndAClickOnOneOpensTheGameWithItsData)
{
    PrivateBus daemon;
    if (!daemon.Up()) GTEST_SKIP() << "no dbus-daemon here";
    // The click comes after the second notification and carries id 2, so "on the hour" is the one
    // opened and not "due".
    ServerThread server(2);
    ASSERT_TRUE(server.Named());
    TimerRun run;
    run.config.steady = nullptr; // the bus waits in real time here
    // Real seconds pass here, so a lost click fails the test after 20 s instead of holding it for
    // five minutes.
    run.config.clickWait = seconds(20);
    std::unique_ptr<NotificationBus> bus = MakeSessionBus();
    const DeliveryReport report = DeliverReminders(run.config, bus.get());
    // Must come before Summaries() is read; until then the thread may still be adding to them.
    server.Stop();
    EXPECT_EQ(report.outcome, DeliveryOutcome::Opened);
    EXPECT_EQ(run.opened, (std::vector<std::string>{"Weekend_on the hour"}));
    EXPECT_EQ(server.Summaries(),
              (std::vector<std::string>{"CatJar|catjar|due", "CatJar|catjar|on the hour"}));
    const ReminderFile file = run.Stored();
    ASSERT_EQ(file.shown.size(), 2u);
    // The real server's ids start at 1, so the second entry holds 2, the same number the click
    // carried.
    EXPECT_EQ(file.shown[1].serverId, 2u);
}
