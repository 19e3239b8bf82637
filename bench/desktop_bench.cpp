// The desktop calls a game frame makes, each timed alone on the main thread: a reminder coming due
// (its Notify call to the notification server and the write of the pending set, 80 reminders)
// with a server that answers, one that never does and no bus at all; the write of a fresh 30-day
// schedule; the link opener starting a program. Counters: "median_us", "max_us", and "over_1ms",
// the frames over the 1 ms a desktop call may take, and "p99_us". The server runs on a private dbus-daemon
// (skipped where there is none).

#include "platform/sdk/LinkOpener.h"
#include "platform/sdk/LocalNotifications.h"
#include "platform/sdk/NotificationBus.h"
#include "platform/time/WallClock.h"
#include "support/Harness.h"

#include <benchmark/benchmark.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace platform;
using namespace platform::sdk;
using Clock = std::chrono::steady_clock;

namespace
{

// One fixed instant serves as the wall clock, the base of the fire times and the argument of
// Update, so what is due depends only on the offset a reminder is given.
const std::chrono::system_clock::time_point kNow = std::chrono::system_clock::from_time_t(1'800'000'000);

// A dbus-daemon of the run's own, for every benchmark here.
struct PrivateBus
{
    int pid = 0;
    // Reads the address and then the pid, one line each; --fork lets the launching command end, so
    // pclose does not wait for the daemon. The address goes into the environment, where
    // sd_bus_open_user looks for it. On failure pid stays 0.
    PrivateBus()
    {
        FILE* p = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        if (!p) return;
        char address[512] = {};
        char pidText[64] = {};
        if (std::fgets(address, sizeof address, p) && std::fgets(pidText, sizeof pidText, p))
        {
            std::string a = address;
            while (!a.empty() && (a.back() == '\n' || a.back() == '\r'))
                a.pop_back();
            pid = std::atoi(pidText);
            if (pid > 0) setenv("DBUS_SESSION_BUS_ADDRESS", a.c_str(), 1);
        }
        ::pclose(p);
    }
    ~PrivateBus()
    {
        if (pid > 0) ::kill(pid, SIGTERM);
    }
};

// Started by the first call and kept until the process exits, so the answering and the hung runs
// share one daemon; a run of kNoBus alone starts none.
PrivateBus& Daemon()
{
    static PrivateBus bus;
    return bus;
}

// The notification server on its own thread; a hung one takes the name and never reads a message.
class Server
{
public:
    explicit Server(bool answers) : m_answers(answers)
    {
        if (sd_bus_open_user(&m_bus) < 0 ||
            sd_bus_request_name(m_bus, "org.freedesktop.Notifications", 0) < 0)
            return;
        // Static because sd-bus keeps a pointer to the table while the object is registered.
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("GetServerInformation", "", "ssss", &OnInfo, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", &OnNotify, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END,
        };
        sd_bus_add_object_vtable(m_bus, nullptr, "/org/freedesktop/Notifications",
                                 "org.freedesktop.Notifications", vtable, this);
        m_ready = true;
        if (m_answers)
            m_thread = std::thread(
                [this]
                {
                    while (!m_stop)
                    {
                        while (sd_bus_process(m_bus, nullptr) > 0)
                        {
                        }
                        // Waits at most 10 ms (10,000 us), so m_stop is noticed soon even with no
                        // traffic.
                        sd_bus_wait(m_bus, 10'000);
                    }
                });
    }
    ~Server()
    {
        // The thread must be joined before the bus is closed, since it processes messages on it; a
        // hung server has no thread to join.
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_bus) sd_bus_close_unref(m_bus);
    }
    bool Ready() const { return m_ready; }

private:
    static int OnInfo(sd_bus_message* m, void*, sd_bus_error*)
    {
        return sd_bus_reply_method_return(m, "ssss", "bench", "catjar", "1", "1.2");
    }
    // Answers with ids 1, 2, 3 and so on; self is the Server given at registration, and only its
    // thread touches m_ids, so no lock is needed.
    static int OnNotify(sd_bus_message* m, void* self, sd_bus_error*)
    {
        return sd_bus_reply_method_return(m, "u", ++static_cast<Server*>(self)->m_ids);
    }

    bool m_answers;
    sd_bus* m_bus = nullptr;
    bool m_ready = false;
    std::atomic<bool> m_stop{false};
    std::uint32_t m_ids = 0;
    std::thread m_thread;
};

struct Samples
{
    std::vector<double> us;
    void Add(Clock::time_point start)
    {
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    void Report(benchmark::State& state)
    {
        if (us.empty()) return;
        std::vector<double> sorted = us;
        std::sort(sorted.begin(), sorted.end());
        // Both indexes stay below the size for a non-empty list: 1200 samples give index 600, the
        // upper of the two middle ones, and 1188 for the 99th percentile.
        state.counters["median_us"] = sorted[sorted.size() / 2];
        state.counters["p99_us"] = sorted[sorted.size() * 99 / 100];
        state.counters["max_us"] = sorted.back();
        state.counters["over_1ms"] =
            static_cast<double>(std::count_if(us.begin(), us.end(), [](double v) { return v > 1000.0; }));
    }
};

ScheduledNotification Reminder(int i, std::chrono::seconds fromNow)
{
    ScheduledNotification n;
    n.title = "Your cat misses you " + std::to_string(i);
    n.text = "Three new pieces wait in the jar. Come and merge them!";
    n.data = "Monday_Thursday_" + std::to_string(i % 24);
    n.channel = "channel_id";
    n.fireTime = kNow + fromNow;
    return n;
}

enum ServerKind
{
    kAnswers,
    kHung,
    kNoBus,
};

// Takes four samples per iteration: the frame in which a reminder comes due and three later ones.
// Of the 1200 samples in 300 iterations 900 are later frames, so the median speaks mostly for
// those, while the reported iteration time is the due frame alone.
void BM_ReminderDueFrame(benchmark::State& state)
{
    const auto kind = static_cast<ServerKind>(state.range(0));
    // Declared before the service so that it is destroyed after it.
    std::unique_ptr<Server> server;
    if (kind != kNoBus)
    {
        if (Daemon().pid <= 0)
        {
            state.SkipWithError("no dbus-daemon");
            return;
        }
        server = std::make_unique<Server>(kind == kAnswers);
        if (!server->Ready())
        {
            state.SkipWithError("the server could not take its name");
            return;
        }
    }
    test::TempDir dir;
    WallClock::SetFixed(kNow);
    LocalNotifications service;
    service.Start(dir.Path(), "", kind == kNoBus ? nullptr : MakeSessionBus());
    // These fire 24 to 103 hours after kNow, so none comes due while the clock stands still.
    for (int i = 0; i < 80; ++i)
        service.Schedule(Reminder(i, std::chrono::hours(24 + i)));
    service.Update(kNow); // the schedule's first write, outside the measure
    for (int i = 0; i < 50; ++i)
    {
        service.Update(kNow);
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // the server's answer comes in
    }
    Samples samples;
    int i = 0;
    for (auto _ : state)
    {
        service.Schedule(Reminder(i++, std::chrono::seconds(0)));
        const auto start = Clock::now();
        service.Update(kNow); // Notify, and the pending set written
        samples.Add(start);
        // Must come before the pump samples, as it takes the last one added; the library wants
        // seconds.
        state.SetIterationTime(samples.us.back() / 1e6);
        for (int k = 0; k < 3; ++k)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const auto pump = Clock::now();
            service.Update(kNow); // the frames after: answers pumped
            samples.Add(pump);
        }
    }
    samples.Report(state);
    state.counters["permission"] = static_cast<double>(service.Permission());
    service.Shutdown();
    WallClock::Set(nullptr);
}

// Times only the Update that follows a full replacement of the schedule; the cancelling and the 80
// calls to Schedule stay outside the clock.
void BM_ScheduleWriteFrame(benchmark::State& state)
{
    test::TempDir dir;
    WallClock::SetFixed(kNow);
    LocalNotifications service;
    service.Start(dir.Path(), "", nullptr);
    Samples samples;
    for (auto _ : state)
    {
        service.CancelAllPending();
        for (int i = 0; i < 80; ++i)
            service.Schedule(Reminder(i, std::chrono::hours(24 + i)));
        const auto start = Clock::now();
        service.Update(kNow);
        samples.Add(start);
        state.SetIterationTime(samples.us.back() / 1e6);
    }
    samples.Report(state);
    WallClock::Set(nullptr);
}

// The first sample, which is also the reported time, holds the start of the program and a Reap
// that may come too early to find it ended; the second, after 2 ms, is a Reap alone.
void BM_LinkOpenerFrame(benchmark::State& state)
{
    LinkOpener links;
    Samples samples;
    std::string error;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        links.Spawn({"true"}, &error);
        links.Reap();
        samples.Add(start);
        state.SetIterationTime(samples.us.back() / 1e6);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto reap = Clock::now();
        links.Reap();
        samples.Add(reap);
    }
    samples.Report(state);
}

} // namespace

// Manual time leaves the sleeps out of the result. The fixed count keeps the library from adding
// iterations until the short measured times reach its minimum, which the sleeps would make slow.
BENCHMARK(BM_ReminderDueFrame)
    ->ArgName("server")
    ->Arg(kAnswers)
    ->Arg(kHung)
    ->Arg(kNoBus)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);
BENCHMARK(BM_ScheduleWriteFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_LinkOpenerFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

BENCHMARK_MAIN();
