/*
 * Turns text into JSON values and reports bad input through return values instead of the library's
 * exceptions. ReadJsonFile loads the bytes and passes them to ParseJson, which checks for NUL
 * bytes and, through JsonNestingDepth, for deep nesting before the library sees the text. Failures
 * come back as false with a reason, to which ReadJsonFile adds the path.
 */
#include "platform/sdk/SdkJson.h"

#include <fstream>
#include <sstream>

namespace platform::sdk
{

int JsonNestingDepth(const std::string& text, int limit)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        if (inString)
        {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > deepest) deepest = depth;
            // With limit 64, the 65th nested bracket returns 65 at once, which is enough for
            // ParseJson to refuse the text.
            if (deepest > limit) return deepest;
        }
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }
    return deepest;
}

bool ParseJson(const std::string& text, nlohmann::json* out, std::string* error)
{
    // As the game's own reader: the JSON library would stop at a NUL byte as if the text ended there.
    if (size_t nul = text.find('\0'); nul != std::string::npos)
    {
        *error = "a NUL byte at offset " + std::to_string(nul);
        return false;
    }
    if (JsonNestingDepth(text) > kMaxJsonDepth)
    {
        *error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return false;
    }
    try
    {
        *out = nlohmann::json::parse(text);
        return true;
    }
    catch (const nlohmann::json::exception& e)
    {
        *error = e.what();
        return false;
    }
}

bool ReadJsonFile(const std::string& path, nlohmann::json* out, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        *error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string reason;
    if (!ParseJson(text.str(), out, &reason))
    {
        *error = path + ": " + reason;
        return false;
    }
    return true;
}

const std::string* StringField(const nlohmann::json& obj, const char* key)
{
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return nullptr;
    // Points into obj, so it is valid only while obj lives and that value is not replaced.
    return it->get_ptr<const std::string*>();
}

} // namespace platform::sdk
