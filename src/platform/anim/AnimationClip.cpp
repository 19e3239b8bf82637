/*
 * Evaluates keyframed curves and passes the values to setters that pose an object. A track pairs a
 * curve with a setter; Sample wraps the time for looping clips and runs the tracks in the order
 * they were added, so of two tracks writing the same property the later one wins. Events are not
 * raised here: Events returns them sorted for a caller to act on.
 */
#include "platform/anim/AnimationClip.h"

#include "platform/object/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace platform
{

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys)
{
    for (const Keyframe& k : keys)
        AddKey(k);
}

AnimationCurve AnimationCurve::Tween(float from, float to, float duration, Ease ease, float delay)
{
    AnimationCurve curve;
    curve.AddKey({delay, from, ease});
    // A negative duration counts as 0: both keys then sit at delay, and the curve jumps to its
    // second value just after it.
    curve.AddKey({delay + std::max(0.0f, duration), to, Ease::Linear});
    return curve;
}

void AnimationCurve::AddKey(Keyframe key)
{
    // upper_bound puts a key behind those with the same time, so the order of adding decides the
    // direction of a step.
    auto at = std::upper_bound(m_keys.begin(), m_keys.end(), key.time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    m_keys.insert(at, key);
}

float AnimationCurve::Evaluate(float time) const
{
    if (m_keys.empty()) return 0.0f;
    if (time <= m_keys.front().time) return m_keys.front().value;
    if (time >= m_keys.back().time) return m_keys.back().value;
    auto next = std::upper_bound(m_keys.begin(), m_keys.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    // The returns above leave a time between the first and last key, so next has a key before it.
    // Linear keys (0 s, 0) and (2 s, 10) at 0.5 s give t = 0.25 and the value 2.5.
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    float span = b.time - a.time;
    float t = span > 0.0f ? (time - a.time) / span : 1.0f;
    return math::Lerp(a.value, b.value, EaseValue(a.ease, t));
}

namespace track
{
TrackSetter UniformScale(Vec3 rest)
{
    return [rest](GameObject& o, float v) { o.SetLocalScale(rest * v); };
}

// The result builds on the captured rest and not on the current x, so repeated sampling does not
// add up: rest 100 and value 20 stay at 120. The other axes are read back, which lets LocalY run
// beside it.
TrackSetter LocalX(float rest)
{
    return [rest](GameObject& o, float v)
    {
        Vec3 p = o.LocalPosition();
        o.SetLocalPosition({rest + v, p.y, p.z});
    };
}

TrackSetter LocalY(float rest)
{
    return [rest](GameObject& o, float v)
    {
        Vec3 p = o.LocalPosition();
        o.SetLocalPosition({p.x, rest + v, p.z});
    };
}

TrackSetter AnchoredX(float rest)
{
    return [rest](GameObject& o, float v)
    {
        if (RectTransform* r = o.Rect()) r->SetAnchoredPosition({rest + v, r->AnchoredPosition().y});
    };
}

TrackSetter AnchoredY(float rest)
{
    return [rest](GameObject& o, float v)
    {
        if (RectTransform* r = o.Rect()) r->SetAnchoredPosition({r->AnchoredPosition().x, rest + v});
    };
}

TrackSetter RotationZ(float rest)
{
    return [rest](GameObject& o, float v)
    {
        Vec3 e = o.LocalEuler();
        o.SetLocalEuler({e.x, e.y, rest + v});
    };
}

TrackSetter CanvasGroupAlpha()
{
    return [](GameObject& o, float v)
    {
        if (CanvasGroup* g = o.GetComponent<CanvasGroup>()) g->SetAlpha(v);
    };
}

TrackSetter GraphicAlpha()
{
    return [](GameObject& o, float v)
    {
        if (Graphic* g = o.GetComponent<Graphic>()) g->SetAlpha(v);
    };
}
} // namespace track

AnimationClip& AnimationClip::Track(AnimationCurve curve, TrackSetter setter)
{
    m_tracks.push_back({std::move(curve), std::move(setter)});
    return *this;
}

AnimationClip& AnimationClip::Event(float time, std::string eventName)
{
    m_events.push_back({std::max(0.0f, time), std::move(eventName)});
    return *this;
}

AnimationClip& AnimationClip::EventAtEnd(std::string eventName)
{
    m_endEvents.push_back(std::move(eventName));
    return *this;
}

AnimationClip& AnimationClip::SetLength(float seconds)
{
    m_length = std::max(0.0f, seconds);
    return *this;
}

float AnimationClip::Length() const
{
    // A negative value means no length was set. SetLength cuts off at 0, so an explicit 0 counts
    // as set.
    if (m_length >= 0.0f) return m_length;
    float length = 0.0f;
    for (const TrackEntry& t : m_tracks)
        length = std::max(length, t.curve.Length());
    for (const AnimationEvent& e : m_events)
        length = std::max(length, e.time);
    return length;
}

std::vector<AnimationEvent> AnimationClip::Events() const
{
    std::vector<AnimationEvent> all = m_events;
    float length = Length();
    for (const std::string& name : m_endEvents)
        all.push_back({length, name});
    // The stable sort keeps end events behind timed events that fall on the same moment.
    std::stable_sort(all.begin(), all.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    return all;
}

void AnimationClip::Sample(GameObject& object, float time) const
{
    float length = Length();
    // With a length of 2 s, 5 s wrap to 1 s and 2 s to 0. A zero length is left out because fmod
    // by zero gives NaN.
    if (loop && length > 0.0f) time = std::fmod(std::max(0.0f, time), length);
    for (const TrackEntry& t : m_tracks)
        if (t.setter) t.setter(object, t.curve.Evaluate(time));
}

} // namespace platform
