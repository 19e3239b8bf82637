/*
 * Records a run as its starting state, frame lengths and outside events, and plays such a
 * recording back to check that it ends the same. The Recorder takes options and save when it is
 * built, then collects one delta per frame and the events stamped with the frame that will see
 * them; WriteReplay turns these into lines of JSON. Run rebuilds the options and save, feeds the
 * entries in just before their frame, steps with the recorded deltas and compares the final
 * summaries. Both sides depend on frames counted from 1 and on entries kept in frame order.
 */
#include "sim/Replay.h"

#include "BuildId.h"
#include "core/ModeCoreControll.h"
#include "platform/app/App.h"
#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/data/Json.h"
#include "platform/log/Log.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "scenes/GameScene.h"
#include "scenes/GameScenes.h"
#include "sim/ReplayKinds.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

using namespace platform;
using namespace replay::kinds;

namespace replay
{

namespace
{
// --- the save store as JSON: {"key": ["int32", value], ...}

const char* TypeTag(SaveStore::ValueType type)
{
    // These words are part of the replay format: RestoreSave matches them literally, so changing
    // one here makes it skip the entries of older recordings.
    switch (type)
    {
    case SaveStore::ValueType::Bool:
        return "bool";
    case SaveStore::ValueType::Int32:
        return "int32";
    case SaveStore::ValueType::Int64:
        return "int64";
    case SaveStore::ValueType::Double:
        return "double";
    case SaveStore::ValueType::String:
        return "string";
    case SaveStore::ValueType::DateTime:
        return "datetime";
    case SaveStore::ValueType::Vec3:
        return "vec3";
    }
    return nullptr;
}

nlohmann::json SnapshotSave()
{
    nlohmann::json save = nlohmann::json::object();
    SaveStore& store = Saves();
    // Each value is stored with its type, because a JSON number alone does not tell an int32 from
    // an int64 or a date, and the store loads by type.
    for (const auto& [key, type] : store.Keys())
    {
        nlohmann::json value;
        switch (type)
        {
        case SaveStore::ValueType::Bool:
            value = store.Load<bool>(key, false);
            break;
        case SaveStore::ValueType::Int32:
            value = store.Load<std::int32_t>(key, 0);
            break;
        case SaveStore::ValueType::Int64:
            value = store.Load<std::int64_t>(key, 0);
            break;
        case SaveStore::ValueType::Double:
        {
            double d = store.Load<double>(key, 0.0);
            // JSON has no infinity or NaN; such a value would be written as null and be refused on
            // restoring.
            if (!std::isfinite(d)) continue;
            value = d;
            break;
        }
        case SaveStore::ValueType::String:
            value = store.Load<std::string>(key, std::string());
            break;
        case SaveStore::ValueType::DateTime:
            // Dates go out as whole nanoseconds since the clock's epoch, and RestoreSave converts
            // them back to the store's own resolution.
            value = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        store.Load<SaveStore::TimePoint>(key, {}).time_since_epoch())
                        .count();
            break;
        case SaveStore::ValueType::Vec3:
        {
            Vec3 v = store.Load<Vec3>(key, Vec3{});
            value = {v.x, v.y, v.z};
            break;
        }
        }
        if (const char* tag = TypeTag(type)) save[key] = {tag, value};
    }
    return save;
}

// Restores what SnapshotSave wrote; entries of an unknown type or shape are skipped with a warning.
void RestoreSave(const nlohmann::json& save)
{
    // Only adds or overwrites: keys already in the store but not in the snapshot stay as they are.
    if (!save.is_object()) return;
    SaveStore& store = Saves();
    store.Batch(
        [&]
        {
            for (const auto& [key, entry] : save.items())
            {
                bool ok = entry.is_array() && entry.size() == 2 && entry[0].is_string();
                const std::string tag = ok ? entry[0].get<std::string>() : "";
                const nlohmann::json& v = ok ? entry[1] : entry;
                // The tag and the JSON type must both fit before get is called, since get throws
                // on a value of the wrong type. One damaged entry thus costs only itself.
                if (tag == "bool" && v.is_boolean())
                    store.Save<bool>(key, v.get<bool>());
                else if (tag == "int32" && v.is_number_integer())
                    store.Save<std::int32_t>(key, v.get<std::int32_t>());
                else if (tag == "int64" && v.is_number_integer())
                    store.Save<std::int64_t>(key, v.get<std::int64_t>());
                else if (tag == "double" && v.is_number())
                    store.Save<double>(key, v.get<double>());
                else if (tag == "string" && v.is_string())
                    store.Save<std::string>(key, v.get<std::string>());
                else if (tag == "datetime" && v.is_number_integer())
                    store.Save<SaveStore::TimePoint>(
                        key, SaveStore::TimePoint(std::chrono::duration_cast<SaveStore::TimePoint::duration>(
                                 std::chrono::nanoseconds(v.get<std::int64_t>()))));
                else if (tag == "vec3" && v.is_array() && v.size() == 3 && v[0].is_number() &&
                         v[1].is_number() && v[2].is_number())
                    store.Save<Vec3>(key, Vec3{v[0].get<float>(), v[1].get<float>(), v[2].get<float>()});
                else
                    LogWarning(Str("Replay: save entry \"", key, "\" has an unknown type or value; skipped"));
            }
        });
}

// A file that cannot be opened and one that does not parse both give no value; the parser's
// message is dropped.
std::optional<nlohmann::json> ReadJsonFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    return ParseJson(text.str(), path, &error);
}

