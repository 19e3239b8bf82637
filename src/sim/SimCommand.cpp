/*
 * Reads the command line, plays a batch of seeded games or ad-policy runs, and reports them as
 * JSON lines. SimMain parses into SimOptions, then either hands over to AdPolicyMain or expands
 * the options into a list of specs, where a game is known by its position from then on. Both paths
 * play in this process for one job, or in forked workers that send indexed lines back through
 * pipes. A Collector restores the order and keeps the lines, from which the summary or the table
 * is computed. The exit status is 2 for bad arguments or an unreadable config, 1 for other
 * failures.
 */
#include "sim/SimCommand.h"

#include "sim/AdPolicySim.h"
#include "sim/Replay.h"
#include "sim/SimBot.h"
#include "sim/SimGame.h"

#include <nlohmann/json.hpp>

#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Holds the defaults as well as the parsed values: Parse writes only the fields whose options
// appear, and the code after it takes the struct as const.
struct SimOptions
{
    int games = 100;
    std::uint64_t seed = 1;
    std::string mode = "core";
    // Both ends are inclusive, and --level sets them to the same number. They matter only in
    // challenge mode; GameList gives core games level 0.
    int levelFrom = 1, levelTo = 1;
    std::string bot = "greedy";
    int jobs = 0; // 0: one per core
    double maxSeconds = 600.0;
    // Empty means not given. In an ad-policy run without --compare, the empty string becomes the
    // single column named "defaults".
    std::string remoteConfig;
    std::string ads;
    std::string out = "-";
    // The sandbox's expected failures (no fill...) are logged as errors: a thousand games of them
    // would bury the progress line.
    platform::LogLevel logLevel = platform::LogLevel::None;
    bool help = false;
    // --ad-policy
    bool adPolicy = false;
    double hours = 1.0;
    // When this holds anything, an ad-policy run takes its configs from here alone and does not
    // look at remoteConfig.
    std::vector<std::string> compare;
    std::string conversion;
    PlayerModel model;
    // Only the ad-policy path reads this: its table always goes to stdout, so it opens a file only
    // for an --out that was really given and is not "-".
    bool outGiven = false;
};

// The defaults quoted in this text are typed by hand, so a changed default in SimOptions needs the
// same change here.
const char* kHelp =
    "Usage: catjar sim [options]\n"
    "\n"
    "Plays seeded games headless with a bot and writes one JSON line per game, then a summary line.\n"
    "Game i uses seed S+i: `catjar sim --games 1 --seed S+i` plays that one game again.\n"
    "\n"
    "Options:\n"
    "  --games N             games to play (default 100)\n"
    "  --seed S              seed of the first game (default 1)\n"
    "  --mode core|challenge the mode (default core)\n"
    "  --level L             Challenge level L (1-based)\n"
    "  --levels A-B          Challenge levels A to B, --games games each\n"
    "  --bot NAME            random, greedy (default) or lookahead; NAME+boosters (greedy+boosters,\n"
    "                        ...) drops the same and buys boosters with rewarded ads when in trouble\n"
    "  --jobs J              games in parallel, one process each (default: the number of cores)\n"
    "  --max-seconds S       game seconds a game may last (default 600)\n"
    "  --remote-config FILE  remote variables the sandbox serves, as the game takes them\n"
    "  --ads SPEC            sandbox ad behaviour, as the game takes it\n"
    "  --out FILE            where the JSON lines go (default: stdout)\n"
    "  --log-level LEVEL     the games' log on stderr (default none)\n"
    "  --help                this text\n"
    "\n"
    "Ad policy: catjar sim --ad-policy [--hours H] [--compare A.json B.json ...]\n"
    "Plays H hours (default 1) of back-to-back games against the real ad service and remote variables\n"
    "with a player model, and prints per hour of play: interstitials (and the requests for them),\n"
    "rewarded views, app-open ads, banner minutes, the mean and shortest gap between two full-screen\n"
    "ads, the shortest from an interstitial or rewarded close to the next interstitial, and the sandbox\n"
    "revenue; one column per remote config (--compare, else --remote-config or the shipped defaults).\n"
    "With --out FILE the same goes there as JSON lines. The player model:\n"
    "  --session-minutes M   play before leaving the app for a while (default 20)\n"
    "  --away-minutes M      how long it is left (default 45): its return may show an app-open ad\n"
    "  --switches-per-hour N short trips to another app within a session (default 4)\n"
    "  --switch-seconds S    how long one lasts (default 40)\n"
    "  --take-rewarded P     chance of taking the revive offer at a game over (default 0.35)\n"
    "  --conversion KIND     organic (default) or paid:<media_source>, as the game takes it\n";

