// What the player is told when the stores could not keep his progress.
#pragma once

#include <string>

// The one notice for the stores of this run, worst case first (nothing kept, progress reset,
// settings reset); empty when both opened sound.
std::string StoreLossNotice();
