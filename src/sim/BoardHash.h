// A fingerprint of the jar: every piece in play with its level and its position rounded to
// 1/1000 world unit, in a fixed order, hashed (FNV-1a, 64 bits) and written as 16 hex digits.
#pragma once

#include <string>

#include <cstdint>

#include <array>
#include <vector>

// The hash of the running game scene's board; the hash of an empty board when there is none.
std::string BoardHash();
// The same as a number.
std::uint64_t BoardHashValue();
std::string BoardHashText(std::uint64_t hash);

// The board as it is hashed: level, x and y in 1/1000 units of each piece in play, in any order.
// The headless summary takes it every frame and hashes only the one it prints.
using BoardPieces = std::vector<std::array<long long, 3>>;
void TakeBoard(BoardPieces& pieces);
// Sorts the pieces and hashes them.
std::uint64_t HashBoard(BoardPieces& pieces);
