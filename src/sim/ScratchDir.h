// A fresh save directory for one simulated game, removed with everything in it afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

class ScratchDir
{
public:
    // prefix names the directory under the system's temporary directory ("catjar-sim" gives
    // /tmp/catjar-sim-XXXXXX). Path() is empty when it could not be made.
    explicit ScratchDir(const char* prefix)
    {
        std::error_code ec;
        std::string pattern =
            (std::filesystem::temp_directory_path(ec) / (std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data())) m_path = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};
