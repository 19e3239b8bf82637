/*
 * Answers which keys drive an action, and changes that mapping, from a table in memory backed by
 * the settings store. The first question fills the table through EnsureLoaded, which starts from
 * the defaults in kActions and replaces them with stored text that passes its checks. Held and
 * Pressed go through KeyOf, so they load on demand too. Bind and ResetToDefaults change table and
 * store together and flush at the end. Save reads the table without loading it, so it must run
 * after EnsureLoaded.
 */
#include "state/KeyBindings.h"

#include "platform/core/Singleton.h"
#include "platform/log/Log.h"
#include "platform/store/Stores.h"

#include <sstream>

using namespace platform;

namespace
{
struct ActionInfo
{
    const char* id;
    const char* label;
    Key keys[kKeysPerAction];
};

// Indexed by the value of ControlAction, so the rows must stand in the enum's order; a misplaced
// row would give an action another's keys and store key.
constexpr ActionInfo kActions[kControlActionCount] = {
    {"aim_left", "Aim left", {Key::Left, Key::A}}, {"aim_right", "Aim right", {Key::Right, Key::D}},
    {"drop", "Drop", {Key::Space, Key::None}},     {"swap", "Swap pieces", {Key::Tab, Key::S}},
    {"pause", "Pause", {Key::P, Key::None}},       {"buttons", "Game buttons", {Key::Up, Key::W}},
};

// No range check: Count would read past the table, so the public functions turn it away before
// they come here.
const ActionInfo& Info(ControlAction action)
{
    return kActions[static_cast<int>(action)];
}

std::string StoreKey(ControlAction action)
{
    return std::string("controls.") + Info(action).id;
}

// Key::None is refused here, which is why a slot cannot be emptied through Bind; EnsureLoaded lets
// the word "None" through by itself.
bool Bindable(Key key)
{
    return key != Key::None && key != Key::Other && key != Key::Escape && key != Key::Count;
}
} // namespace

KeyBindings* KeyBindings::Ins()
{
    return Singleton<KeyBindings>::Ins();
}

const char* KeyBindings::ActionLabel(ControlAction action)
{
    return action == ControlAction::Count ? "?" : Info(action).label;
}

const char* KeyBindings::ActionId(ControlAction action)
{
    return action == ControlAction::Count ? "?" : Info(action).id;
}

Key KeyBindings::DefaultKey(ControlAction action, int slot)
{
    if (action == ControlAction::Count || slot < 0 || slot >= kKeysPerAction) return Key::None;
    return Info(action).keys[slot];
}

void KeyBindings::EnsureLoaded()
{
    if (m_loaded) return;
    m_loaded = true;
    SettingsStore& store = Settings();
    for (int a = 0; a < kControlActionCount; ++a)
    {
        const auto action = static_cast<ControlAction>(a);
        // Defaults go in first, so an action with no stored text, or with text refused below,
        // keeps them.
        for (int s = 0; s < kKeysPerAction; ++s)
            m_keys[a][s] = DefaultKey(action, s);
        const std::string key = StoreKey(action);
        if (!store.HasKey(key)) continue;
        const std::string value = store.GetString(key);
        std::istringstream in(value);
        // The words are gathered here and copied to the table only once all have passed, so a bad
        // second word cannot leave half a binding.
        std::array<Key, kKeysPerAction> read{};
        std::string name;
        bool ok = true;
        int count = 0;
        while (in >> name)
        {
            Key k = name == "None" ? Key::None : KeyFromName(name);
            // A third word fails just as an unusable key does. "None" is matched by its spelling,
            // so an unknown name that came back as Key::None would still be refused.
            if (count >= kKeysPerAction || (name != "None" && !Bindable(k)))
            {
                ok = false;
                break;
            }
            read[count++] = k;
        }
        // One word alone gives a count of 1 and is refused; an empty slot has to be spelled out as
        // None.
        ok = ok && count == kKeysPerAction;
        // Each key on one slot only: a store edited by hand must not make one key do two things.
        for (int b = 0; ok && b < a; ++b)
            for (Key k : read)
                for (Key other : m_keys[b])
                    ok = ok && (k == Key::None || k != other);
        ok = ok && (read[0] == Key::None || read[0] != read[1]);
        if (!ok)
        {
            LogWarning("CONTROLS: settings key '" + key + "' holds '" + value +
                       "', not two distinct keys: the default keys are used");
            continue;
        }
        m_keys[a] = read;
    }
}

