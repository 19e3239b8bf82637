// Exec to first presented frame of the windowed game against bare_window, a plain SDL program
// that opens the same window and presents once, in the same run, rounds interleaved. Cold: a
// fresh save directory (so no picture cache either); warm: the save directory of an earlier run.
// Each child says "first frame presented" on stderr; the time is taken when that line arrives,
// and the child is then killed. Needs a display (run it under xvfb-run -a). Several game
// binaries (a build before and after a change) are timed in the same rounds.
//
//   startup_bench [--rounds N] [--renderer gl|software] BARE GAME [GAME...]
//   (defaults: 15 rounds, gl)

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Milliseconds from fork to the line, or a negative value when the child ended or took over 10 s.
double TimeToFirstPresent(const std::vector<std::string>& args)
{
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return -1;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0)
    {
        dup2(pipeFd[1], STDERR_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(pipeFd[0]);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFd[1]);
    std::string seen;
    double ms = -1;
    char buf[4096];
    pollfd p{pipeFd[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0)
    {
        ssize_t n = read(pipeFd[0], buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, static_cast<size_t>(n));
        if (seen.find("first frame presented") != std::string::npos)
        {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            break;
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(pipeFd[0]);
    if (ms < 0)
        std::fprintf(stderr, "startup_bench: %s gave no first frame; its stderr:\n%s\n", args[0].c_str(),
                     seen.c_str());
    return ms;
}

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 15;
    std::string renderer = "gl";
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i)
    {
        std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--renderer" && i + 1 < argc)
            renderer = argv[++i];
        else
            paths.push_back(a);
    }
    if (paths.size() < 2)
    {
        std::fprintf(stderr,
                     "usage: startup_bench [--rounds N] [--renderer gl|software] BARE GAME [GAME...]\n");
        return 2;
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    {
        std::fprintf(stderr, "startup_bench: no display (run it under xvfb-run -a)\n");
        return 2;
    }
    const std::string bare = paths[0];
    const std::vector<std::string> games(paths.begin() + 1, paths.end());
    char pattern[] = "/tmp/catjar-startup-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string root = pattern;
    auto gameArgs = [&](size_t g, const std::string& saveDir)
    {
        return std::vector<std::string>{games[g],     "--renderer", renderer,      "--seed", "1",
                                        "--save-dir", saveDir,      "--log-level", "debug"};
    };
    auto warmDir = [&](size_t g) { return root + "/warm" + std::to_string(g); };
    TimeToFirstPresent({bare, renderer}); // the page cache for every binary
    for (size_t g = 0; g < games.size(); ++g)
        TimeToFirstPresent(gameArgs(g, warmDir(g))); // and the warm directories

    std::vector<double> bareMs;
    std::vector<std::vector<double>> coldMs(games.size()), warmMs(games.size());
    for (int i = 0; i < rounds; ++i)
    {
        bareMs.push_back(TimeToFirstPresent({bare, renderer}));
        std::printf("round %2d: bare %6.1f ms", i + 1, bareMs.back());
        for (size_t g = 0; g < games.size(); ++g)
        {
            coldMs[g].push_back(TimeToFirstPresent(
                gameArgs(g, root + "/cold" + std::to_string(g) + "-" + std::to_string(i))));
            warmMs[g].push_back(TimeToFirstPresent(gameArgs(g, warmDir(g))));
            std::printf(", game %zu cold %6.1f warm %6.1f", g + 1, coldMs[g].back(), warmMs[g].back());
        }
        std::printf("\n");
    }
    const double b = Median(bareMs);
    std::printf("median of %d rounds (%s): bare %.1f ms\n", rounds, renderer.c_str(), b);
    for (size_t g = 0; g < games.size(); ++g)
    {
        const double c = Median(coldMs[g]), w = Median(warmMs[g]);
        std::printf("  game %zu %s: cold %.1f ms (%.2f x bare), warm %.1f ms (%.2f x bare)\n", g + 1,
                    games[g].c_str(), c, c / b, w, w / b);
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
