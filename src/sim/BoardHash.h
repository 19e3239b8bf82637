// A fingerprint of the jar: every piece in play with its level and its position rounded to
// 1/1000 world unit, in a fixed order, hashed (FNV-1a, 64 bits) and written as 16 hex digits.
#pragma once

#include <string>

#include <cstdint>

// The hash of the running game scene's board; the hash of an empty board when there is none.
std::string BoardHash();
// The same as a number, computed without allocating (the headless summary keeps it every frame).
std::uint64_t BoardHashValue();
std::string BoardHashText(std::uint64_t hash);
