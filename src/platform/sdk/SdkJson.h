// JSON reading for the SDK layer: every text from a file or a service goes through here.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace platform::sdk
{

// nlohmann-json recurses on nesting and overflows the stack on very deep input, so deeper texts are
// refused before they reach it.
constexpr int kMaxJsonDepth = 64;

// The deepest nesting of arrays and objects in the text (strings are skipped); stops counting once
// past `limit`.
int JsonNestingDepth(const std::string& text, int limit = kMaxJsonDepth);

// Parses text; false with a one-line reason in error (and out untouched) on a syntax error or
// nesting deeper than kMaxJsonDepth.
bool ParseJson(const std::string& text, nlohmann::json* out, std::string* error);

// Reads and parses a whole file; false with a reason naming the file when it is missing or bad.
bool ReadJsonFile(const std::string& path, nlohmann::json* out, std::string* error);

// The text under key when obj is an object holding a string there; null otherwise (missing key,
// a number, null, ...), so a reader never throws on a file of the wrong shape.
const std::string* StringField(const nlohmann::json& obj, const char* key);

} // namespace platform::sdk