// Takes a whole decimal number within lo and hi, both included. On failure *out is untouched, so a
// caller's earlier value survives.
bool ToInt(const std::string& s, long long lo, long long hi, long long* out)
{
    char* end = nullptr;
    // strtoll reports overflow only through errno and never resets it, so a value left by an
    // earlier call would reject a good number.
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 10);
    // *end is the first character not consumed: "12x" stops at the x and fails. The empty string
    // needs its own test, because there *end is already the terminator.
    if (s.empty() || *end || errno || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// The floating-point counterpart of ToInt, also with inclusive bounds. The isfinite test is needed
// because strtod accepts "nan", and a NaN would pass both range comparisons.
bool ToNumber(const std::string& s, double lo, double hi, double* out)
{
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end || !std::isfinite(v) || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Walks the arguments from index 1, leaving argv[0] out. It stops at the first bad one with *error
// set, and *o may then be partly filled, so callers must not use it after false.
bool Parse(int argc, char** argv, SimOptions* o, std::string* error)
{
    for (int i = 1; i < argc; ++i)
    {
        std::string arg = argv[i];
        std::string value;
        bool inlineValue = false;
        // Splits "--name=value" at the first '=', so "--ads=a=b" gives the value "a=b".
        // inlineValue records that a value was attached even when it is empty; otherwise "--out="
        // would swallow the next argument.
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos)
        {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        if (arg == "--help")
        {
            o->help = true;
            continue;
        }
        if (arg == "--ad-policy")
        {
            o->adPolicy = true;
            continue;
        }
        if (arg == "--compare")
        {
            // Takes files up to the next argument starting with "--": in "--compare a.json b.json
            // --hours 2" it takes two and leaves --hours for the outer loop. A repeated --compare
            // adds to the list.
            while (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0)
                o->compare.push_back(argv[++i]);
            if (o->compare.empty())
            {
                *error = "option --compare needs one or more remote config files";
                return false;
            }
            continue;
        }
        // Options that take a value. A new one needs an entry here and a branch in the chain
        // below: without the entry it is unknown, and without the branch its value is accepted and
        // dropped, since ok starts out true.
        static const char* kValued[] = {"--games",
                                        "--seed",
                                        "--mode",
                                        "--level",
                                        "--levels",
                                        "--bot",
                                        "--jobs",
                                        "--max-seconds",
                                        "--remote-config",
                                        "--ads",
                                        "--out",
                                        "--log-level",
                                        "--hours",
                                        "--session-minutes",
                                        "--away-minutes",
                                        "--switches-per-hour",
                                        "--switch-seconds",
                                        "--take-rewarded",
                                        "--conversion"};
        if (std::find_if(std::begin(kValued), std::end(kValued), [&](const char* n) { return arg == n; }) ==
            std::end(kValued))
        {
            *error = "unknown option '" + arg + "' (see catjar sim --help)";
            return false;
        }
        if (!inlineValue)
        {
            if (i + 1 >= argc)
            {
                *error = "option " + arg + " needs a value";
                return false;
            }
            // Advancing i here keeps the outer loop from reading the value as an option of its
            // own.
            value = argv[++i];
        }
        long long n = 0;
        bool ok = true;
        // In this chain the assignment runs only if the check before && passed. The ", true" makes
        // the result independent of the value stored, so that --seed 0 counts as success.
        if (arg == "--games")
            ok = ToInt(value, 1, 10000000, &n) && ((o->games = static_cast<int>(n)), true);
        else if (arg == "--seed")
            ok = ToInt(value, 0, INT64_MAX, &n) && ((o->seed = static_cast<std::uint64_t>(n)), true);
        else if (arg == "--mode")
            ok = (value == "core" || value == "challenge") && ((o->mode = value), true);
        else if (arg == "--level")
            ok = ToInt(value, 1, 100000, &n) && ((o->levelFrom = o->levelTo = static_cast<int>(n)), true);
        else if (arg == "--levels")
        {
            auto dash = value.find('-');
            long long a = 0, b = 0;
            // The order matters: a is parsed first and then serves as the lower bound for b. "3-7"
            // gives 3 and 7, while "7-3" fails because 3 is below 7.
            ok = dash != std::string::npos && ToInt(value.substr(0, dash), 1, 100000, &a) &&
                 ToInt(value.substr(dash + 1), a, 100000, &b);
            if (ok)
            {
                o->levelFrom = static_cast<int>(a);
                o->levelTo = static_cast<int>(b);
            }
        }
        else if (arg == "--bot")
        {
            // The accepted names come from SimBotNames, while MakeSimBot builds from its own
            // comparisons, so a new bot has to be added to both.
            const auto& names = SimBotNames();
            ok = std::find(names.begin(), names.end(), value) != names.end();
            o->bot = value;
        }
        else if (arg == "--jobs")
            ok = ToInt(value, 1, 1024, &n) && ((o->jobs = static_cast<int>(n)), true);
        else if (arg == "--max-seconds")
        {
            // Not done with ToNumber, whose lower bound is inclusive: zero seconds must be refused
            // here.
            char* end = nullptr;
            double v = std::strtod(value.c_str(), &end);
            ok = !value.empty() && !*end && std::isfinite(v) && v > 0.0 && v <= 1e7;
            o->maxSeconds = v;
        }
        else if (arg == "--remote-config")
            ok = !(o->remoteConfig = value).empty();
        else if (arg == "--ads")
            ok = !(o->ads = value).empty();
        else if (arg == "--out")
            ok = !(o->out = value).empty() && (o->outGiven = true);
        else if (arg == "--hours")
            ok = ToNumber(value, 1e-4, 1000.0, &o->hours);
        else if (arg == "--session-minutes")
            ok = ToNumber(value, 0.1, 1e5, &o->model.sessionMinutes);
        else if (arg == "--away-minutes")
            ok = ToNumber(value, 0.0, 1e5, &o->model.awayMinutes);
        else if (arg == "--switches-per-hour")
            ok = ToNumber(value, 0.0, 3600.0, &o->model.switchesPerHour);
        else if (arg == "--switch-seconds")
            ok = ToNumber(value, 0.0, 1e5, &o->model.switchSeconds);
        else if (arg == "--conversion")
            ok = (value == "organic" || (value.rfind("paid:", 0) == 0 && value.size() > 5)) &&
                 ((o->conversion = value), true);
        else if (arg == "--take-rewarded")
            ok = ToNumber(value, 0.0, 1.0, &o->model.takeRewarded);
        else if (arg == "--log-level")
            ok = platform::ParseLogLevel(value, &o->logLevel);
        // The branches only report success or failure; the message is put together here once, with
        // the list of names added for a bad bot.
        if (!ok)
        {
            *error = "bad value '" + value + "' for " + arg;
            if (arg == "--bot")
            {
                *error += " (bots:";
                for (const auto& name : SimBotNames())
                    *error += " " + name;
                *error += ")";
            }
            return false;
        }
    }
    return true;
}

// Lists the games level by level, and by seed within a level. Levels 2-3 with two games from seed
// 5 give (2,5), (2,6), (3,5), (3,6), so each level meets the same seeds. The position in this list
// is the index used by the workers and the Collector.
std::vector<SimGameSpec> GameList(const SimOptions& o)
{
    std::vector<SimGameSpec> specs;
    const bool challenge = o.mode == "challenge";
    // Outside challenge mode the upper bound equals the start, so the loop makes exactly one pass
    // whatever --levels said.
    for (int level = o.levelFrom; level <= (challenge ? o.levelTo : o.levelFrom); ++level)
        for (int i = 0; i < o.games; ++i)
        {
            SimGameSpec spec;
            spec.seed = o.seed + static_cast<std::uint64_t>(i);
            spec.mode = o.mode;
            spec.level = challenge ? level : 0;
            spec.bot = o.bot;
            spec.maxSeconds = o.maxSeconds;
            spec.remoteConfig = o.remoteConfig;
            spec.ads = o.ads;
            spec.logLevel = o.logLevel;
            specs.push_back(spec);
        }
    return specs;
}

// Seconds on the steady clock, good only for differences: setting the system time during a run
// cannot bend the rate or the wall time.
double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The line for game `index`, or an error line when the game could not be played.
std::string PlayOne(const SimGameSpec& spec)
{
    SimGameResult result;
    std::string error;
    // A failed game still yields a line, so it fills its slot and is counted as an error rather
    // than as missing.
    if (!RunSimGame(spec, &result, &error))
        return nlohmann::ordered_json{{"kind", "error"}, {"seed", spec.seed}, {"error", error}}.dump();
    return result.ToJson().dump();
}

// Writes the whole text or returns false. A pipe may accept only part of a long line, so done
// moves forward by what was taken and the loop sends the rest.
bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size())
    {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A signal that arrives before anything is written is not a failure; the same bytes are
        // tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Collects the lines in game order and writes each as soon as all before it are in.
class Collector
{
public:
    // Gives every game an empty slot up front. The stream is borrowed: it must stay open for as
    // long as Add is called, and whoever opened it closes it.
    Collector(std::FILE* out, size_t total) : m_out(out), m_lines(total) {}
    void Add(size_t index, std::string line)
    {
        // A repeated or out-of-range index is ignored, so m_done counts each game once and a line
        // already written never changes.
        if (index >= m_lines.size() || m_lines[index]) return;
        m_lines[index] = std::move(line);
        ++m_done;
        // If lines arrive as 2, 0, 1, then 2 is held, 0 is written at once, and the arrival of 1
        // releases both 1 and 2. A gap that is never filled holds back all lines after it, though
        // Lines() still has them.
        while (m_next < m_lines.size() && m_lines[m_next])
        {
            std::fprintf(m_out, "%s\n", m_lines[m_next]->c_str());
            ++m_next;
        }
        // Flushing on each call lets a reader of the output follow the run while it is going.
        std::fflush(m_out);
    }
    size_t Done() const { return m_done; }
    const std::vector<std::optional<std::string>>& Lines() const { return m_lines; }

private:
    std::FILE* m_out;
    std::vector<std::optional<std::string>> m_lines;
    // Everything below this index has been written, and the slot at it is still empty or lies past
    // the end.
    size_t m_next = 0;
    size_t m_done = 0;
};

// A single line on stderr, redrawn in place. It stays silent unless stderr is a terminal, so
// redirected logs do not fill up with it.
class Progress
{
public:
    explicit Progress(size_t total) : m_total(total), m_on(::isatty(2)), m_start(Now()) {}
    void Show(size_t done)
    {
        if (!m_on) return;
        double now = Now();
        // At most five redraws a second, except that the final count is let through, or the line
        // could stop short of the total.
        if (done < m_total && now - m_last < 0.2) return;
        m_last = now;
        double elapsed = now - m_start;
        double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0.0;
        // Assumes the average rate so far continues: 50 of 200 games after 10 s is 5 games/s,
        // leaving 150 / 5 = 30 s. With nothing done yet the rate is 0, and the test avoids
        // dividing by it.
        double left = rate > 0 ? static_cast<double>(m_total - done) / rate : 0.0;
        // The carriage return goes back over the previous text, and the trailing spaces cover what
        // is left of a slightly longer one.
        std::fprintf(stderr, "\r%zu/%zu games, %.1f games/s, %.0f s left   ", done, m_total, rate, left);
        if (done == m_total) std::fprintf(stderr, "\n");
        std::fflush(stderr);
    }

private:
    size_t m_total;
    bool m_on;
    double m_start;
    double m_last = 0.0;
};

// Each worker takes the next game not yet taken and sends "index<TAB>line" lines up its pipe.
// Taking games one at a time, rather than a fixed share each, keeps every worker busy to the end:
// games differ in length by a factor of two, and a fixed share left some cores idle for the last
// seconds of a run.
bool RunInWorkers(size_t count, int jobs, const std::function<std::string(size_t)>& play,
                  Collector& collector, Progress& progress, std::string* error)
{
    // The next game's index, shared by the workers (the pages stay shared across fork).
    void* shared = ::mmap(nullptr, sizeof(std::atomic<size_t>), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
    {
        *error = std::string("mmap: ") + std::strerror(errno);
        return false;
    }
    // Constructed before the first fork, so all workers find the same counter at 0. It must be
    // lock-free, as asserted below, because a lock kept in ordinary memory would be private to
    // each process.
    auto* next = new (shared) std::atomic<size_t>(0);
    static_assert(std::atomic<size_t>::is_always_lock_free, "the game counter is shared between processes");
    // Releases the mapping on every return from this function. A worker leaves through _exit,
    // which runs no destructors, and its mapping goes with the process.
    struct Unmap
    {
        void* p;
        ~Unmap() { ::munmap(p, sizeof(std::atomic<size_t>)); }
    } unmap{shared};

    // The parent's view of one child. fd is the reading end of its pipe, or -1 before the start
    // and after end of file; buffer holds the beginning of a line whose end has not arrived.
    struct Worker
    {
        pid_t pid = -1;
        int fd = -1;
        std::string buffer;
    };
    std::vector<Worker> workers(static_cast<size_t>(jobs));
    // Each child inherits a copy of the stdio buffers, so text still waiting in them could be
    // written again from a child that flushes.
    std::fflush(nullptr);
    for (int w = 0; w < jobs; ++w)
    {
        int fds[2];
        if (::pipe(fds) != 0)
        {
            *error = std::string("pipe: ") + std::strerror(errno);
            return false;
        }
        pid_t pid = ::fork();
        if (pid < 0)
        {
            *error = std::string("fork: ") + std::strerror(errno);
            return false;
        }
        if (pid == 0)
        {
            ::close(fds[0]);
            // Drops the reading ends inherited from workers started earlier, which belong to the
            // parent alone.
            for (auto& other : workers)
                if (other.fd >= 0) ::close(other.fd);
            // fetch_add gives each index to one worker. With 3 games and 2 workers, the values 3
            // and 4 are also handed out, and each tells its receiver to stop. _exit skips the exit
            // handlers and stdio buffers copied from the parent.
            for (size_t i = next->fetch_add(1); i < count; i = next->fetch_add(1))
                if (!WriteAll(fds[1], std::to_string(i) + "\t" + play(i) + "\n")) ::_exit(3);
            ::_exit(0);
        }
        ::close(fds[1]);
        // The parent has closed its writing end by now, before the next fork can copy it. Were a
        // copy left open anywhere, read would not report end of file when this worker finishes.
        workers[static_cast<size_t>(w)].pid = pid;
        workers[static_cast<size_t>(w)].fd = fds[0];
    }

    size_t open = workers.size();
    while (open > 0)
    {
        // Rebuilt on each pass because finished workers drop out. owners runs parallel to fds and
        // leads from a poll entry back to its worker.
        std::vector<pollfd> fds;
        std::vector<Worker*> owners;
        for (auto& w : workers)
            if (w.fd >= 0)
            {
                fds.push_back(pollfd{w.fd, POLLIN, 0});
                owners.push_back(&w);
            }
        // The 500 ms limit keeps the time estimate moving while long games are running. After an
        // interrupted poll the revents are still 0 from their setup, so the loop below reads
        // nothing.
        if (::poll(fds.data(), fds.size(), 500) < 0 && errno != EINTR)
        {
            *error = std::string("poll: ") + std::strerror(errno);
            return false;
        }
        for (size_t k = 0; k < fds.size(); ++k)
        {
            // A hang-up counts as readable: the last lines may still be in the pipe, and read then
            // returns 0 once they have been taken.
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Worker& w = *owners[k];
            char chunk[65536];
            ssize_t n = ::read(w.fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            // End of file or a read error retires this worker. An unfinished line left in its
            // buffer is never added, so that game stays an empty slot and is counted as missing.
            if (n <= 0)
            {
                ::close(w.fd);
                w.fd = -1;
                --open;
                continue;
            }
            w.buffer.append(chunk, static_cast<size_t>(n));
            size_t eol;
            while ((eol = w.buffer.find('\n')) != std::string::npos)
            {
                std::string line = w.buffer.substr(0, eol);
                w.buffer.erase(0, eol + 1);
                auto tab = line.find('\t');
                if (tab == std::string::npos) continue;
                // strtoull stops at the tab, so the index can be read without cutting it out
                // first.
                collector.Add(std::strtoull(line.c_str(), nullptr, 10), line.substr(tab + 1));
            }
        }
        progress.Show(collector.Done());
    }
    // Waiting comes after all pipes have been drained, since a worker blocked on a full pipe would
    // never exit. It also feeds the child resource usage that Summary asks for.
    bool ok = true;
    for (auto& w : workers)
    {
        int status = 0;
        while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        // A crashed worker loses the game it was playing, while the others go on taking the
        // remaining ones. With several failures, *error names the last in start order.
        if (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0))
        {
            ok = false;
            *error = "a worker process ended abnormally (" +
                     (WIFSIGNALED(status) ? std::string("signal ") + std::to_string(WTERMSIG(status))
                                          : "exit " + std::to_string(WEXITSTATUS(status))) +
                     ")";
        }
    }
    return ok;
}

// Takes a copy because it sorts, and the caller's vector has to keep its order. {4, 1, 3, 2} gives
// (2 + 3) / 2 = 2.5, and an empty list gives 0.
double Median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) * 0.5;
}

// Returns 0 for an empty list, which keeps NaN out of the summary when no game could be played.
double Mean(const std::vector<double>& v)
{
    if (v.empty()) return 0.0;
    double sum = 0.0;
    for (double x : v)
        sum += x;
    return sum / static_cast<double>(v.size());
}

// Computes the totals from the stored lines rather than from results in memory, because a worker's
// results reach the parent only as text. The object is an ordered one, so keys are printed in the
// order they are set here.
nlohmann::ordered_json Summary(const SimOptions& o, const std::vector<std::optional<std::string>>& lines,
                               int jobs, double wallSeconds)
{
    std::vector<double> score, seconds, highest, drops, merges, coins;
    std::map<std::string, int> ends;
    int errors = 0, missing = 0;
    for (const auto& text : lines)
    {
        // An empty slot is a game that never reported, for instance because its worker died; an
        // error line is one that reported it could not be played.
        if (!text)
        {
            ++missing;
            continue;
        }
        // With exceptions turned off, bad text gives a discarded value, which is counted as an
        // error instead of ending the run.
        nlohmann::json line = nlohmann::json::parse(*text, nullptr, false);
        if (line.is_discarded() || line.value("kind", "") != "game")
        {
            ++errors;
            continue;
        }
        // The vectors grow together, so one position means the same game in all of them; the sums
        // below rely on that. A game line must carry all of these keys, as get throws on a missing
        // number.
        score.push_back(line["score"].get<double>());
        seconds.push_back(line["gameSeconds"].get<double>());
        highest.push_back(line["highestLevel"].get<double>());
        drops.push_back(line["drops"].get<double>());
        merges.push_back(line["merges"].get<double>());
        coins.push_back(line["coins"].get<double>());
        ends[line["end"].get<std::string>()] += 1;
    }
    double totalSeconds = 0.0, totalCoins = 0.0;
    for (size_t i = 0; i < seconds.size(); ++i)
    {
        totalSeconds += seconds[i];
        totalCoins += coins[i];
    }
    // The children's figures cover only processes already waited for, so this has to come after
    // RunInWorkers. With one job the games ran here, and the process's own figures are the ones
    // that count.
    struct rusage children
    {
    };
    ::getrusage(RUSAGE_CHILDREN, &children);
    struct rusage self
    {
    };
    ::getrusage(RUSAGE_SELF, &self);
    nlohmann::ordered_json s;
    s["kind"] = "summary";
    s["games"] = score.size();
    s["errors"] = errors;
    s["missing"] = missing;
    s["mode"] = o.mode;
    // Two bare numbers in braces become a JSON array, so levels 2 to 5 appear as [2,5].
    if (o.mode == "challenge") s["levels"] = {o.levelFrom, o.levelTo};
    s["bot"] = o.bot;
    s["build"] = replay::BuildId();
    s["seedFirst"] = o.seed;
    // Seeds restart at each level, so the range depends on --games alone: seed 1 with 100 games
    // ends at 100, however many levels are played.
    s["seedLast"] = o.seed + static_cast<std::uint64_t>(o.games) - 1;
    s["maxSeconds"] = o.maxSeconds;
    // Scaling before and after round keeps one decimal: 12.34 becomes 123.4, then 123, then 12.3.
    s["meanScore"] = std::round(Mean(score) * 10.0) / 10.0;
    s["medianScore"] = Median(score);
    s["minScore"] = score.empty() ? 0.0 : *std::min_element(score.begin(), score.end());
    s["maxScore"] = score.empty() ? 0.0 : *std::max_element(score.begin(), score.end());
    s["meanHighestLevel"] = std::round(Mean(highest) * 100.0) / 100.0;
    s["meanDrops"] = std::round(Mean(drops) * 10.0) / 10.0;
    s["meanMerges"] = std::round(Mean(merges) * 10.0) / 10.0;
    s["meanGameSeconds"] = std::round(Mean(seconds) * 10.0) / 10.0;
    // Divides total coins by total time, so long games weigh more. 30 coins in 60 s and 10 coins
    // in 180 s give 40 / 4 = 10 a minute, not the average of the two separate rates.
    s["coinsPerMinute"] =
        totalSeconds > 0 ? std::round(totalCoins / (totalSeconds / 60.0) * 100.0) / 100.0 : 0.0;
    s["ends"] = ends;
    s["jobs"] = jobs;
    s["wallSeconds"] = std::round(wallSeconds * 1000.0) / 1000.0;
    s["gamesPerWallSecond"] = wallSeconds > 0 ? std::round(score.size() / wallSeconds * 100.0) / 100.0 : 0.0;
    // The peak of the largest single process, not the sum over the workers. Linux gives ru_maxrss
    // in kilobytes, hence the division by 1024.
    s["maxRssMB"] = std::round(std::max(children.ru_maxrss, self.ru_maxrss) / 1024.0 * 10.0) / 10.0;
    return s;
}
// Runs one config and returns its line, in the role PlayOne has for games. Seed, bot and player
// model are the same for every config, so the config file is the only input that differs between
// columns.
std::string PlayAdPolicy(const SimOptions& o, const std::string& config)
{
    AdPolicySpec spec;
    spec.seed = o.seed;
    spec.bot = o.bot;
    spec.hours = o.hours;
    spec.remoteConfig = config;
    spec.ads = o.ads;
    spec.conversion = o.conversion;
    spec.model = o.model;
    spec.logLevel = o.logLevel;
    AdPolicyReport report;
    std::string error;
    // The table header and the error messages find the column's name under "config", so the error
    // line carries it too.
    const std::string name = config.empty() ? "defaults" : config;
    if (!RunAdPolicy(spec, &report, &error))
        return nlohmann::ordered_json{{"kind", "error"}, {"config", name}, {"error", error}}.dump();
    return report.ToJson(name).dump();
}

// The configs side by side, one row per figure.
void PrintAdPolicyTable(const std::vector<std::optional<std::string>>& lines)
{
    std::vector<nlohmann::json> columns;
    // A run that never reported becomes a null column, which keeps the columns in step with the
    // configs; it prints as "?" above dashes.
    for (const auto& text : lines)
        columns.push_back(text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json());
    // Each pair is the key in the report's JSON and the label to print. A key the report lacks
    // shows a dash instead of failing.
    const char* rows[][2] = {
        {"playHours", "hours of play"},
        {"games", "games"},
        {"interstitialRequestsPerHour", "interstitial requests / h"},
        {"interstitialsPerHour", "interstitials / h"},
        {"rewardedPerHour", "rewarded views / h"},
        {"appOpenPerHour", "app-open ads / h"},
        {"bannerMinutesPerHour", "banner minutes / h"},
        {"meanGapSeconds", "mean gap between full-screen ads (s)"},
        {"minGapSeconds", "shortest gap (s)"},
        {"minInterstitialGapSeconds", "shortest capped gap to an interstitial (s)"},
        {"revenuePerHour", "sandbox revenue / h (USD)"},
    };
    std::printf("%-44s", "");
    // The width and precision of 18 both pad and cut, so a long file name cannot push the columns
    // out of line. Only the file name is shown, not its directory.
    for (const auto& c : columns)
        std::printf(" %18.18s",
                    c.is_object() ? std::filesystem::path(c.value("config", "?")).filename().c_str() : "?");
    std::printf("\n");
    for (const auto& row : rows)
    {
        std::printf("%-44s", row[1]);
        for (const auto& c : columns)
        {
            // dump prints the number just as the JSON line has it, whole or fractional, without
            // choosing a format for each row.
            if (c.is_object() && c.contains(row[0]) && c[row[0]].is_number())
                std::printf(" %18s", nlohmann::json(c[row[0]]).dump().c_str());
            else
                std::printf(" %18s", c.is_object() && c.contains("error") ? "error" : "-");
        }
        std::printf("\n");
    }
    // The cells have room only for the word "error", so the reasons follow on stderr, apart from
    // the table.
    for (const auto& c : columns)
        if (c.is_object() && c.contains("error"))
            std::fprintf(stderr, "catjar sim: %s: %s\n", c.value("config", "?").c_str(),
                         c.value("error", "").c_str());
}

// Runs each config once and prints the comparison. The output order is fixed: all lines are
// collected, the sink is closed, and then the table is printed from the collector's memory.
int AdPolicyMain(const SimOptions& o)
{
    std::vector<std::string> configs = o.compare;
    if (configs.empty()) configs.push_back(o.remoteConfig);
    // Checks every file before anything is played, so a mistyped name is caught at once and not
    // after hours of simulated play. The empty name stands for the defaults and has no file to
    // open.
    for (const auto& config : configs)
        if (!config.empty() && !std::ifstream(config))
        {
            std::fprintf(stderr, "catjar sim: cannot read the remote config %s\n", config.c_str());
            return 2;
        }
    std::FILE* out = nullptr;
    if (o.outGiven && o.out != "-")
    {
        out = std::fopen(o.out.c_str(), "w");
        if (!out)
        {
            std::fprintf(stderr, "catjar sim: cannot write %s: %s\n", o.out.c_str(), std::strerror(errno));
            return 1;
        }
    }
    // Lines are gathered in memory; the table goes to stdout.
    std::FILE* sink = out ? out : std::tmpfile();
    // A Collector needs a stream even when no file was asked for; the temporary file takes the
    // lines then, and stderr steps in if that could not be created.
    Collector collector(sink ? sink : stderr, configs.size());
    Progress progress(configs.size());
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    int jobs = o.jobs > 0 ? o.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // More workers than configs would find nothing to take. A single config therefore runs in this
    // process, without a fork.
    jobs = std::min<int>(jobs, static_cast<int>(configs.size()));
    std::string error;
    bool ok = true;
    if (jobs <= 1)
        for (size_t i = 0; i < configs.size(); ++i)
            collector.Add(i, PlayAdPolicy(o, configs[i]));
    else
        ok = RunInWorkers(
            configs.size(), jobs, [&](size_t i) { return PlayAdPolicy(o, configs[i]); }, collector, progress,
            &error);
    // No Add may follow this. Lines() remains usable because it reads the stored strings and not
    // the stream.
    if (sink) std::fclose(sink);
    PrintAdPolicyTable(collector.Lines());
    if (!ok) std::fprintf(stderr, "catjar sim: %s\n", error.c_str());
    // A run that fails inside a worker still sends a line and lets the worker exit with 0, so ok
    // alone does not show it; the lines have to be looked at as well.
    bool allRan = ok;
    // The plain text search works because dump() without an indent puts no space after the colon.
    // Pretty-printed lines would need another test.
    for (const auto& line : collector.Lines())
        if (!line || line->find("\"kind\":\"error\"") != std::string::npos) allRan = false;
    return allRan ? 0 : 1;
}
} // namespace

