// Shared by the libFuzzer harnesses: quiet logging and a scratch directory per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz
{

// Silences the engine log (the readers log every bad field; at fuzzing speed that is all the
// harness would do) and returns a fresh scratch directory, removed when the process ends.
const std::string& Setup();

// Writes bytes to path, replacing the file; aborts when the scratch directory is unusable, since
// every later input would then test nothing.
void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size);
std::string ReadFile(const std::string& path);

} // namespace fuzz
