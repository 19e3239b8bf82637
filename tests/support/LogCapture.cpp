/*
 * Registers a log listener for the object's lifetime and stores a copy of each line with its
 * level. The queries scan that list in arrival order, so a test must create the capture before
 * running the code whose lines it checks.
 */
#include "support/LogCapture.h"

namespace test
{

LogCapture::LogCapture()
{
    // The lambda keeps this object's address, so the object must stay in place, and the destructor
    // must remove the listener before m_lines goes away.
    m_id = platform::AddLogListener(
        [this](platform::LogLevel level, std::string_view line) {
            m_lines.push_back({level, std::string(line)});
        });
}

LogCapture::~LogCapture()
{
    platform::RemoveLogListener(m_id);
}

std::vector<std::string> LogCapture::Lines(platform::LogLevel level) const
{
    std::vector<std::string> out;
    for (const Line& l : m_lines)
        if (l.level == level) out.push_back(l.text);
    return out;
}

std::string LogCapture::Text() const
{
    std::string out;
    for (const Line& l : m_lines)
        out += l.text + "\n";
    return out;
}

int LogCapture::Count(const std::string& part) const
{
    int n = 0;
    for (const Line& l : m_lines)
        n += l.text.find(part) != std::string::npos ? 1 : 0;
    return n;
}

int LogCapture::Count(platform::LogLevel level, const std::string& part) const
{
    int n = 0;
    for (const Line& l : m_lines)
        n += l.level == level && l.text.find(part) != std::string::npos ? 1 : 0;
    return n;
}

bool LogCapture::Has(platform::LogLevel level, const std::vector<std::string>& parts) const
{
    for (const Line& l : m_lines)
    {
        if (l.level != level) continue;
        bool all = true;
        // With an empty parts list the flag stays true, so one line of the level is enough.
        for (const std::string& part : parts)
            all = all && l.text.find(part) != std::string::npos;
        if (all) return true;
    }
    return false;
}

} // namespace test
