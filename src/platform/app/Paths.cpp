#include "platform/app/Paths.h"

#include "platform/log/Log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{
// An XDG variable counts only when it is set to an absolute path.
std::string XdgDir(const char* variable, const char* fallbackUnderHome)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    std::string base = (home && home[0] == '/') ? home : "/tmp";
    return base + "/" + fallbackUnderHome;
}

bool IsDir(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The directory of the running executable, or empty when /proc is not there.
std::string ExeDir()
{
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    std::string exe(buffer, static_cast<size_t>(n));
    auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

// An installed copy finds its data beside itself (bin/../share/...), so any prefix and a moved or
// read-only tree work; a build-tree binary falls back to the source tree it was built from.
std::string InstallDir()
{
    if (const char* env = std::getenv("CATJAR_HOME"); env && env[0] == '/') return env;
    if (std::string exeDir = ExeDir(); !exeDir.empty())
    {
        std::string installed = exeDir + "/" CATJAR_INSTALL_DATA_RELATIVE;
        if (IsDir(installed + "/data")) return installed;
    }
    return CATJAR_DATA_DIR;
}
} // namespace

Paths Paths::Resolve(const std::string& saveDir)
{
    Paths p;
    p.installDir = InstallDir();
    if (!saveDir.empty())
    {
        p.dataDir = saveDir;
        p.configDir = saveDir + "/config";
        p.stateDir = saveDir + "/state";
        p.cacheDir = saveDir + "/cache";
        return p;
    }
    p.dataDir = XdgDir("XDG_DATA_HOME", ".local/share") + "/catjar";
    p.configDir = XdgDir("XDG_CONFIG_HOME", ".config") + "/catjar";
    p.stateDir = XdgDir("XDG_STATE_HOME", ".local/state") + "/catjar";
    p.cacheDir = XdgDir("XDG_CACHE_HOME", ".cache") + "/catjar";
    return p;
}

bool Paths::EnsureDir(const std::string& dir)
{
    if (dir.empty()) return false;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos)
    {
        pos = dir.find('/', pos + 1);
        partial = dir.substr(0, pos);
        if (partial.empty()) continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
        {
            LogWarning(Str("PATHS: cannot create directory ", partial, ": ", std::strerror(errno)));
            return false;
        }
    }
    struct stat st
    {
    };
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace platform
