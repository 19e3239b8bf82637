/*
 * Drives the game frame by frame and holds the scenes, systems, routines, timed calls and destroy
 * queues that take part. Frame is the main path: input, starts, fixed steps, per-frame callbacks,
 * routines, timed calls, system updates and rendering, then the deferred work of destroying,
 * switching scene and compacting lists. Callbacks may add or remove almost anything while a loop
 * runs, so loops go by index or look entries up again, and removed entries are nulled or flagged
 * first and erased later. QueueDestroy waits for the end of a running frame and acts at once
 * between frames.
 */
#include "platform/core/Engine.h"

#include "platform/core/Singleton.h"
#include "platform/log/Log.h"
#include "platform/time/Random.h"
#include "platform/time/Time.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cxxabi.h>

namespace platform
{

namespace detail
{
extern bool g_inEndOfFramePass;
}

namespace
{
Engine* g_current = nullptr;
// With a fixed step of 0.02 s, for example, eight steps cover 0.16 s of game time; FixedSteps
// drops a backlog larger than one step beyond that.
constexpr int kMaxFixedStepsPerFrame = 8;
} // namespace

// Gives the bare name of a type: platform::Engine becomes Engine. If demangling fails, the raw
// name is used. The demangled buffer comes from malloc, hence the free, which also accepts null.
std::string TypeName(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : type.name();
    std::free(demangled);
    if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
    return name;
}

Engine::Engine(std::uint64_t seed)
{
    assert(!g_current && "Engine: only one engine may exist at a time");
    g_current = this;
    Time::Reset();
    Random::Seed(seed);
    m_activeScene = std::make_unique<Scene>("Empty", -1);
    m_activeScene->m_live = true;
    m_persistentScene = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    m_persistentScene->m_live = true;
    // Unlike the two scenes above, this one is not made live, so UpdateActive treats its roots as
    // inactive and creates none of their components.
    m_prefabScene = std::make_unique<Scene>("Prefabs", -1);
}

Engine::~Engine()
{
    Shutdown();
    // Systems go in reverse order of registration.
    while (!m_systems.empty())
        m_systems.pop_back();
    m_systemByType.clear();
    // Cleared after the systems are gone, so their destructors can still use Engine::Current().
    g_current = nullptr;
}

Engine& Engine::Current()
{
    assert(g_current && "Engine::Current: no engine is running");
    return *g_current;
}

bool Engine::HasCurrent()
{
    return g_current != nullptr;
}

std::uint64_t Engine::FrameCount() const
{
    return Time::FrameCount();
}

// ---------------------------------------------------------------------------------------------
// Activation

void Engine::UpdateActive(GameObject* o)
{
    // A root has no parent to ask, so the scene's live flag stands in for it.
    bool parentActive = o->m_parent ? o->m_parent->m_activeInHierarchy : (o->m_scene && o->m_scene->m_live);
    bool should = o->m_activeSelf && parentActive;
    // Children derive their state from this flag, so when it does not change nothing below it
    // needs a visit.
    if (should == o->m_activeInHierarchy) return;
    // Set before any callback, so that a nested call that flips the state back is noticed by the
    // checks in the loops.
    o->m_activeInHierarchy = should;
    if (should)
    {
        // Callbacks may deactivate the object again or add components and children: re-check
        // after every call and read the sizes afresh.
        for (size_t i = 0; i < o->m_components.size(); ++i)
        {
            if (!o->m_activeInHierarchy) return;
            ActivateComponent(o->m_components[i].get());
        }
        for (size_t i = 0; i < o->m_children.size(); ++i)
        {
            if (!o->m_activeInHierarchy) return;
            UpdateActive(o->m_children[i].get());
        }
    }
    else
    {
        for (size_t i = 0; i < o->m_components.size(); ++i)
        {
            Component* c = o->m_components[i].get();
            DeactivateComponent(c);
            // Timed calls and routines end with deactivation; activating the object again does not
            // bring them back.
            CancelInvokes(c, nullptr);
            StopRoutines(c);
            // OnDisabled switched the object on again. That nested call has already activated the
            // components and children, so going on would undo it.
            if (o->m_activeInHierarchy) return;
        }
        for (size_t i = 0; i < o->m_children.size(); ++i)
            UpdateActive(o->m_children[i].get());
    }
}

// Takes a component of an active object through its stages: registration and OnCreated once, then
// OnEnabled, then a place in the queue for OnStarted. Each flag is set before its callback, so a
// nested activation does not repeat the call.
void Engine::ActivateComponent(Component* c)
{
    if (c->IsDestroyPending()) return;
    if (!c->m_created)
    {
        c->m_created = true;
        RegisterComponent(c);
        c->OnCreated();
        // OnCreated may have deactivated its own object; OnEnabled then waits for the next
        // activation.
        if (!c->m_owner->m_activeInHierarchy) return;
    }
    if (c->m_enabled && !c->m_enabledCalled)
    {
        c->m_enabledCalled = true;
        c->OnEnabled();
        if (!c->m_started) m_pendingStarts.emplace_back(c);
    }
}

// Pairs OnDisabled with an earlier OnEnabled, so a component that was never enabled hears nothing.
// m_created stays set, and a later activation therefore skips OnCreated.
void Engine::DeactivateComponent(Component* c)
{
    if (c->m_enabledCalled)
    {
        c->m_enabledCalled = false;
        c->OnDisabled();
    }
}

// List 0 is OnFrame, 1 is OnLateFrame and 2 is OnStep, the same numbers that RunCallbacks takes.
// The bit marks a component that has no such callback.
std::uint8_t Engine::WithoutBit(int list)
{
    return list == 0   ? Component::kWithoutFrame
           : list == 1 ? Component::kWithoutLateFrame
                       : Component::kWithoutStep;
}

// The component stores its slot in m_components and in each call list, so that unregistering needs
// no search. Those indexes must be updated whenever entries move.
void Engine::RegisterComponent(Component* c)
{
    if (c->m_registered) return;
    c->m_registered = true;
    c->m_index = m_components.size();
    m_components.push_back(c);
    for (int k = 0; k < 3; ++k)
        if (c->m_without & WithoutBit(k))
            c->m_callIndex[k] = kNotListed;
        else
        {
            c->m_callIndex[k] = m_callLists[k].size();
            m_callLists[k].push_back(c);
        }
}

// Slots are nulled rather than erased: a loop over these lists may be running, and the indexes
// stored in other components must stay right until CompactComponents.
void Engine::UnregisterComponent(Component* c)
{
    if (!c->m_registered) return;
    c->m_registered = false;
    m_components[c->m_index] = nullptr;
    for (int k = 0; k < 3; ++k)
        if (c->m_callIndex[k] != kNotListed) m_callLists[k][c->m_callIndex[k]] = nullptr;
    m_componentsDirty = true;
}

// Closes the gaps without changing the order, and rewrites the stored indexes: A, null, C becomes
// A, C, and C's index goes from 2 to 1. It must not run inside a loop over these lists, which
// would then skip components.
void Engine::CompactComponents()
{
    if (!m_componentsDirty) return;
    size_t out = 0;
    for (size_t i = 0; i < m_components.size(); ++i)
        if (Component* c = m_components[i])
        {
            c->m_index = out;
            m_components[out++] = c;
        }
    m_components.resize(out);
    for (int k = 0; k < 3; ++k)
    {
        std::vector<Component*>& list = m_callLists[k];
        out = 0;
        for (size_t i = 0; i < list.size(); ++i)
            if (Component* c = list[i])
            {
                c->m_callIndex[k] = out;
                list[out++] = c;
            }
        list.resize(out);
    }
    m_componentsDirty = false;
}

template <int List> void Engine::RunCallbacks()
{
    std::vector<Component*>& list = m_callLists[List];
    // Components registered meanwhile are appended; they have not started, so they are skipped.
    for (size_t i = 0; i < list.size(); ++i)
    {
        Component* c = list[i];
        // RunStarts sets m_started, so OnStarted comes before the first of these callbacks. A null
        // slot is a component unlisted since the last compaction.
        if (!c || !c->m_started || !c->m_enabledCalled || c->IsDestroyPending()) continue;
        if constexpr (List == 0)
            c->OnFrame();
        else if constexpr (List == 1)
            c->OnLateFrame();
        else
            c->OnStep();
        // Unless the call freed it (a scene loaded at once unlists it), c is still there. A call
        // that reached the base: it has none.
        if (i < list.size() && list[i] == c && (c->m_without & WithoutBit(List)))
        {
            // Removed from this list only; m_components and the other call lists keep the
            // component. Later frames no longer spend a virtual call on it.
            list[i] = nullptr;
            c->m_callIndex[List] = kNotListed;
            m_componentsDirty = true;
        }
    }
}

// Counts the filled slots, because the size of m_components includes those nulled since the last
// compaction.
size_t Engine::LiveComponentCount() const
{
    return static_cast<size_t>(
        std::count_if(m_components.begin(), m_components.end(), [](Component* c) { return c; }));
}

template <class Fn> void Engine::ForEachLiveComponent(Fn&& fn)
{
    // New components are appended while iterating; they have not started, so fn skips them.
    for (size_t i = 0; i < m_components.size(); ++i)
        if (Component* c = m_components[i]) fn(c);
}

// ---------------------------------------------------------------------------------------------
// The frame

void Engine::Frame(float realDelta)
{
    if (m_shutDown) return;
    // While this is set, QueueDestroy only queues, so an object that destroys itself in a callback
    // is not freed under that callback.
    m_inFrame = true;
    ++Time::s_frame;
    // A negative delta would make real and game time run backwards.
    if (realDelta < 0.0f) realDelta = 0.0f;
    Time::s_realDelta = realDelta;
    Time::s_realTime += realDelta;
    // Real time advances by the full delta, game time by a capped and scaled one. If the cap were
    // 0.1 s and the scale 0.5, a stall of 2 s would add only 0.05 s of game time. While time is
    // held the delta is zero, but callbacks still run.
    Time::s_delta = GameTimeHeld() ? 0.0f : std::min(realDelta, Time::kMaxDelta) * Time::s_scale;
    Time::s_time += Time::s_delta;

    for (auto& s : m_systems)
        s->OnInput();

    // Starts run on both sides of the fixed steps: components enabled before the frame or during
    // input start before the first step, and those enabled by a step start before this frame's
    // OnFrame.
    RunStarts();
    FixedSteps();
    RunStarts();

    RunCallbacks<0>();
    RunCallbacks<1>();

    // Routines waiting for time, frames or conditions go on here, after the frame callbacks; those
    // waiting for the end of the frame go on in the second pass, after rendering.
    RunRoutines(false);
    RunInvokes();

    // Delays are measured in game time, so they stand still while it is held. If the object is
    // already gone its handle gives null, and the entry is simply dropped.
    for (size_t i = 0; i < m_delayedDestroys.size();)
    {
        if (m_delayedDestroys[i].due <= Time::s_time)
        {
            if (GameObject* o = m_delayedDestroys[i].object.Get()) QueueDestroy(o, 0.0f);
            m_delayedDestroys.erase(m_delayedDestroys.begin() + static_cast<long>(i));
        }
        else
            ++i;
    }

    for (auto& s : m_systems)
        s->OnUpdate();
    for (auto& s : m_systems)
        s->OnRender();

    RunRoutines(true);

    for (auto& s : m_systems)
        s->OnEndFrame();

    // Destroys and the scene switch both unlist components and stop routines, so compacting and
    // sweeping come after them.
    ProcessDestroys();
    SwitchScene();
    CompactComponents();
    SweepRoutines();
    m_inFrame = false;
}

void Engine::RunStarts()
{
    // Start callbacks may enable more components; those start in the same pass.
    for (size_t i = 0; i < m_pendingStarts.size(); ++i)
    {
        Component* c = m_pendingStarts[i].Get();
        // An entry may be stale. A component disabled before its turn is dropped here, and
        // ActivateComponent queues it again when it is next enabled; one queued twice that way is
        // stopped by m_started.
        if (!c || c->m_started || !c->m_enabledCalled || c->IsDestroyPending()) continue;
        c->m_started = true;
        c->OnStarted();
    }
    m_pendingStarts.clear();
}

void Engine::FixedSteps()
{
    const double fixed = Time::s_fixedDelta;
    m_fixedAccumulator += Time::s_delta;
    int steps = 0;
    // The tolerance lets a step run when rounding has left the accumulator a hair short of it. The
    // subtraction can then end just below zero, which the last line of the function corrects.
    while (m_fixedAccumulator >= fixed - 1e-9 && steps < kMaxFixedStepsPerFrame)
    {
        m_fixedAccumulator -= fixed;
        Time::s_fixedTime += fixed;
        Time::s_inFixedStep = true;
        RunCallbacks<2>();
        for (auto& s : m_systems)
            s->OnFixedStep(static_cast<float>(fixed));
        Time::s_inFixedStep = false;
        ++steps;
    }
    // After a stall the backlog is dropped rather than simulated in a burst.
    if (steps == kMaxFixedStepsPerFrame && m_fixedAccumulator > fixed) m_fixedAccumulator = 0.0;
    if (m_fixedAccumulator < 0.0) m_fixedAccumulator = 0.0;
}

// ---------------------------------------------------------------------------------------------
// Routines

RoutineId Engine::StartRoutine(Component* owner, Routine routine)
{
    // An invalid routine gives 0, the id that StopRoutine ignores.
    if (!routine.Valid()) return 0;
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = m_nextRoutineId++;
    entry->root = routine.Release();
    entry->owner = owner;
    // The entry lives on the heap, so this pointer holds even if the body starts routines and
    // m_routines grows. While running is set, SweepRoutines does not destroy the coroutine and
    // RunRoutines does not resume it a second time.
    RoutineEntry* raw = entry.get();
    m_routines.push_back(std::move(entry));
    RoutineId id = raw->id;
    // The body runs now, up to its first wait.
    raw->running = true;
    raw->root.resume();
    raw->running = false;
    // If the body stopped at a nested routine that has already ended, this lets it go on at once.
    StepRoutine(*raw, false);
    return id;
}

// Only flags the entry, because a routine may stop itself or be stopped while the list is being
// walked. SweepRoutines destroys it once it is not running.
void Engine::StopRoutine(RoutineId id)
{
    if (id == 0) return;
    for (auto& e : m_routines)
        if (e->id == id) e->stopped = true;
}

void Engine::StopRoutines(const Component* owner)
{
    for (auto& e : m_routines)
        if (e->owner == owner) e->stopped = true;
}

namespace
{
// Tells whether a wait is over in the given pass. End-of-frame waits can end only in the
// end-of-frame pass and the others only in the normal one. A wait for a child never ends here;
// StepRoutine resumes the parent when the child is done.
bool WaitReady(const WaitState& w, bool endOfFrame)
{
    if (endOfFrame) return w.kind == WaitKind::EndOfFrame && Time::FrameCount() >= w.frame;
    if (w.kind == WaitKind::EndOfFrame || w.kind == WaitKind::Child) return false;
    // These waits last at least until the next frame: one begun in frame 10, even for zero
    // seconds, can end in frame 11 at the earliest.
    if (Time::FrameCount() <= w.suspendFrame) return false;
    switch (w.kind)
    {
    case WaitKind::None:
        return true;
    case WaitKind::GameTime:
        return Time::GameTime() >= w.until;
    case WaitKind::RealTime:
        return Time::RealTime() >= w.until;
    case WaitKind::Frames:
        return Time::FrameCount() >= w.frame;
    case WaitKind::Condition:
        // A missing condition counts as met; otherwise the routine would wait without end.
        return w.condition ? (w.condition() == w.conditionValue) : true;
    default:
        return false;
    }
}
} // namespace

// Advances one routine as far as it can go now. Returns false once it has finished.
bool Engine::StepRoutine(RoutineEntry& entry, bool endOfFrame)
{
    for (int guard = 0; guard < 10000; ++guard)
    {
        if (entry.stopped) return false;
        // Only the innermost routine can be resumed, as its callers are all suspended waiting for
        // it.
        Routine::Handle leaf = entry.root;
        while (leaf.promise().child)
            leaf = leaf.promise().child;
        if (leaf.promise().done)
        {
            if (leaf == entry.root) return false;
            // A nested routine ended: its caller continues at once.
            Routine::Handle parent = leaf.promise().parent;
            // The link and the wait are cleared before the parent resumes, because it may await
            // another child straight away and set both anew.
            parent.promise().child = {};
            parent.promise().wait = WaitState{};
            entry.running = true;
            parent.resume();
            entry.running = false;
            continue;
        }
        if (!WaitReady(leaf.promise().wait, endOfFrame)) return true;
        // Reset before resuming, since the body may store its next wait here before resume
        // returns.
        leaf.promise().wait = WaitState{};
        entry.running = true;
        leaf.resume();
        entry.running = false;
        // A nested routine just awaited resumes here too; loop to see where things stand.
        endOfFrame = false;
        // The routine has reached a new wait that is not over yet, so this pass is finished with
        // it. If it ended or awaited a child, the loop goes round again instead.
        if (!leaf.promise().done && leaf.promise().child == Routine::Handle{} &&
            !WaitReady(leaf.promise().wait, false))
            return true;
    }
    LogWarning("Routine: too many steps in one frame; the rest waits for the next frame");
    return true;
}

void Engine::RunRoutines(bool endOfFrame)
{
    detail::g_inEndOfFramePass = endOfFrame;
    // Routines started during the pass are appended after this count and have already run to their
    // first wait. The second bound is needed because loading a scene at once sweeps routines and
    // can shorten the list.
    const size_t count = m_routines.size();
    for (size_t i = 0; i < count && i < m_routines.size(); ++i)
    {
        RoutineEntry* e = m_routines[i].get();
        if (e->stopped || e->running || !e->root) continue;
        if (!StepRoutine(*e, endOfFrame)) e->stopped = true;
    }
    detail::g_inEndOfFramePass = false;
}

// Destroys the coroutines that have ended or been stopped. One that is running is kept, since
// FreeObject may call this from inside that routine's own body, and destroying a coroutine that is
// not suspended is undefined behaviour.
void Engine::SweepRoutines()
{
    for (size_t i = 0; i < m_routines.size();)
    {
        RoutineEntry* e = m_routines[i].get();
        bool finished = e->root && e->root.promise().done && !e->root.promise().child;
        if ((e->stopped || finished) && !e->running)
        {
            if (e->root) e->root.destroy();
            m_routines.erase(m_routines.begin() + static_cast<long>(i));
        }
        else
            ++i;
    }
}

// ---------------------------------------------------------------------------------------------
// Timed calls

void Engine::AddInvoke(Component* owner, const std::string& name, float delay, float interval,
                       std::function<void()> fn)
{
    InvokeEntry e;
    e.id = m_nextInvokeId++;
    e.owner = owner;
    e.name = name;
    // A negative delay counts as zero.
    e.due = Time::GameTime() + std::max(0.0f, delay);
    e.interval = interval;
    e.fn = std::move(fn);
    // RunInvokes wants a later frame than this one, so a call added with no delay in frame 5 runs
    // in frame 6 at the earliest.
    e.scheduledFrame = Time::FrameCount();
    m_invokes.push_back(std::move(e));
}

// A null name matches every call of the owner. Entries are only flagged, because the cancelling
// may come from a call that RunInvokes is making; it erases them when it is done.
void Engine::CancelInvokes(const Component* owner, const std::string* name)
{
    for (auto& e : m_invokes)
        if (e.owner == owner && (!name || e.name == *name)) e.cancelled = true;
}

// A one-time call no longer counts while its own function runs, because RunInvokes flags it as
// cancelled first.
bool Engine::HasInvoke(const Component* owner, const std::string* name) const
{
    for (auto& e : m_invokes)
        if (!e.cancelled && e.owner == owner && (!name || e.name == *name)) return true;
    return false;
}

void Engine::RunInvokes()
{
    const double now = Time::s_time;
    const std::uint64_t frame = Time::FrameCount();
    // The list is kept from frame to frame so that a frame with calls due allocates nothing.
    std::vector<std::pair<double, std::uint64_t>> due = std::move(m_dueInvokes);
    due.clear();
    for (auto& e : m_invokes)
        if (!e.cancelled && e.due <= now && e.scheduledFrame < frame) due.emplace_back(e.due, e.id);
    // Pairs sort by due time and then by id, so calls due at the same moment run in the order they
    // were added.
    std::sort(due.begin(), due.end());
    auto find = [this](std::uint64_t id)
    { return std::find_if(m_invokes.begin(), m_invokes.end(), [id](auto& e) { return e.id == id; }); };
    for (auto& [when, id] : due)
    {
        // Looked up again by id, since an earlier call in this loop may have cancelled this entry
        // or moved it by adding others.
        auto it = find(id);
        if (it == m_invokes.end() || it->cancelled) continue;
        // Moved out, not copied (a copy of a large capture allocates): the call may add invokes
        // and so move the entries. A repeating call gets its function back afterwards.
        std::function<void()> fn = std::move(it->fn);
        const bool repeats = it->interval > 0.0f;
        // The next time counts from the last due time, not from now, so late frames cause no
        // drift: with an interval of 1, a call due at 3 and made at 3.4 is next due at 4. It runs
        // at most once a frame, so missed calls are caught up one per frame.
        if (repeats)
            it->due += it->interval;
        else
            it->cancelled = true;
        if (fn) fn();
        if (repeats)
            if (auto again = find(id); again != m_invokes.end()) again->fn = std::move(fn);
    }
    m_dueInvokes = std::move(due);
    m_invokes.erase(std::remove_if(m_invokes.begin(), m_invokes.end(), [](auto& e) { return e.cancelled; }),
                    m_invokes.end());
}

// ---------------------------------------------------------------------------------------------
// Destroy

void Engine::QueueDestroy(GameObject* object, float delay)
{
    if (!object || object->m_destroyPending) return;
    // The pending flag stays clear during the delay, so the object can still be destroyed sooner.
    if (delay > 0.0f)
    {
        m_delayedDestroys.push_back({Handle<GameObject>(object), Time::s_time + delay});
        return;
    }
    // Set now although the object is freed later, so that a second request for it is ignored.
    object->m_destroyPending = true;
    m_destroyQueue.emplace_back(object);
    if (!m_inFrame) ProcessDestroys();
}

void Engine::QueueDestroy(Component* component)
{
    if (!component || component->m_destroyPending) return;
    component->m_destroyPending = true;
    m_componentDestroyQueue.emplace_back(component);
    if (!m_inFrame) ProcessDestroys();
}

// Works in rounds because OnDisabled and OnDestroyed may queue more. Each round first takes the
// queues away, so additions go to the next one. Handles give null for what has been freed
// meanwhile. The limit of 64 stops callbacks that keep queueing from hanging the frame.
void Engine::ProcessDestroys()
{
    for (int round = 0; round < 64 && (!m_destroyQueue.empty() || !m_componentDestroyQueue.empty()); ++round)
    {
        auto components = std::move(m_componentDestroyQueue);
        m_componentDestroyQueue.clear();
        for (auto& h : components)
            if (Component* c = h.Get()) FreeComponent(c);
        auto objects = std::move(m_destroyQueue);
        m_destroyQueue.clear();
        for (auto& h : objects)
            if (GameObject* o = h.Get()) FreeObject(o);
    }
}

// Calls OnDestroyed on the components that had OnCreated, an object's own before its children's.
// Clearing m_created beforehand keeps the call from being made twice.
void Engine::CallDestroyed(GameObject* o)
{
    for (size_t i = 0; i < o->m_components.size(); ++i)
    {
        Component* c = o->m_components[i].get();
        CancelInvokes(c, nullptr);
        StopRoutines(c);
        if (c->m_created)
        {
            c->m_created = false;
            c->OnDestroyed();
        }
    }
    for (size_t i = 0; i < o->m_children.size(); ++i)
        CallDestroyed(o->m_children[i].get());
}

// Runs after the whole subtree has had its OnDestroyed calls. Those may have added timed calls or
// routines, so both are cancelled once more before the components disappear.
void Engine::NotifyFreed(GameObject* o)
{
    for (auto& child : o->m_children)
        NotifyFreed(child.get());
    for (auto& c : o->m_components)
    {
        UnregisterComponent(c.get());
        CancelInvokes(c.get(), nullptr);
        StopRoutines(c.get());
    }
    for (auto& s : m_systems)
        s->OnObjectFreed(*o);
}

void Engine::FreeObject(GameObject* o)
{
    o->m_destroyPending = true;
    // With its own flag off, the object goes through the ordinary deactivation, so OnDisabled
    // comes before OnDestroyed.
    o->m_activeSelf = false;
    UpdateActive(o);
    CallDestroyed(o);
    NotifyFreed(o);
    // Routines of the subtree must not outlive their frames' owners.
    SweepRoutines();
    auto& list = o->m_parent ? o->m_parent->m_children : o->m_scene->m_roots;
    // Searched for only now, because the callbacks above may have changed the list. Erasing the
    // owning pointer deletes the object with its subtree, so nothing may use o afterwards.
    auto it = std::find_if(list.begin(), list.end(), [o](auto& p) { return p.get() == o; });
    if (it != list.end()) list.erase(it);
}

// Follows the order of FreeObject for a single component whose object lives on: disable,
// OnDestroyed, unlist, sweep, delete.
void Engine::FreeComponent(Component* c)
{
    GameObject* o = c->m_owner;
    DeactivateComponent(c);
    CancelInvokes(c, nullptr);
    StopRoutines(c);
    if (c->m_created)
    {
        c->m_created = false;
        c->OnDestroyed();
    }
    UnregisterComponent(c);
    SweepRoutines();
    // The object keeps a direct pointer to its rect component, which would dangle once the
    // component is erased.
    if (o->m_rect == c)
    {
        o->m_rect = nullptr;
        RectTransform::HierarchyChanged();
    }
    auto it =
        std::find_if(o->m_components.begin(), o->m_components.end(), [c](auto& p) { return p.get() == c; });
    if (it != o->m_components.end()) o->m_components.erase(it);
}

// Only roots can move; a child, or a root already in the persistent scene, is left alone. Just the
// owning pointer changes lists, so the object keeps its address.
void Engine::MoveToPersistent(GameObject* root)
{
    if (root->m_parent || root->m_scene == m_persistentScene.get()) return;
    Scene* from = root->m_scene;
    auto it =
        std::find_if(from->m_roots.begin(), from->m_roots.end(), [root](auto& p) { return p.get() == root; });
    if (it == from->m_roots.end()) return;
    std::unique_ptr<GameObject> self = std::move(*it);
    from->m_roots.erase(it);
    m_persistentScene->m_roots.push_back(std::move(self));
    root->SetSceneRecursive(m_persistentScene.get());
    // A scene still being built is not live, but the persistent one is, so an object moved by a
    // scene builder becomes active here and gets its OnCreated.
    UpdateActive(root);
}

// ---------------------------------------------------------------------------------------------
// Scenes

void Engine::RegisterScene(int buildIndex, const std::string& name, SceneBuilder builder)
{
    // Registering an index again replaces its name and builder, so each index has one entry.
    for (auto& e : m_sceneEntries)
        if (e.buildIndex == buildIndex)
        {
            e.name = name;
            e.builder = std::move(builder);
            return;
        }
    m_sceneEntries.push_back({buildIndex, name, std::move(builder)});
}

bool Engine::HasScene(int buildIndex) const
{
    return std::any_of(m_sceneEntries.begin(), m_sceneEntries.end(),
                       [buildIndex](auto& e) { return e.buildIndex == buildIndex; });
}

// Only records the request; SwitchScene carries it out at the end of a frame. An unregistered
// index logs an error and leaves any pending load as it was. A newer valid request replaces the
// pending one.
std::shared_ptr<SceneLoad> Engine::LoadSceneAsync(int buildIndex)
{
    auto load = std::make_shared<SceneLoad>();
    load->buildIndex = buildIndex;
    auto it = std::find_if(m_sceneEntries.begin(), m_sceneEntries.end(),
                           [buildIndex](auto& e) { return e.buildIndex == buildIndex; });
    if (it == m_sceneEntries.end())
    {
        LogError(Str("Scene with build index ", buildIndex, " is not registered"));
        return load;
    }
    load->name = it->name;
    m_pendingLoad = load;
    // The frame that shows progress is this one, or the next when asked between frames.
    m_pendingLoadFrame = Time::FrameCount() + (m_inFrame ? 0 : 1);
    return load;
}

std::shared_ptr<SceneLoad> Engine::LoadSceneAsync(const std::string& name)
{
    auto it =
        std::find_if(m_sceneEntries.begin(), m_sceneEntries.end(), [&](auto& e) { return e.name == name; });
    if (it == m_sceneEntries.end())
    {
        LogError(Str("Scene '", name, "' is not registered"));
        auto load = std::make_shared<SceneLoad>();
        load->name = name;
        return load;
    }
    return LoadSceneAsync(it->buildIndex);
}

bool Engine::LoadSceneNow(int buildIndex)
{
    auto it = std::find_if(m_sceneEntries.begin(), m_sceneEntries.end(),
                           [buildIndex](auto& e) { return e.buildIndex == buildIndex; });
    if (it == m_sceneEntries.end())
    {
        LogError(Str("Scene with build index ", buildIndex, " is not registered"));
        return false;
    }
    // Copied because callbacks during the unloading and building may register scenes and so move
    // the entries.
    SceneEntry entry = *it;
    for (auto& s : m_systems)
        s->OnSceneUnloading(*m_activeScene);
    UnloadScene(*m_activeScene);
    BuildScene(entry);
    return true;
}

void Engine::SwitchScene()
{
    // A load asked for during frame 10 shows 0.9 at the end of frame 10 and switches at the end of
    // frame 11. Asked for between frames 10 and 11, it shows at the end of 11 and switches at the
    // end of 12.
    if (!m_pendingLoad) return;
    // One frame shows the load in progress before the switch.
    if (Time::FrameCount() <= m_pendingLoadFrame)
    {
        m_pendingLoad->progress = 0.9f;
        return;
    }
    // Taken out before loading, so that a load requested by the new scene's own callbacks is kept
    // for a later frame.
    auto load = std::move(m_pendingLoad);
    m_pendingLoad.reset();
    LoadSceneNow(load->buildIndex);
    load->progress = 1.0f;
    load->isDone = true;
}

// Goes in rounds because callbacks may add new roots while the old ones are freed, with a limit of
// 16. Handles are gathered first, since FreeObject changes m_roots and a callback may free other
// roots.
void Engine::UnloadScene(Scene& scene)
{
    for (int round = 0; round < 16 && scene.RootCount() > 0; ++round)
    {
        std::vector<Handle<GameObject>> roots;
        for (auto& r : scene.m_roots)
            roots.emplace_back(r.get());
        for (auto& h : roots)
            if (GameObject* o = h.Get()) FreeObject(o);
        ProcessDestroys();
    }
}

void Engine::BuildScene(const SceneEntry& entry)
{
    m_activeScene = std::make_unique<Scene>(entry.name, entry.buildIndex);
    // Objects made by the builder run no callback until the whole scene exists, so their
    // designer fields are set before OnCreated.
    if (entry.builder) entry.builder(*m_activeScene);
    m_activeScene->m_live = true;
    // Gives the new objects their OnCreated and OnEnabled; OnStarted follows in RunStarts. The
    // size is read afresh because these callbacks may add roots.
    for (size_t i = 0; i < m_activeScene->m_roots.size(); ++i)
        UpdateActive(m_activeScene->m_roots[i].get());
    for (auto& s : m_systems)
        s->OnSceneLoaded(*m_activeScene);
}

// ---------------------------------------------------------------------------------------------
// Finding

GameObject* Engine::FindIn(const Scene& scene, const std::string& nameOrPath, bool includeInactive) const
{
    GameObject* found = scene.Find(nameOrPath);
    if (!found || includeInactive || found->ActiveInHierarchy()) return found;
    // The first match is inactive: look for an active one of the same name.
    std::vector<GameObject*> stack;
    // Pushed in reverse, so that the stack hands out the first root and the first child first.
    for (size_t i = scene.RootCount(); i-- > 0;)
        stack.push_back(scene.RootAt(i));
    while (!stack.empty())
    {
        GameObject* o = stack.back();
        stack.pop_back();
        // Nothing below an inactive object can be active, so its subtree is skipped.
        if (!o->ActiveInHierarchy()) continue;
        if (o->name == nameOrPath && !o->IsDestroyPending()) return o;
        for (size_t i = o->ChildCount(); i-- > 0;)
            stack.push_back(o->Child(i));
    }
    return nullptr;
}

// The active scene is searched first and wins over a persistent object of the same name.
GameObject* Engine::FindObject(const std::string& nameOrPath, bool includeInactive) const
{
    if (GameObject* o = FindIn(*m_activeScene, nameOrPath, includeInactive)) return o;
    return FindIn(*m_persistentScene, nameOrPath, includeInactive);
}

// ---------------------------------------------------------------------------------------------
// App lifecycle

void Engine::SetGameTimeHold(const std::string& reason, bool held)
{
    // A reason is listed at most once, so one release ends it however often it was set; holds for
    // other reasons remain.
    auto it = std::find(m_timeHolds.begin(), m_timeHolds.end(), reason);
    if (held && it == m_timeHolds.end())
        m_timeHolds.push_back(reason);
    else if (!held && it != m_timeHolds.end())
        m_timeHolds.erase(it);
}

bool Engine::GameTimeHeldBy(const std::string& reason) const
{
    return std::find(m_timeHolds.begin(), m_timeHolds.end(), reason) != m_timeHolds.end();
}

void Engine::SetAppPaused(bool paused)
{
    // Repeating the current state does nothing, so components and systems hear of each change
    // once.
    if (m_appPaused == paused) return;
    m_appPaused = paused;
    // As on a phone, nothing of the game moves while the app is away or an ad covers it.
    SetGameTimeHold("app paused", paused);
    ForEachLiveComponent(
        [paused](Component* c)
        {
            if (c->m_enabledCalled) c->OnAppPause(paused);
        });
    for (auto& s : m_systems)
        s->OnAppPause(paused);
}

void Engine::NotifyAppQuit()
{
    ForEachLiveComponent(
        [](Component* c)
        {
            if (c->m_enabledCalled) c->OnAppQuit();
        });
    for (auto& s : m_systems)
        s->OnAppQuit();
}

// The short way out: components and systems are told, but no object is freed and no system gets
// OnShutdown. Setting m_shutDown makes the destructor's call to Shutdown return at once.
void Engine::QuitForExit()
{
    if (m_shutDown) return;
    NotifyAppQuit();
    for (auto it = m_systems.rbegin(); it != m_systems.rend(); ++it)
        (*it)->OnExit();
    m_shutDown = true;
}

void Engine::Shutdown()
{
    if (m_shutDown) return;
    NotifyAppQuit();
    m_shutDown = true;
    // If this is called inside a frame, destroys requested from here on must run at once, as no
    // end of frame will process them.
    m_inFrame = false;
    UnloadScene(*m_activeScene);
    UnloadScene(*m_persistentScene);
    // Cleared directly, so the engine makes no OnDisabled, OnDestroyed or OnObjectFreed calls for
    // these objects.
    m_prefabScene->m_roots.clear();
    for (auto& e : m_routines)
        if (e->root) e->root.destroy();
    m_routines.clear();
    m_invokes.clear();
    // The systems close after the scenes, so callbacks made during unloading still find them open,
    // and in reverse order, so that each closes before those registered ahead of it.
    for (auto it = m_systems.rbegin(); it != m_systems.rend(); ++it)
        (*it)->OnShutdown();
}

} // namespace platform
