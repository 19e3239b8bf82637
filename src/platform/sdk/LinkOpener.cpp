/*
 * Starts helper programs in two stages. Spawn checks on the calling thread that the program
 * exists, then queues the start on m_starter, whose thread adds the child's pid to m_children.
 * True from Spawn or OpenUrl therefore means the request was accepted, not that the program runs.
 * Reap must be called repeatedly to take finished children off the list, which both threads reach
 * under m_childrenMutex.
 */
#include "platform/sdk/LinkOpener.h"

#include "platform/log/Log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::sdk
{

LinkOpener::~LinkOpener()
{
    // Queued starts are finished first so that Reap can see their pids. Children still running are
    // not waited for.
    m_starter.Drain();
    Reap();
}

// Counts children not yet reaped, including ones that have already exited; a start still in the
// queue is not counted.
size_t LinkOpener::Running() const
{
    std::lock_guard<std::mutex> lock(m_childrenMutex);
    return m_children.size();
}

bool LinkOpener::ProgramExists(const std::string& name) const
{
    if (programExists) return programExists(name);
    // A name with a slash is a path and is not searched on PATH, the same rule posix_spawnp
    // follows.
    if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
    {
        if (dir.empty()) continue;
        const std::string candidate = dir + "/" + name;
        struct stat st
        {
        };
        // The regular-file test is needed because a directory can also pass the X_OK check.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

bool LinkOpener::Spawn(const std::vector<std::string>& argv, std::string* error)
{
    if (argv.empty() || argv[0].empty())
    {
        if (error) *error = "no program given";
        return false;
    }
    if (!ProgramExists(argv[0]))
    {
        if (error) *error = Str(argv[0], ": not found");
        return false;
    }
    // Placed after the existence check, so a missing program fails in a recording run just as in a
    // real one.
    if (m_recording)
    {
        m_recorded.push_back(argv);
        return true;
    }
    m_starter.Post(
        [this, argv]
        {
            // The pointers lead into the lambda's own copy of argv, which outlives the call. The
            // list must end with a null pointer.
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            pid_t pid = 0;
            // posix_spawnp returns the error number itself, so the message is made from rc and not
            // from errno.
            const int rc = ::posix_spawnp(&pid, argv[0].c_str(), nullptr, nullptr, args.data(), environ);
            if (rc != 0)
            {
                LogError(Str("LINK: ", argv[0], " cannot be started: ", std::strerror(rc)));
                return;
            }
            std::lock_guard<std::mutex> lock(m_childrenMutex);
            m_children.push_back(pid);
        });
    return true;
}

bool LinkOpener::OpenUrl(const std::string& url)
{
    std::string error;
    if (Spawn({"xdg-open", url}, &error)) return true;
    LogError(Str("LINK: cannot open the link (", error, ")"));
    return false;
}

void LinkOpener::Reap()
{
    std::lock_guard<std::mutex> lock(m_childrenMutex);
    std::erase_if(m_children,
                  [](int pid)
                  {
                      int status = 0;
                      // The result is 0 while the child runs, which keeps it listed, and its pid
                      // once it has ended. ECHILD means there is no such child left to wait for,
                      // so the entry goes as well instead of being polled for ever. Asking for
                      // each pid leaves the process's other children alone.
                      const pid_t r = ::waitpid(pid, &status, WNOHANG);
                      return r == pid || (r < 0 && errno == ECHILD);
                  });
}

} // namespace platform::sdk