Key KeyBindings::KeyOf(ControlAction action, int slot)
{
    if (action == ControlAction::Count || slot < 0 || slot >= kKeysPerAction) return Key::None;
    EnsureLoaded();
    return m_keys[static_cast<int>(action)][slot];
}

bool KeyBindings::Held(ControlAction action)
{
    for (int s = 0; s < kKeysPerAction; ++s)
        if (Key k = KeyOf(action, s); k != Key::None && Input::GetKey(k)) return true;
    return false;
}

bool KeyBindings::Pressed(ControlAction action)
{
    for (int s = 0; s < kKeysPerAction; ++s)
        if (Key k = KeyOf(action, s); k != Key::None && Input::GetKeyDown(k)) return true;
    return false;
}

void KeyBindings::Save(ControlAction action)
{
    const auto& keys = m_keys[static_cast<int>(action)];
    std::string value;
    for (int s = 0; s < kKeysPerAction; ++s)
        value += std::string(s ? " " : "") + KeyName(keys[s]);
    Settings().SetString(StoreKey(action), value);
}

BindOutcome KeyBindings::Bind(ControlAction action, int slot, Key key)
{
    BindOutcome out;
    if (action == ControlAction::Count || slot < 0 || slot >= kKeysPerAction)
    {
        out.result = BindOutcome::Result::Refused;
        out.message = "No such control";
        return out;
    }
    EnsureLoaded();
    if (key == Key::Escape)
    {
        out.result = BindOutcome::Result::Refused;
        out.message = "Escape is kept for Back";
        return out;
    }
    if (!Bindable(key))
    {
        out.result = BindOutcome::Result::Refused;
        out.message = "That key cannot be used: choose another";
        return out;
    }
    const int a = static_cast<int>(action);
    // A reference into the table: assigning to mine below changes the slot itself, which is why
    // its old key is copied before that.
    Key& mine = m_keys[a][slot];
    if (mine == key)
    {
        out.result = BindOutcome::Result::Unchanged;
        out.message = std::string(KeyName(key)) + " is already " + Info(action).label;
        return out;
    }
    // The key elsewhere: that slot takes this slot's old key, unless that would leave its action
    // with no key at all.
    for (int b = 0; b < kControlActionCount; ++b)
        for (int t = 0; t < kKeysPerAction; ++t)
        {
            if ((b == a && t == slot) || m_keys[b][t] != key) continue;
            const auto other = static_cast<ControlAction>(b);
            // 1 - t is the other slot of the same action, which holds only while kKeysPerAction is
            // 2.
            const Key otherRest = m_keys[b][1 - t];
            // With the default keys, putting Space on Pause's empty slot stops here: Drop would
            // get None in exchange and has nothing in its second slot.
            if (mine == Key::None && otherRest == Key::None && b != a)
            {
                out.result = BindOutcome::Result::Refused;
                out.message = std::string(KeyName(key)) + " is the only key of " + Info(other).label +
                              ": give it another key first";
                return out;
            }
            // With the default keys, D put on Aim left's first slot sends Left to Aim right's
            // second slot.
            m_keys[b][t] = mine;
            const Key old = mine;
            mine = key;
            Save(action);
            if (b != a) Save(other);
            Settings().Flush();
            out.result = BindOutcome::Result::Swapped;
            out.message = std::string(KeyName(key)) + " was on " + Info(other).label + ": " +
                          Info(other).label +
                          (old == Key::None ? " lost it" : std::string(" now uses ") + KeyName(old));
            if (b == a)
                out.message = old == Key::None
                                  ? std::string(KeyName(key)) + " moved to the other slot"
                                  : std::string(KeyName(key)) + " and " + KeyName(old) + " swapped places";
            return out;
        }
    mine = key;
    Save(action);
    Settings().Flush();
    out.result = BindOutcome::Result::Bound;
    out.message = std::string(Info(action).label) + ": " + KeyName(key);
    return out;
}

void KeyBindings::ResetToDefaults()
{
    EnsureLoaded();
    SettingsStore& store = Settings();
    for (int a = 0; a < kControlActionCount; ++a)
    {
        const auto action = static_cast<ControlAction>(a);
        for (int s = 0; s < kKeysPerAction; ++s)
            m_keys[a][s] = DefaultKey(action, s);
        // Deleting the text instead of writing the defaults lets the action follow kActions at the
        // next load.
        store.DeleteKey(StoreKey(action));
    }
    store.Flush();
}
