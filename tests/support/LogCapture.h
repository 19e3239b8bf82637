// Collects every log line while it lives, for tests that check the game's own log texts.
#pragma once

#include "platform/log/Log.h"

#include <string>
#include <vector>

namespace test
{

class LogCapture
{
public:
    struct Line
    {
        platform::LogLevel level;
        std::string text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& All() const { return m_lines; }
    std::vector<std::string> Lines(platform::LogLevel level) const;
    // Every line, each ended by a newline.
    std::string Text() const;
    // Lines containing part (an empty part counts every line).
    int Count(const std::string& part) const;
    int Count(platform::LogLevel level, const std::string& part) const;
    // Some line of that level contains every one of parts.
    bool Has(platform::LogLevel level, const std::vector<std::string>& parts) const;
    void Clear() { m_lines.clear(); }

private:
    int m_id = 0;
    std::vector<Line> m_lines;
};

} // namespace test
