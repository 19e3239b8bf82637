/*
 * Plays clips as a state machine: Advance builds missing clips, enters the entry state if none is
 * current, takes a transition, moves the clip time, poses the object, raises the events passed and
 * then looks for a transition again. Enter starts a state by resetting the time and bumping
 * m_enterCount, which is how Advance and RaiseEvents notice that a handler switched states beneath
 * them. AnimatorSystem holds plain pointers to the enabled animators, which OnEnabled adds and
 * OnDisabled and OnDestroyed take out, and advances them each frame.
 */
#include "platform/anim/Animator.h"

#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <cmath>

namespace platform
{

namespace
{
AnimatorSystem* TheSystem()
{
    return Engine::HasCurrent() ? Engine::Current().GetSystem<AnimatorSystem>() : nullptr;
}
} // namespace

Animator::Animator(const Animator& other)
    : Component(other), speed(other.speed), updateMode(other.updateMode), m_transitions(other.m_transitions),
      m_params(other.m_params), m_entry(other.m_entry)
{
    // The copy's clips start empty and unbuilt because a recipe builds against the owner. Current
    // state and time keep their defaults, so the copy begins at its entry state when enabled.
    for (const State& s : other.m_states)
        m_states.push_back({s.name, s.recipe, {}, {}, false});
}

void Animator::AddState(const std::string& name, ClipRecipe recipe)
{
    if (State* existing = FindState(name))
    {
        existing->recipe = std::move(recipe);
        existing->built = false;
    }
    else
        m_states.push_back({name, std::move(recipe), {}, {}, false});
    if (m_entry.empty()) m_entry = name;
    if (IsCreated()) BuildClips();
}

void Animator::AddTransition(AnimatorTransition transition)
{
    m_transitions.push_back(std::move(transition));
}

bool Animator::HasState(const std::string& name) const
{
    return std::any_of(m_states.begin(), m_states.end(), [&](const State& s) { return s.name == name; });
}

bool Animator::GetBool(const std::string& name) const
{
    auto it = m_params.find(name);
    return it != m_params.end() && it->second;
}

Animator::State* Animator::FindState(const std::string& name)
{
    for (State& s : m_states)
        if (s.name == name) return &s;
    return nullptr;
}

void Animator::BuildClips()
{
    for (State& s : m_states)
    {
        if (s.built) continue;
        s.clip = s.recipe ? s.recipe(*Owner()) : AnimationClip(s.name);
        s.events = s.clip.Events();
        s.built = true;
    }
}

void Animator::Play(const std::string& state)
{
    State* s = FindState(state);
    if (!s)
    {
        LogWarning(Str("Animator on '", Owner() ? Owner()->name : "?", "': no state '", state, "'"));
        return;
    }
    // Before creation the clip may be unbuilt, so Enter sets just the name and time; OnEnabled
    // then starts over from the entry state.
    if (IsCreated()) BuildClips();
    Enter(s);
}

void Animator::Enter(State* state)
{
    m_current = state->name;
    m_time = 0.0f;
    m_fresh = true;
    // Counts re-entry of the same state too, which comparing names would miss.
    ++m_enterCount;
    if (state->built && Owner()) state->clip.Sample(*Owner(), 0.0f);
}

bool Animator::Live() const
{
    return IsActiveAndEnabled();
}

bool Animator::TakeTransition()
{
    State* current = FindState(m_current);
    auto holds = [&](const AnimatorTransition& t)
    {
        if (t.atEnd && (!current || current->clip.loop || m_time < current->clip.Length())) return false;
        for (const AnimatorCondition& c : t.conditions)
            if (GetBool(c.parameter) != c.value) return false;
        return true;
    };
    // Any-state transitions come first, so a close can cut an opening short.
    for (int pass = 0; pass < 2; ++pass)
        for (const AnimatorTransition& t : m_transitions)
        {
            bool anyState = t.from.empty();
            if (anyState != (pass == 0)) continue;
            // Skipping the current state stops an any-state transition from re-entering its target
            // every frame while its conditions hold.
            if (anyState ? t.to == m_current : t.from != m_current) continue;
            if (!holds(t)) continue;
            if (State* to = FindState(t.to))
            {
                Enter(to);
                return true;
            }
        }
    return false;
}

void Animator::Advance(float dt)
{
    if (!Owner()) return;
    BuildClips();
    if (m_current.empty())
    {
        State* entry = FindState(m_entry);
        if (!entry) return;
        Enter(entry);
    }
    TakeTransition();
    State* state = FindState(m_current);
    if (!state) return;
    unsigned serial = m_enterCount;
    const AnimationClip& clip = state->clip;
    float length = clip.Length();
    // A negative speed holds the clip where it is; it does not play backwards.
    float step = std::max(0.0f, dt * speed);

    auto raise = [&](float from, float to, bool includeFrom)
    { return RaiseEvents(from, to, includeFrom) && m_enterCount == serial && Live(); };

    bool fresh = m_fresh;
    // Cleared before any event is raised, so a handler that enters a state can set it again for
    // the next Advance.
    m_fresh = false;
    if (clip.loop && length > 0.0f)
    {
        float local = m_time;
        // With length 1, a step of 10.25 is cut to 4.25: the same final phase, but the events of
        // the six dropped laps are not raised.
        float remaining = step;
        // Only whole laps beyond the first few matter for the pose, not for the events.
        if (remaining > 4.0f * length) remaining = 4.0f * length + std::fmod(remaining, length);
        bool includeFrom = fresh;
        while (true)
        {
            // With length 1, time 0.75 and step 0.5, the first pass raises (0.75, 1] and leaves
            // 0.25; the second starts at 0 and raises [0, 0.25].
            if (local + remaining < length)
            {
                m_time = local + remaining;
                clip.Sample(*Owner(), m_time);
                if (!raise(local, m_time, includeFrom)) return;
                break;
            }
            remaining -= length - local;
            clip.Sample(*Owner(), length);
            if (!raise(local, length, includeFrom)) return;
            local = 0.0f;
            m_time = 0.0f;
            includeFrom = true;
            if (remaining <= 0.0f)
            {
                // The step ended exactly on the seam: pose and events of time 0 are handled now,
                // and the next Advance excludes 0 because m_fresh is off.
                clip.Sample(*Owner(), 0.0f);
                if (!raise(0.0f, 0.0f, true)) return;
                break;
            }
        }
    }
    else
    {
        float from = m_time;
        m_time = std::min(m_time + step, length);
        clip.Sample(*Owner(), m_time);
        // A finished clip no longer moves, so nothing is raised again while it is held at its end.
        if ((fresh || m_time > from) && !raise(from, m_time, fresh)) return;
    }
    // Checked again so an atEnd transition fires in the same frame its clip ends.
    TakeTransition();
}

bool Animator::RaiseEvents(float from, float to, bool includeFrom)
{
    State* state = FindState(m_current);
    if (!state) return true;
    unsigned serial = m_enterCount;
    // The handlers may switch states, which replaces the list being walked.
    std::vector<AnimationEvent> events = state->events;
    for (const AnimationEvent& e : events)
    {
        // The open start keeps an event lying exactly on a step boundary from being raised by both
        // steps.
        bool after = includeFrom ? e.time >= from : e.time > from;
        if (!after || e.time > to) continue;
        Raise(e.name);
        if (m_enterCount != serial || !Live()) return false;
    }
    return true;
}

void Animator::Raise(const std::string& eventName)
{
    // Listeners and receivers are both gathered before anything runs, so handlers may add or
    // remove listeners; one removed by an earlier handler still gets this call.
    std::vector<std::function<void()>> calls;
    for (const Listener& l : m_listeners)
        if (l.eventName == eventName) calls.push_back(l.fn);
    std::vector<AnimationEventReceiver*> receivers;
    if (GameObject* owner = Owner())
        for (size_t i = 0; i < owner->ComponentCount(); ++i)
        {
            Component* c = owner->ComponentAt(i);
            if (c->IsDestroyPending()) continue;
            if (auto* r = dynamic_cast<AnimationEventReceiver*>(c)) receivers.push_back(r);
        }
    for (auto& fn : calls)
        fn();
    // Destroy is deferred to the end of the frame, so the receivers outlive this call.
    for (AnimationEventReceiver* r : receivers)
        r->OnAnimationEvent(eventName);
}

int Animator::AddEventListener(const std::string& eventName, std::function<void()> fn)
{
    int id = m_nextListener++;
    m_listeners.push_back({id, eventName, std::move(fn)});
    return id;
}

void Animator::RemoveEventListener(int id)
{
    m_listeners.erase(
        std::remove_if(m_listeners.begin(), m_listeners.end(), [&](const Listener& l) { return l.id == id; }),
        m_listeners.end());
}

void Animator::OnCreated()
{
    BuildClips();
}

void Animator::OnEnabled()
{
    // Enter poses the object only from a built clip, so this must come first.
    BuildClips();
    if (AnimatorSystem* system = TheSystem()) system->Register(this);
    if (State* entry = FindState(m_entry))
        Enter(entry);
    else
        m_current.clear();
}

void Animator::OnDisabled()
{
    if (AnimatorSystem* system = TheSystem()) system->Unregister(this);
}

void Animator::OnDestroyed()
{
    if (AnimatorSystem* system = TheSystem()) system->Unregister(this);
}

// ---------------------------------------------------------------------------------------------

void AnimatorSystem::OnUpdate()
{
    m_walking = true;
    // Animators enabled by an event handler start moving next frame.
    size_t count = m_animators.size();
    float scaled = Time::Delta();
    float real = std::min(Time::RealDelta(), Time::kMaxDelta);
    // Indexes, not iterators: Register may reallocate the vector while a handler runs, and
    // Unregister leaves null in the slot.
    for (size_t i = 0; i < count; ++i)
        if (Animator* a = m_animators[i])
            a->Advance(a->updateMode == AnimatorUpdateMode::UnscaledTime ? real : scaled);
    m_walking = false;
    m_animators.erase(std::remove(m_animators.begin(), m_animators.end(), nullptr), m_animators.end());
}

void AnimatorSystem::Register(Animator* animator)
{
    if (std::find(m_animators.begin(), m_animators.end(), animator) == m_animators.end())
        m_animators.push_back(animator);
}

void AnimatorSystem::Unregister(Animator* animator)
{
    auto it = std::find(m_animators.begin(), m_animators.end(), animator);
    if (it == m_animators.end()) return;
    // Erasing during the walk would shift later animators down and one would be skipped.
    if (m_walking)
        *it = nullptr;
    else
        m_animators.erase(it);
}

size_t AnimatorSystem::Count() const
{
    return static_cast<size_t>(
        std::count_if(m_animators.begin(), m_animators.end(), [](Animator* a) { return a; }));
}

} // namespace platform
