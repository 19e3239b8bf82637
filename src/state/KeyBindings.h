// The player's keys for the game's actions: two keys each, remappable in the Controls popup and
// kept in the settings store ("controls.<action>" = "Key Key", empty slots as "None"). Escape is
// Back everywhere and is never bound; the menus' own keys (arrows, Tab, Enter, Space) are fixed.
#pragma once

#include "platform/input/Input.h"
#include "platform/object/Component.h"

#include <array>
#include <string>

enum class ControlAction
{
    AimLeft,
    AimRight,
    Drop,
    Swap,
    Pause,
    Buttons, // moves the focus to the game screen's buttons (boosters, settings)
    Count,
};

constexpr int kControlActionCount = static_cast<int>(ControlAction::Count);
constexpr int kKeysPerAction = 2;

// What a binding did, for the popup to tell the player.
struct BindOutcome
{
    enum class Result
    {
        Bound,     // the key was free
        Swapped,   // the key was another slot's: that slot took this slot's old key
        Unchanged, // the slot had that key already
        Refused,   // nothing changed; message says why
    };
    Result result = Result::Unchanged;
    std::string message; // one line for the player
};

// One per run (Singleton). Reads the store at the first question, writes and flushes at every
// change so a binding survives a crash.
class KeyBindings : public platform::Component
{
public:
    static KeyBindings* Ins();

    static const char* ActionLabel(ControlAction action); // "Aim left", ...
    static const char* ActionId(ControlAction action);    // "aim_left", the store key's end
    static platform::Key DefaultKey(ControlAction action, int slot);

    platform::Key KeyOf(ControlAction action, int slot);
    bool Held(ControlAction action);
    bool Pressed(ControlAction action);

    BindOutcome Bind(ControlAction action, int slot, platform::Key key);
    void ResetToDefaults();
    // Forgets what was read, so the next question reads the store again.
    void Reload() { m_loaded = false; }

private:
    void EnsureLoaded();
    void Save(ControlAction action);

    bool m_loaded = false;
    std::array<std::array<platform::Key, kKeysPerAction>, kControlActionCount> m_keys{};
};