// The summary line without what depends on the machine.
nlohmann::json CurrentSummary()
{
    std::string error;
    auto summary = ParseJson(scenes::GameSummaryJson(), "summary", &error);
    // A summary that does not parse becomes an empty object, so callers can always treat the
    // result as an object.
    nlohmann::json s = summary ? *summary : nlohmann::json::object();
    s.erase("wallSeconds");
    return s;
}

nlohmann::ordered_json EventJson(const Entry& entry)
{
    // The ordered type keeps the fields in the order they are set, with the frame and event name
    // in front. Only the fields that the event's kind uses are written.
    nlohmann::ordered_json line;
    line["f"] = entry.frame;
    switch (entry.kind)
    {
    case Entry::Kind::Viewport:
        line["e"] = "viewport";
        line["w"] = entry.windowW;
        line["h"] = entry.windowH;
        line["rect"] = {entry.rect.x, entry.rect.y, entry.rect.width, entry.rect.height};
        return line;
    case Entry::Kind::Pause:
        line["e"] = "pause";
        line["on"] = entry.on;
        return line;
    case Entry::Kind::Input:
        break;
    }
    const InputSystem::Event& e = entry.event;
    line["e"] = NameOf(e.kind);
    if (IsFinger(e.kind)) line["finger"] = {e.finger.first, e.finger.second};
    if (e.kind == Kind::MouseButton)
    {
        line["button"] = e.button;
        // Button events carry their pressed state in the repeat field, here and for the pad below.
        // It is written as "down", so reading it back has to put it into repeat again.
        line["down"] = e.repeat;
    }
    if (HasPosition(e.kind))
    {
        line["x"] = e.position.x;
        line["y"] = e.position.y;
    }
    if (IsKey(e.kind))
    {
        line["key"] = KeyName(e.key);
        line["repeat"] = e.repeat;
    }
    if (e.kind == Kind::Text) line["text"] = e.text;
    if (IsPad(e.kind)) line["pad"] = e.button;
    if (e.kind == Kind::PadButton)
    {
        // For pad events the position is no place on screen: x holds the number of the button or
        // axis and y the axis value, while e.button says which pad.
        line["button"] = static_cast<int>(e.position.x);
        line["down"] = e.repeat;
    }
    if (e.kind == Kind::PadAxis)
    {
        line["axis"] = static_cast<int>(e.position.x);
        line["value"] = e.position.y;
    }
    return line;
}

// Differences between two summaries, as "field recorded A, replayed B".
std::string Differences(const nlohmann::json& recorded, const nlohmann::json& replayed)
{
    std::string text;
    // Walks the recorded fields only, so a field that exists just in the replayed summary is no
    // difference. A field missing from the replay shows as "nothing".
    for (const auto& [key, value] : recorded.items())
    {
        auto it = replayed.find(key);
        std::string now = it == replayed.end() ? "nothing" : it->dump();
        if (it == replayed.end() || *it != value)
            text += (text.empty() ? "" : "; ") + key + " recorded " + value.dump() + ", replayed " + now;
    }
    return text;
}

