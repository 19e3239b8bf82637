// A state machine of animation clips driven by named boolean parameters, raising animation events.
#pragma once

#include "platform/anim/AnimationClip.h"
#include "platform/core/EngineSystem.h"
#include "platform/object/Component.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform
{

enum class AnimatorUpdateMode
{
    Normal,       // game time: stops at time scale 0
    UnscaledTime, // real time: runs while the game is paused
};

struct AnimatorCondition
{
    std::string parameter;
    bool value = true;
};

// Leaves `from` (empty: any state other than `to`) for `to` once every condition holds; with
// atEnd, only after the from-state's clip has played to its end (looping clips: never).
struct AnimatorTransition
{
    std::string from;
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool atEnd = false;
};

// Implemented by components that take the animation events of an animator on the same object.
class AnimationEventReceiver
{
public:
    virtual ~AnimationEventReceiver() = default;
    virtual void OnAnimationEvent(const std::string& eventName) = 0;
};

// Plays the entry state each time it is enabled (the pose of its first frame is set at once),
// follows the transitions, and raises each clip event as playback passes it: to the listeners of
// that name, then to every AnimationEventReceiver component on its object. Parameters keep their
// values while the animator is disabled and may be set at any time.
class Animator : public Component
{
public:
    float speed = 1.0f; // multiplies the clip time
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

    Animator() = default;
    // A copy takes the states, transitions and parameters; its clips are rebuilt for its own
    // object and event listeners (which may point anywhere) are not copied.
    Animator(const Animator& other);

    // --- set-up (before or after the object goes live)
    // A state plays the clip its recipe builds; an empty recipe is a state that holds the pose.
    void AddState(const std::string& name, ClipRecipe recipe = {});
    void AddTransition(AnimatorTransition transition);
    // The state played on enable; the first state added when none is set.
    void SetEntryState(const std::string& name) { m_entry = name; }
    bool HasState(const std::string& name) const;

    // --- parameters
    void SetBool(const std::string& name, bool value) { m_params[name] = value; }
    bool GetBool(const std::string& name) const;

    // --- playback
    // Jumps to a state now (its pose is set at once).
    void Play(const std::string& state);
    const std::string& CurrentState() const { return m_current; }
    // Seconds into the current state's clip (held at its length once a clip has ended).
    float StateTime() const { return m_time; }
    // Advances by dt seconds of its own time (before speed); the animator system calls it.
    void Advance(float dt);

    // --- events
    // fn runs when the event is raised; the returned id removes it.
    int AddEventListener(const std::string& eventName, std::function<void()> fn);
    void RemoveEventListener(int id);

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    struct State
    {
        std::string name;
        ClipRecipe recipe;
        AnimationClip clip;
        std::vector<AnimationEvent> events; // the clip's, in time order
        bool built = false;
    };
    struct Listener
    {
        int id;
        std::string eventName;
        std::function<void()> fn;
    };

    State* FindState(const std::string& name);
    void BuildClips();
    void Enter(State* state);
    // Takes the first transition that holds; true when the state changed.
    bool TakeTransition();
    // Raises the events in (from, to], or [from, to] when includeFrom; false when a handler
    // switched the state or disabled the animator.
    bool RaiseEvents(float from, float to, bool includeFrom);
    void Raise(const std::string& eventName);
    bool Live() const;

    std::vector<State> m_states;
    std::vector<AnimatorTransition> m_transitions;
    std::map<std::string, bool> m_params;
    std::vector<Listener> m_listeners;
    std::string m_entry;
    std::string m_current;
    float m_time = 0.0f;
    bool m_fresh = false;      // the state was just entered: events at time 0 are still due
    unsigned m_enterCount = 0; // bumped on every state change
    int m_nextListener = 1;
};

// Advances every enabled animator once per frame by game or real time (per its update mode).
class AnimatorSystem : public EngineSystem
{
public:
    void OnUpdate() override;

    void Register(Animator* animator);
    void Unregister(Animator* animator);
    size_t Count() const;

private:
    std::vector<Animator*> m_animators; // null entries are removed after the walk
    bool m_walking = false;
};

} // namespace platform
