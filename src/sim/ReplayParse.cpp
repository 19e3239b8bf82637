// Reading replay files (the format is described in Replay.h), apart from the playing and recording
// so that the file's reader builds and is fuzzed without the game.
#include "sim/Replay.h"

#include "platform/data/Json.h"
#include "platform/input/Input.h"
#include "sim/ReplayKinds.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>

using namespace platform;

namespace replay
{

namespace kinds
{
namespace
{

// Pairs an input event kind with the name it has in a replay line. The one table below serves both
// directions, so a name NameOf gives is one KindOf turns back into the same kind.
struct KindName
{
    Kind kind;
    const char* name;
};
// A kind left out of this table has no name to write and is refused on reading. Viewport and pause
// lines are not here because they become entries of their own kind, not input events.
constexpr KindName kKindNames[] = {
    {Kind::FingerDown, "finger_down"},
    {Kind::FingerMove, "finger_move"},
    {Kind::FingerUp, "finger_up"},
    {Kind::FingerCancel, "finger_cancel"},
    {Kind::MouseMove, "mouse_move"},
    {Kind::MouseButton, "mouse_button"},
    {Kind::MouseWheel, "mouse_wheel"},
    {Kind::MouseLeave, "mouse_leave"},
    {Kind::KeyDown, "key_down"},
    {Kind::KeyUp, "key_up"},
    {Kind::Text, "text"},
    {Kind::PadAdded, "pad_added"},
    {Kind::PadRemoved, "pad_removed"},
    {Kind::PadButton, "pad_button"},
    {Kind::PadAxis, "pad_axis"},
};
} // namespace

const char* NameOf(Kind kind)
{
    for (const KindName& k : kKindNames)
        if (k.kind == kind) return k.name;
    return nullptr;
}

bool KindOf(const std::string& name, Kind* out)
{
    // Names match exactly, case included; on no match `out` keeps its old value.
    for (const KindName& k : kKindNames)
        if (name == k.name)
        {
            *out = k.kind;
            return true;
        }
    return false;
}

bool KeyOf(const std::string& name, Key* out)
{
    // Tries each key value from 0 up to Count - 1 and compares the name KeyName gives it, so this
    // needs no key table of its own. The first match wins.
    for (int i = 0; i < static_cast<int>(Key::Count); ++i)
        if (name == KeyName(static_cast<Key>(i)))
        {
            *out = static_cast<Key>(i);
            return true;
        }
    return false;
}

bool IsFinger(Kind k)
{
    return k == Kind::FingerDown || k == Kind::FingerMove || k == Kind::FingerUp || k == Kind::FingerCancel;
}
bool HasPosition(Kind k)
{
    // The wheel counts as having a position because its x and y travel in the same field,
    // `position`, as pointer coordinates do.
    return IsFinger(k) || k == Kind::MouseMove || k == Kind::MouseButton || k == Kind::MouseWheel;
}
bool IsKey(Kind k)
{
    return k == Kind::KeyDown || k == Kind::KeyUp;
}
bool IsPad(Kind k)
{
    return k == Kind::PadAdded || k == Kind::PadRemoved || k == Kind::PadButton || k == Kind::PadAxis;
}

} // namespace kinds

using namespace kinds;

namespace
{

// --- field checks for Parse: each sets the error naming the line and the field

struct LineReader
{
    // A reference, so a reader must not outlive the parsed line it was made for; Parse makes a new
    // one for each line.
    const nlohmann::json& line;
    long number;
    // Shared with the caller of Parse, which clears it before the first line.
    std::string* error;