Vec2 Remap(Vec2 p, const Rect& from, const Rect& to)
{
    // An empty source rectangle would divide by zero, so the point is returned unchanged.
    // Otherwise it keeps its relative place: (540, 960) in a 1080 by 1920 rectangle at the origin
    // becomes (270, 580) in one of 540 by 960 at (0, 100).
    if (from.width <= 0.0f || from.height <= 0.0f) return p;
    return Vec2{to.x + (p.x - from.x) * to.width / from.width,
                to.y + (p.y - from.y) * to.height / from.height};
}

std::string ScratchDir()
{
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "catjar-replay-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so pattern holds the real directory name
    // afterwards. An empty result tells the caller that it failed.
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}
// Writes a whole replay file through a temporary name, so a reader never sees half of one.
bool WriteReplay(const std::string& path, const nlohmann::ordered_json& header,
                 const std::vector<Entry>& entries, const std::vector<float>& deltas,
                 const nlohmann::json& summary, std::string* error)
{
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file)
    {
        *error = "cannot write " + temporary;
        return false;
    }
    auto put = [file](const nlohmann::ordered_json& line)
    { std::fprintf(file, "%s\n", line.dump().c_str()); };
    put(header);
    const long frames = static_cast<long>(deltas.size());
    size_t next = 0;
    // Equal frame lengths in a row are folded into one line. Deltas of 0.016, 0.016, 0.016, 0.02
    // give f 1 with n 3, then f 4 with n 1. Frame f has its length at index f - 1.
    for (long f = 1; f <= frames;)
    {
        long n = 1;
        while (f + n <= frames &&
               deltas[static_cast<size_t>(f + n - 1)] == deltas[static_cast<size_t>(f - 1)])
            ++n;
        // The events of a run of equal frame lengths go just before it.
        while (next < entries.size() && entries[next].frame < f + n)
            put(EventJson(entries[next++]));
        // The length is written with enough digits to read back as the same float; a rounded one
        // would let the replayed physics drift from the recording.
        put(nlohmann::ordered_json{{"f", f}, {"dt", deltas[static_cast<size_t>(f - 1)]}, {"n", n}});
        f += n;
    }
    // Entries stamped for a frame after the last delta are left out, since no frame would play
    // them.
    while (next < entries.size() && entries[next].frame <= frames)
        put(EventJson(entries[next++]));
    put(nlohmann::ordered_json{{"end", true}, {"frames", frames}, {"summary", summary}});
    // Flushing before the check brings out errors such as a full disk while the old file is still
    // in place; only a complete file is renamed over it.
    const bool ok = std::fflush(file) == 0 && !std::ferror(file);
    std::fclose(file);
    std::error_code ec;
    if (ok) std::filesystem::rename(temporary, path, ec);
    if (!ok || ec)
    {
        // The partial temporary file is removed, and whatever stood at path before stays.
        std::filesystem::remove(temporary, ec);
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace

const char* BuildId()
{
    return CATJAR_BUILD_ID;
}

// ---------------------------------------------------------------------------------------------
// Recording

Recorder::Recorder(App& app) : m_app(app)
{
    // The header describes the state the run starts from, so the Recorder has to be built before
    // play changes the save.
    const Options& o = app.GetOptions();
    m_header["replay"] = "catjar";
    m_header["version"] = kVersion;
    m_header["build"] = BuildId();
    m_header["seed"] = o.seed;
    m_header["headless"] = o.headless;
    nlohmann::ordered_json options;
    options["developer"] = o.developer;
    options["offline"] = o.offline;
    options["ads"] = o.ads;
    options["conversion"] = o.conversion;
    options["openFromNotification"] = o.openFromNotification;
    options["startScene"] = o.startScene;
    options["openPopup"] = o.openPopup;
    if (!o.remoteConfig.empty())
    {
        // The served values themselves: the file may be gone or changed by the time of the replay.
        if (auto values = ReadJsonFile(o.remoteConfig))
            options["remoteConfig"] = *values;
        else
            LogWarning(Str("Replay: cannot read the remote config ", o.remoteConfig, " for the replay"));
    }
    if (auto sandbox = ReadJsonFile(app.GetPaths().configDir + "/sandbox.json"))
        options["sandbox"] = *sandbox;
    m_header["options"] = options;
    // Taken once, here. A snapshot at writing time would already hold the progress of the very run
    // to be replayed.
    m_header["save"] = SnapshotSave();

    if (InputSystem* input = InputSystem::Current())
        input->onQueued = [this](const InputSystem::Event& e)
        {
            // The pause's cancel-all comes back by itself when the pause is replayed.
            if (e.kind == Kind::CancelAll || m_full) return;
            Entry entry;
            // An event queued between frames is seen by the next one: after frame 41 it is stamped
            // 42, and Run queues it just before stepping frame 42.
            entry.frame = static_cast<long>(Time::FrameCount()) + 1;
            entry.event = e;
            m_entries.push_back(std::move(entry));
        };
}

Recorder::~Recorder()
{
    // The thread must be joined first, as destroying a joinable std::thread ends the program. The
    // callback is then cleared because it holds this pointer.
    JoinWriter();
    if (InputSystem* input = InputSystem::Current()) input->onQueued = nullptr;
}

void Recorder::OnInput()
{
    if (m_full) return;
    if (m_deltas.size() >= kMaxFrames || m_entries.size() >= kMaxEntries)
    {
        // Hours of play in one run: memory and the game-over write would grow without end.
        m_full = true;
        LogWarning(Str("Replay: the run is longer than a replay holds; recording stopped at frame ",
                       m_deltas.size()));
        return;
    }
    // One entry per frame, paused or not; the number of deltas is the length of the recording, so
    // a skipped call would shift all later frames.
    m_deltas.push_back(Time::RealDelta());
    if (InputSystem* input = InputSystem::Current())
    {
        Vec2 size = input->WindowSize();
        Rect rect = input->Viewport();
        // The viewport is recorded only when it changes, and playback keeps the last one until the
        // next entry.
        if (size.x != m_windowW || size.y != m_windowH || rect.x != m_viewport.x || rect.y != m_viewport.y ||
            rect.width != m_viewport.width || rect.height != m_viewport.height)
        {
            m_windowW = size.x;
            m_windowH = size.y;
            m_viewport = rect;
            Entry entry;
            entry.frame = static_cast<long>(Time::FrameCount());
            entry.kind = Entry::Kind::Viewport;
            entry.windowW = size.x;
            entry.windowH = size.y;
            entry.rect = rect;
            // Before the frame's input events, which were queued before it began.
            auto at = m_entries.end();
            // Steps back over entries of this frame or later. With frames 40, 42, 42 in the list,
            // a viewport for 42 goes in after the 40. The list stays sorted, and positions of that
            // frame are read against the new rectangle.
            while (at != m_entries.begin() && std::prev(at)->frame >= entry.frame)
                --at;
            m_entries.insert(at, entry);
        }
    }
}

void Recorder::OnAppPause(bool paused)
{
    // Only the host's: a pause the frame makes itself comes back by itself.
    if (m_app.GetEngine().InFrame() || m_full) return;
    Entry entry;
    entry.frame = static_cast<long>(Time::FrameCount()) + 1;
    entry.kind = Entry::Kind::Pause;
    entry.on = paused;
    m_entries.push_back(entry);
}

void Recorder::OnUpdate()
{
    ModeCoreControll* controller = Singleton<ModeCoreControll>::Find();
    const bool over = controller && controller->isGameOver;
    // Written only when the flag turns true, not on each frame it stays so. If it drops and rises
    // again, the later end replaces the earlier file.
    if (over && !m_wasGameOver) WriteInBackground(m_app.GetPaths().stateDir + "/" + kLastGameFile);
    m_wasGameOver = over;
}

bool Recorder::Write(const std::string& path, std::string* error) const
{
    // A recording that was cut off cannot reach the state the summary describes, so it is refused
    // rather than written short.
    if (m_full)
    {
        *error = "the run is longer than a replay holds; no replay written to " + path;
        return false;
    }
    return WriteReplay(path, m_header, m_entries, m_deltas, CurrentSummary(), error);
}

void Recorder::WriteInBackground(const std::string& path)
{
    if (m_full) return;
    // There is one writer thread at a time, so two writes never share the temporary file. A write
    // still running makes this frame wait for it.
    JoinWriter();
    // Copies: the frame goes on recording while the file is written.
    m_writer = std::thread(
        [path, header = m_header, entries = m_entries, deltas = m_deltas, summary = CurrentSummary(),
         failure = m_writeFailure]
        {
            std::string error;
            if (!WriteReplay(path, header, entries, deltas, summary, &error)) *failure = error;
        });
}

void Recorder::JoinWriter()
{
    if (m_writer.joinable()) m_writer.join();
    if (!m_writeFailure->empty())
    {
        // Reported by whichever comes next, another background write or the destructor, since the
        // thread itself does not log.
        LogWarning("Replay: " + *m_writeFailure);
        m_writeFailure->clear();
    }
}

Recorder* Install(App& app)
{
    // The engine owns the recorder. The exit report below keeps a plain pointer to it and
    // therefore has to run while the engine still holds its systems.
    Recorder* recorder = &app.GetEngine().AddSystem<Recorder>(app);
    if (const std::string path = app.GetOptions().record; !path.empty())
        app.AddExitReport(
            [recorder, path]
            {
                std::string error;
                if (!recorder->Write(path, &error)) std::fprintf(stderr, "catjar: %s\n", error.c_str());
                return std::string();
            });
    return recorder;
}

// ---------------------------------------------------------------------------------------------
// Playing back

int Run(const Options& given)
{
    // Returns 2 when the replay cannot be started, 1 when it was stopped early or ended
    // differently, and 0 when it matches.
    std::ifstream in(given.replay, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "catjar: cannot read the replay %s\n", given.replay.c_str());
        return 2;
    }
    Replay replay;
    std::string error;
    if (!Parse(in, &replay, &error))
    {
        std::fprintf(stderr, "catjar: replay %s: %s\n", given.replay.c_str(), error.c_str());
        return 2;
    }
    const nlohmann::json& header = replay.header;
    const std::string build = header.value("build", "unknown");
    if (build != BuildId())
        std::fprintf(stderr, "catjar: the replay was made by build %s, this is build %s: trying anyway\n",
                     build.c_str(), BuildId());
    // Played headless, a window run's replay behaves as it did in its window (the pause at a lost
    // focus, tours, test ads closed by a click): it ends the same. Watched in a window, a headless
    // run's replay is close, not exact; the watching window's own focus or minimising pauses
    // nothing, only the recording's pauses do.
    const bool recordedHeadless = header.value("headless", true);
    if (recordedHeadless && !given.headless)
        std::fprintf(stderr,
                     "catjar: the replay was recorded headless and plays in a window: it may not end the "
                     "same\n");

    // A scratch save, never the player's own, unless one is named.
    std::string scratch;
    // Begins with the given options, so what is not overwritten below, such as headless, follows
    // this command line rather than the recording.
    Options o = given;
    if (o.saveDir.empty())
    {
        scratch = ScratchDir();
        if (scratch.empty())
        {
            std::fprintf(stderr, "catjar: cannot make a temporary directory for the replay\n");
            return 2;
        }
        o.saveDir = scratch;
    }
    const nlohmann::json options = header.value("options", nlohmann::json::object());
    o.seed = header["seed"].get<std::uint64_t>();
    o.seedGiven = true;
    // Input and length come from the replay alone, so the autoplayer and the frame and time limits
    // are switched off.
    o.autoplay = false;
    o.frames = -1;
    o.seconds = -1.0;
    o.record.clear();
    // Cleared with record, so that the App built below is an ordinary run that neither writes a
    // recording nor starts a replay.
    o.replay.clear();
    o.developer = options.value("developer", false);
    o.offline = options.value("offline", false);
    o.ads = options.value("ads", "");
    o.conversion = options.value("conversion", "");
    o.openFromNotification = options.value("openFromNotification", "");
    o.startScene = options.value("startScene", -1);
    o.openPopup = options.value("openPopup", "");
    // Tells the app how the recording was made, not how it is shown now, so that a window run
    // keeps its behaviour when played headless.
    o.windowPlay = recordedHeadless ? 0 : 1;
    o.remoteConfig.clear();
    // Has to follow the choice of save directory, since the configuration path used below is
    // derived from it.
    Paths paths = Paths::Resolve(o.saveDir);
    if (options.contains("remoteConfig"))
    {
        o.remoteConfig = o.saveDir + "/replay_remote_config.json";
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the App is built.
        std::ofstream(o.remoteConfig) << options["remoteConfig"].dump();
    }
    if (options.contains("sandbox") && Paths::EnsureDir(paths.configDir))
        std::ofstream(paths.configDir + "/sandbox.json") << options["sandbox"].dump();

    nlohmann::json summary;
    long played = 0;
    {
        // The inner block destroys the App before the scratch directory is removed, so nothing in
        // it is still in use by then.
        App app(o);
        // Comes before the scenes are registered and loaded, so that the start scene already finds
        // the recorded progress.
        RestoreSave(header.value("save", nlohmann::json::object()));
        scenes::RegisterGame(app);
        app.LoadStartScene();
        InputSystem* input = InputSystem::Current();
        AppHost* host = app.Host();
        // With a window open, the watcher's own mouse and keys would otherwise mix with the
        // recorded events and change the outcome.
        if (host && input) input->SetDeviceEventsIgnored(true);
        if (host) host->SetWindowPausesApp(false); // the recording's pauses are the ones that happened
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        // The pace is kept against a running total from the start, not frame by frame, so a slow
        // frame is caught up and small errors do not add up.
        double due = 0.0;
        size_t next = 0;
        // Stands in until the first viewport entry, so a position before it can still be remapped.
        Rect recorded{0.0f, 0.0f, 1080.0f, 1920.0f};
        for (long f = 1; f <= replay.frames; ++f)
        {
            if (host && !host->PumpEvents(app.GetEngine())) break;
            // The index moves on only while the frame matches, so an entry out of order would hold
            // up all those behind it.
            for (; next < replay.entries.size() && replay.entries[next].frame == f; ++next)
            {
                const Entry& entry = replay.entries[next];
                if (entry.kind == Entry::Kind::Input && input)
                {
                    InputSystem::Event e = entry.event;
                    // In a window of its own size, a position moves from the recorded letterbox to
                    // this one (close, not exact: the headless replay is the check).
                    if (host && HasPosition(e.kind) && e.kind != Kind::MouseWheel)
                        e.position = Remap(e.position, recorded, input->Viewport());
                    input->QueueEvent(std::move(e));
                }
                else if (entry.kind == Entry::Kind::Viewport && input)
                {
                    // Remembered in both cases, as the source for Remap. Only a headless replay
                    // takes over the recorded size; a window keeps its own.
                    recorded = entry.rect;
                    if (!host)
                        input->SetViewport(static_cast<int>(entry.windowW), static_cast<int>(entry.windowH),
                                           entry.rect);
                }
                else if (entry.kind == Entry::Kind::Pause)
                    app.GetEngine().SetAppPaused(entry.on);
            }
            const float dt = replay.deltas[static_cast<size_t>(f - 1)];
            app.Step(dt);
            played = f;
            if (host)
            {
                // Watchable: at the pace it was played.
                due += dt;
                std::this_thread::sleep_until(
                    start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(due)));
            }
        }
        // Read while the scene still exists; after the shutdown there would be no game to
        // summarise.
        summary = CurrentSummary();
        app.GetEngine().Shutdown();
    }
    if (!scratch.empty())
    {
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    }
    // The summary goes to standard output and the messages to standard error, so a script can read
    // the JSON by itself.
    nlohmann::json line = summary;
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
    // Checked before the comparison, because a replay cut short would nearly always differ and the
    // message would hide the real reason.
    if (played < replay.frames)
    {
        std::fprintf(stderr, "catjar: the replay was stopped at frame %ld of %ld\n", played, replay.frames);
        return 1;
    }
    if (std::string diff = Differences(replay.summary, summary); !diff.empty())
    {
        std::fprintf(stderr, "catjar: the replay ended differently from the recording: %s\n", diff.c_str());
        return 1;
    }
    std::fprintf(stderr, "catjar: the replay matches the recording (%ld frames, board %s)\n", replay.frames,
                 summary.value("boardHash", "").c_str());
    return 0;
}

} // namespace replay
