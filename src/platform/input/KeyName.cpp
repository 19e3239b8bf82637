// Key names apart from the input state, so readers of files that name keys (replays) need no input
// system.
#include "platform/input/Input.h"

#include <cstddef>

namespace platform
{

// The enum value is the index, so the table must follow the order of Key. The assert below checks
// only the count and would let two swapped names through.
const char* KeyName(Key key)
{
    static const char* const kNames[] = {
        "None", "Left",  "Right", "Up",     "Down",  "A",         "B",      "C",     "D",   "E",
        "F",    "G",     "H",     "I",      "J",     "K",         "L",      "M",     "N",   "O",
        "P",    "Q",     "R",     "S",      "T",     "U",         "V",      "W",     "X",   "Y",
        "Z",    "0",     "1",     "2",      "3",     "4",         "5",      "6",     "7",   "8",
        "9",    "Space", "Tab",   "Escape", "Enter", "Backspace", "Delete", "Home",  "End", "F1",
        "F2",   "F3",    "F4",    "F5",     "F6",    "F7",        "F8",     "F9",    "F10", "F11",
        "F12",  "Shift", "Ctrl",  "Alt",    ",",     ".",         "/",      "Other",
    };
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<size_t>(Key::Count),
                  "KeyName: table out of step");
    size_t i = static_cast<size_t>(key);
    // A negative value turns into a huge size_t and so also gives "?".
    return i < static_cast<size_t>(Key::Count) ? kNames[i] : "?";
}

// Searches the table with an exact, case-sensitive match: "Space" is found at index 41, while
// "space" gives None. The loop starts at 1 because None is also the answer for unknown names, so a
// caller can't tell "None" from a misspelling.
Key KeyFromName(const std::string& name)
{
    for (int i = 1; i < static_cast<int>(Key::Count); ++i)
        if (name == KeyName(static_cast<Key>(i))) return static_cast<Key>(i);
    return Key::None;
}

// This table has to follow the order of PadButton in the same way.
const char* PadButtonName(PadButton button)
{
    static const char* const kNames[] = {
        "A",  "B",  "X",        "Y",          "Back",       "Start",
        "LB", "RB", "D-pad up", "D-pad down", "D-pad left", "D-pad right",
    };
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<size_t>(PadButton::Count),
                  "PadButtonName: table out of step");
    size_t i = static_cast<size_t>(button);
    return i < static_cast<size_t>(PadButton::Count) ? kNames[i] : "?";
}

} // namespace platform