    // Always returns false, so a check can report and leave in one statement. Only the first
    // message is kept: a later failure on the way out cannot replace the more exact one.
    bool Fail(const std::string& what) const
    {
        if (error->empty()) *error = "line " + std::to_string(number) + ": " + what;
        return false;
    }
    bool Float(const char* field, float* out) const
    {
        auto it = line.find(field);
        // The type is tested before get, which would throw on a value of another kind. The finite
        // test is made on the double, before the value is narrowed.
        if (it == line.end() || !it->is_number() || !std::isfinite(it->get<double>()))
            return Fail(std::string("field '") + field + "' is missing or not a number");
        *out = it->get<float>();
        return true;
    }
    // Both bounds are inclusive. A number written with a fraction or exponent, such as 2.0, is
    // refused, as it does not parse as an integer.
    bool Long(const char* field, long min, long max, long* out) const
    {
        auto it = line.find(field);
        if (it == line.end() || !it->is_number_integer() || it->get<long long>() < min ||
            it->get<long long>() > max)
            return Fail(std::string("field '") + field + "' is missing or not a whole number from " +
                        std::to_string(min) + " to " + std::to_string(max));
        *out = static_cast<long>(it->get<long long>());
        return true;
    }
    bool Bool(const char* field, bool* out) const
    {
        auto it = line.find(field);
        if (it == line.end() || !it->is_boolean())
            return Fail(std::string("field '") + field + "' is missing or not true/false");
        *out = it->get<bool>();
        return true;
    }
    bool String(const char* field, std::string* out) const
    {
        auto it = line.find(field);
        if (it == line.end() || !it->is_string())
            return Fail(std::string("field '") + field + "' is missing or not text");
        *out = it->get<std::string>();
        return true;
    }
    // A field that may be absent but, when present, must be of one kind (`is` tells, `what` names it).
    bool Optional(const nlohmann::json& object, const std::string& name, const char* field,
                  bool (nlohmann::json::*is)() const noexcept, const char* what) const
    {
        // Takes the object apart from `line` so it can also look inside a nested one; `name` is
        // then the prefix for the message, as in "options." with "ads" giving 'options.ads'.
        auto it = object.find(field);
        if (it == object.end() || ((*it).*is)()) return true;
        return Fail("field '" + name + field + "' is not " + what);
    }
};

// The header fields playing back reads, checked here so that playing never meets a wrong type.
bool CheckHeader(const LineReader& r, const nlohmann::json& header)
{
    using J = nlohmann::json;
    // These run before the nested checks because those search inside `options`, which must be
    // known to be an object by then.
    if (!r.Optional(header, "", "build", &J::is_string, "text") ||
        !r.Optional(header, "", "headless", &J::is_boolean, "true/false") ||
        !r.Optional(header, "", "save", &J::is_object, "an object") ||
        !r.Optional(header, "", "options", &J::is_object, "an object"))
        return false;
    auto options = header.find("options");
    // Without options there is nothing more to check, and the header stands as it is.
    if (options == header.end()) return true;
    for (const char* flag : {"developer", "offline"})
        if (!r.Optional(*options, "options.", flag, &J::is_boolean, "true/false")) return false;
    for (const char* text : {"ads", "conversion", "openFromNotification", "openPopup"})
        if (!r.Optional(*options, "options.", text, &J::is_string, "text")) return false;
    // Checked by hand because Optional tests only the type, and this field has a range too: -1 and
    // 63 pass, 64 fails.
    auto scene = options->find("startScene");
    if (scene != options->end() &&
        (!scene->is_number_integer() || scene->get<long long>() < -1 || scene->get<long long>() > 63))
        return r.Fail("field 'options.startScene' is not a build index from -1 to 63");
    return true;
}

// Fills the entry from the fields its kind needs; the caller has already set the frame. On false
// the entry may be half filled, and Parse drops it.
bool ParseEvent(const LineReader& r, const std::string& kindName, Entry* entry)
{
    // Viewport and pause are handled before KindOf, which does not know them and would report an
    // unknown kind.
    if (kindName == "viewport")
    {
        entry->kind = Entry::Kind::Viewport;
        auto rect = r.line.find("rect");
        if (rect == r.line.end() || !rect->is_array() || rect->size() != 4)
            return r.Fail("field 'rect' is missing or not [x, y, width, height]");
        // Every element is tested first, since the get calls below throw on anything that is not a
        // number.
        for (const auto& v : *rect)
            if (!v.is_number()) return r.Fail("field 'rect' is missing or not [x, y, width, height]");
        entry->rect = Rect{(*rect)[0].get<float>(), (*rect)[1].get<float>(), (*rect)[2].get<float>(),
                           (*rect)[3].get<float>()};
        return r.Float("w", &entry->windowW) && r.Float("h", &entry->windowH);
    }
    if (kindName == "pause")
    {
        entry->kind = Entry::Kind::Pause;
        return r.Bool("on", &entry->on);
    }
    InputSystem::Event& e = entry->event;
    // Sets `e.kind`, which all the tests below branch on. They are not exclusive: a mouse button
    // line passes through both the button and the position step.
    if (!KindOf(kindName, &e.kind)) return r.Fail("unknown event kind '" + kindName + "'");
    if (IsFinger(e.kind))
    {
        auto finger = r.line.find("finger");
        if (finger == r.line.end() || !finger->is_array() || finger->size() != 2 ||
            !(*finger)[0].is_number_integer() || !(*finger)[1].is_number_integer())
            return r.Fail("field 'finger' is missing or not [device, finger]");
        e.finger = {(*finger)[0].get<std::int64_t>(), (*finger)[1].get<std::int64_t>()};
    }
    if (e.kind == Kind::MouseButton)
    {
        long button = 0;
        // `repeat` carries the pressed state for mouse buttons, and for pad buttons further down;
        // only for keys does it hold the line's "repeat" field.
        if (!r.Long("button", 0, 2, &button) || !r.Bool("down", &e.repeat)) return false;
        e.button = static_cast<int>(button);
    }
    if (HasPosition(e.kind) && !(r.Float("x", &e.position.x) && r.Float("y", &e.position.y))) return false;
    if (IsKey(e.kind))
    {
        std::string key;
        if (!r.String("key", &key) || !r.Bool("repeat", &e.repeat)) return false;
        if (!KeyOf(key, &e.key)) return r.Fail("unknown key '" + key + "'");
    }
    if (e.kind == Kind::Text && !r.String("text", &e.text)) return false;
    if (IsPad(e.kind))
    {
        long pad = 0;
        // The range keeps the cast to int below from changing the pad number.
        if (!r.Long("pad", INT32_MIN, INT32_MAX, &pad)) return false;
        e.button = static_cast<int>(pad);
    }
    if (e.kind == Kind::PadButton)
    {
        long button = 0;
        if (!r.Long("button", 0, static_cast<long>(PadButton::Count) - 1, &button) ||
            !r.Bool("down", &e.repeat))
            return false;
        // `button` already holds the pad number, so the pad button's index goes into `position.x`.
        // An axis event does the same with its index and puts its value in `position.y`.
        e.position.x = static_cast<float>(button);
    }
    if (e.kind == Kind::PadAxis)
    {
        long axis = 0;
        if (!r.Long("axis", 0, static_cast<long>(PadAxis::Count) - 1, &axis) ||
            !r.Float("value", &e.position.y))
            return false;
        e.position.x = static_cast<float>(axis);
        // A value outside the range is pulled in, not refused: 1.2 becomes 1.0.
        e.position.y = std::clamp(e.position.y, -1.0f, 1.0f);
    }
    return true;
}

} // namespace

// Builds the replay in a local and moves it to `out` only at the very end, so a failed read leaves
// the caller's replay untouched. The header must come first and the end line last; between them,
// frame lengths and events may mix, each kept in its own order.
bool Parse(std::istream& in, Replay* out, std::string* error)
{
    Replay replay;
    error->clear();
    std::string text;
    long number = 0;
    bool ended = false;
    long lastFrame = 0;
    while (std::getline(in, text))
    {
        ++number;
        // Blank lines are skipped but already counted, so the numbers in messages match the file.
        // The \r in the set lets a blank line with a Windows line ending pass as blank.
        if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (ended)
        {
            *error = "line " + std::to_string(number) + ": text after the end line";
            return false;
        }
        std::string parseError;
        std::optional<nlohmann::json> parsed = ParseJson(text, "line " + std::to_string(number), &parseError);
        if (!parsed)
        {
            *error = "line " + std::to_string(number) + ": not JSON";
            return false;
        }
        const nlohmann::json& line = *parsed;
        LineReader r{line, number, error};
        if (!line.is_object()) return r.Fail("not a JSON object");
        // A null header means none has been read yet, so the first line that is not blank must be
        // it. Once stored it is an object, and this branch is not entered again.
        if (replay.header.is_null())
        {
            auto tag = line.find("replay");
            if (tag == line.end() || !tag->is_string() || *tag != "catjar")
                return r.Fail("not a CatJar replay (no \"replay\":\"catjar\" header)");
            auto version = line.find("version");
            if (version == line.end() || !version->is_number_integer())
                return r.Fail("the header has no version number");
            if (version->get<long long>() != kVersion)
                return r.Fail("replay version " + version->dump() +
                              " is not supported (this build reads version " + std::to_string(kVersion) +
                              ")");
            long seed = 0;
            // The seed is only checked here; its value stays in the header, which is stored whole.
            if (!r.Long("seed", 0, std::numeric_limits<long>::max(), &seed) || !CheckHeader(r, line))
                return false;
            replay.header = line;
            continue;
        }
        // The presence of the key decides, not its value.
        if (line.contains("end"))
        {
            if (!r.Long("frames", 0, std::numeric_limits<long>::max(), &replay.frames)) return false;
            // Each frame needs a length: with 150 lengths read, the end line must say 150, and an
            // event at frame 151 then fails the next check.
            if (replay.frames != static_cast<long>(replay.deltas.size()))
                return r.Fail("the end names frame " + std::to_string(replay.frames) +
                              " but the frame lengths cover " + std::to_string(replay.deltas.size()));
            if (lastFrame > replay.frames)
                return r.Fail("an event at frame " + std::to_string(lastFrame) +
                              " comes after the last frame");
            auto summary = line.find("summary");
            if (summary == line.end() || !summary->is_object())
                return r.Fail("field 'summary' is missing or not an object");
            replay.summary = *summary;
            ended = true;
            continue;
        }
        long frame = 0;
        if (!r.Long("f", 1, 1L << 40, &frame)) return false;
        if (line.contains("dt"))
        {
            float dt = 0.0f;
            long n = 0;
            if (!r.Float("dt", &dt) || !r.Long("n", 1, 1L << 32, &n)) return false;
            // Zero is a valid length, and both limits are included.
            if (dt < 0.0f || dt > 10.0f) return r.Fail("field 'dt' is not a frame length from 0 to 10 s");
            // One line could otherwise ask for billions of frame lengths (gigabytes of memory).
            if (n > kMaxFrames - static_cast<long>(replay.deltas.size()))
                return r.Fail("the frame lengths run past " + std::to_string(kMaxFrames) + " frames");
            // Lengths must follow on without a gap or overlap, as `deltas` is indexed by frame.
            // With 120 read, the next line must start at 121; n = 30 then takes the total to 150.
            if (frame != static_cast<long>(replay.deltas.size()) + 1)
                return r.Fail("frame lengths jump from frame " + std::to_string(replay.deltas.size()) +
                              " to frame " + std::to_string(frame));
            replay.deltas.insert(replay.deltas.end(), static_cast<size_t>(n), dt);
            continue;
        }
        // Equal frames pass, since several events can reach the game in one frame; they keep the
        // order of the file. An event may precede the line giving its frame's length, so it is
        // compared with the last frame only at the end line.
        if (frame < lastFrame)
            return r.Fail("frame " + std::to_string(frame) + " comes after frame " +
                          std::to_string(lastFrame));
        std::string kind;
        if (!r.String("e", &kind)) return false;
        Entry entry;
        entry.frame = frame;
        if (!ParseEvent(r, kind, &entry)) return false;
        lastFrame = frame;
        replay.entries.push_back(std::move(entry));
    }
    // Reached with no header only when the input had no lines or just blank ones.
    if (replay.header.is_null())
    {
        *error = "line 1: the file is empty, not a CatJar replay";
        return false;
    }
    // Without the end line there is no frame total or summary to compare with, so a file cut off
    // between two whole lines is refused too.
    if (!ended)
    {
        *error = "line " + std::to_string(number) + ": the file ends here without its end line (cut short?)";
        return false;
    }
    *out = std::move(replay);
    return true;
}

} // namespace replay
