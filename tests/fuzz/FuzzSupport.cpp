/*
 * Gives a process one scratch directory, created on the first Setup call and shared through
 * g_scratch, plus whole-file binary reads and writes that take full paths.
 */
#include "FuzzSupport.h"

#include "platform/log/Log.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fuzz
{

namespace
{
std::string g_scratch;

void RemoveScratch()
{
    // The error_code overload reports a failed removal here instead of throwing during exit.
    std::error_code ec;
    if (!g_scratch.empty()) std::filesystem::remove_all(g_scratch, ec);
}
} // namespace

const std::string& Setup()
{
    // A non-empty path marks setup as done, so calling this for every input costs one check.
    if (!g_scratch.empty()) return g_scratch;
    platform::SetLogLevel(platform::LogLevel::None);
    // A memory-backed directory keeps the per-input file writes cheap where there is one.
    std::string base =
        ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/catjar-fuzz-XXXXXX";
    // mkdtemp replaces the six X's in place, so pattern then holds the real directory name.
    if (!::mkdtemp(pattern.data()))
    {
        std::perror("fuzz: mkdtemp");
        std::abort();
    }
    g_scratch = pattern;
    std::atexit(RemoveScratch);
    return g_scratch;
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
    {
        std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
}

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace fuzz
