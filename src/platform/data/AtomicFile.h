// Replacing a small file so that a crash or a full disk leaves either the old text or the new one,
// never an empty or half-written file.
#pragma once

#include <string>

namespace platform
{

// Writes text to a temporary file beside path, flushes it to the disk, then renames it over path.
// False with a one-line reason naming the file on failure; the old file is then left as it was.
bool WriteFileAtomic(const std::string& path, const std::string& text, std::string* error);

} // namespace platform