// Sends only JSON lines to the chosen output; the closing sentence, the progress and the errors go
// to stderr, so stdout can be piped straight into another program.
int SimMain(int argc, char** argv)
{
    SimOptions o;
    std::string error;
    if (!Parse(argc, argv, &o, &error))
    {
        std::fprintf(stderr, "catjar sim: %s\n", error.c_str());
        return 2;
    }
    if (o.help)
    {
        std::printf("%s", kHelp);
        return 0;
    }
    // Branches off before the game list is built: of --games, --mode and --levels, the ad-policy
    // path uses none.
    if (o.adPolicy) return AdPolicyMain(o);
    std::vector<SimGameSpec> specs = GameList(o);
    int jobs = o.jobs > 0 ? o.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // The list is never empty, since --games is at least 1 and --levels refuses a falling range,
    // so jobs stays at 1 or more.
    jobs = std::min<int>(jobs, static_cast<int>(specs.size()));

    std::FILE* out = stdout;
    if (o.out != "-")
    {
        // Opened before the first game, so an unwritable path fails at once. Mode "w" empties an
        // existing file.
        out = std::fopen(o.out.c_str(), "w");
        if (!out)
        {
            std::fprintf(stderr, "catjar sim: cannot write %s: %s\n", o.out.c_str(), std::strerror(errno));
            return 1;
        }
    }
    const double start = Now();
    Collector collector(out, specs.size());
    Progress progress(specs.size());
    bool ok = true;
    // With one job the games run in this process, where a crash ends the whole run; with workers
    // it costs one game and a reported failure.
    if (jobs <= 1)
        for (size_t i = 0; i < specs.size(); ++i)
        {
            collector.Add(i, PlayOne(specs[i]));
            progress.Show(collector.Done());
        }
    else
        ok = RunInWorkers(
            specs.size(), jobs, [&specs](size_t i) { return PlayOne(specs[i]); }, collector, progress,
            &error);

    // Built even when ok is false, so the games that did finish are still summed up. The clock is
    // read here, after the workers have been waited for.
    nlohmann::ordered_json summary = Summary(o, collector.Lines(), jobs, Now() - start);
    std::fprintf(out, "%s\n", summary.dump().c_str());
    if (out != stdout) std::fclose(out);
    std::fprintf(stderr,
                 "%d games (%s bot, seeds %llu-%llu): mean score %.1f, median %.0f, mean highest level %.2f, "
                 "%.1f games/s on %d jobs\n",
                 summary["games"].get<int>(), o.bot.c_str(), static_cast<unsigned long long>(o.seed),
                 static_cast<unsigned long long>(o.seed + o.games - 1), summary["meanScore"].get<double>(),
                 summary["medianScore"].get<double>(), summary["meanHighestLevel"].get<double>(),
                 summary["gamesPerWallSecond"].get<double>(), jobs);
    if (!ok) std::fprintf(stderr, "catjar sim: %s\n", error.c_str());
    // ok covers the workers and the pipes, while these counts cover single games. Both must be
    // good for status 0, so a script can rely on a complete set of lines.
    const bool allPlayed = summary["errors"].get<int>() == 0 && summary["missing"].get<int>() == 0;
    if (!allPlayed)
        std::fprintf(stderr, "catjar sim: %d games could not be played, %d are missing\n",
                     summary["errors"].get<int>(), summary["missing"].get<int>());
    return ok && allPlayed ? 0 : 1;
}
