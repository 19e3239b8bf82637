// Animation clips: keyframed curves that set properties of an object, plus timed events.
#pragma once

#include "platform/math/Math.h"
#include "platform/tween/Ease.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace platform
{

class GameObject;

// A key of a curve. ease shapes the segment from this key to the next one.
struct Keyframe
{
    float time = 0.0f; // seconds from the clip's start
    float value = 0.0f;
    Ease ease = Ease::Linear;
};

// Piecewise eased curve; before the first key it holds the first value, after the last the last.
class AnimationCurve
{
public:
    AnimationCurve() = default;
    AnimationCurve(std::initializer_list<Keyframe> keys);
    // from -> to over duration after delay, eased.
    static AnimationCurve Tween(float from, float to, float duration, Ease ease = Ease::Linear,
                                float delay = 0.0f);

    float Evaluate(float time) const;
    float Length() const { return m_keys.empty() ? 0.0f : m_keys.back().time; }
    const std::vector<Keyframe>& Keys() const { return m_keys; }
    // Keys are kept in time order.
    void AddKey(Keyframe key);

private:
    std::vector<Keyframe> m_keys;
};

// Writes a curve's value onto the animated object (the animator's owner).
using TrackSetter = std::function<void(GameObject& object, float value)>;

// Ready-made setters. Those that take a rest value animate relative to the pose the object had
// when the clip was made, so a popup scaled to 2 pops from 1.2 to 2.
namespace track
{
TrackSetter UniformScale(Vec3 restScale); // scale = rest x value
TrackSetter LocalX(float restX);          // local x = rest + value
TrackSetter LocalY(float restY);
TrackSetter AnchoredX(float restX); // the rect transform's anchored x (canvas units) = rest + value
TrackSetter AnchoredY(float restY);
TrackSetter RotationZ(float restDegrees); // local z angle = rest + value
TrackSetter CanvasGroupAlpha();           // the object's canvas group (nothing when it has none)
TrackSetter GraphicAlpha();               // alpha of the object's image or text
} // namespace track

struct AnimationEvent
{
    float time = 0.0f; // seconds; an event at the clip's length is raised when it ends
    std::string name;
};

// A named clip: curves applied together, events, a length and whether it loops. Plain data:
// copying a clip copies its curves and setters.
class AnimationClip
{
public:
    std::string name;
    bool loop = false;

    AnimationClip() = default;
    explicit AnimationClip(std::string clipName, bool looping = false)
        : name(std::move(clipName)), loop(looping)
    {
    }

    AnimationClip& Track(AnimationCurve curve, TrackSetter setter);
    AnimationClip& Event(float time, std::string eventName);
    // Raises eventName when the clip reaches its end.
    AnimationClip& EventAtEnd(std::string eventName);
    // Length in seconds: the explicit one when set, else the longest curve or latest event.
    AnimationClip& SetLength(float seconds);
    float Length() const;

    // Sets every track's value at time (seconds; looping clips wrap).
    void Sample(GameObject& object, float time) const;
    // Every event in time order, end events placed at Length().
    std::vector<AnimationEvent> Events() const;
    bool Empty() const { return m_tracks.empty(); }

private:
    struct TrackEntry
    {
        AnimationCurve curve;
        TrackSetter setter;
    };
    std::vector<TrackEntry> m_tracks;
    std::vector<AnimationEvent> m_events;
    std::vector<std::string> m_endEvents;
    float m_length = -1.0f;
};

// Builds a clip for an object; called once per animator when it is first created, so setters
// can take the object's rest pose.
using ClipRecipe = std::function<AnimationClip(GameObject& object)>;

} // namespace platform
