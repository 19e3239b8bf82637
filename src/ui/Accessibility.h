// The player's accessibility settings: level numbers on the pieces, the colour-blind disc palette,
// reduced motion, the text size and whether losing the window's focus pauses the game. Kept in the
// settings store (written and flushed on every change) and applied the moment they change: the
// engine layer's switches at once, the pieces through the change listeners. Main thread only.
#pragma once

#include "core/EmojiTypes.h"
#include "platform/math/Math.h"

#include <functional>

class Accessibility
{
public:
    // Settings-store keys (integers; booleans as 0 and 1).
    static constexpr const char* kLevelNumbers = "LevelNumbers";
    static constexpr const char* kColourBlindPalette = "ColourBlindPalette";
    static constexpr const char* kReducedMotion = "ReducedMotion";
    static constexpr const char* kTextSize = "TextSize"; // percent: 100, 125 or 150
    static constexpr const char* kPauseOnFocusLoss = "PauseOnFocusLoss";

    static constexpr int kTextSizes[] = {100, 125, 150};

    // The stored choice; the designer's showLevelNumber is its default.
    static bool LevelNumbers();
    // What the pieces show: the stored choice, or on for the whole run with --level-numbers.
    static bool ShowLevelNumbers();
    static bool ColourBlindPalette();
    static bool ReducedMotion();
    static int TextSize(); // a stored value other than 100, 125 or 150 reads as 100
    static bool PauseOnFocusLoss();

    static void SetLevelNumbers(bool on);
    static void SetColourBlindPalette(bool on);
    static void SetReducedMotion(bool on);
    static void SetTextSize(int percent); // other values are refused (logged)
    static void SetPauseOnFocusLoss(bool on);

    // Hands the stored settings to the engine layer (motion, text size, focus pause); the game calls
    // it once the stores are open, and every setter calls it.
    static void Apply();

    // The disc colour of a piece: the skin set's own, or the colour-blind palette's for its level.
    // The glyph and the equipped skin never change with it.
    static platform::Color DiscColour(TYPEEMOJI set, int level);

    // listener runs after any setting changed; the id is for Unsubscribe.
    static int Subscribe(std::function<void()> listener);
    static void Unsubscribe(int id);
};
