// Tweens: values driven over time (moves, scales, fades, shakes, value tweens, delayed calls and
// sequences), run by the TweenSystem after routines and timed calls every frame.
//
// Timing
// - A tween starts on the first TweenSystem update after it is created. Its clock is the time since
//   creation: a tween made in a frame before the tween update (OnFrame, a routine, a timed call) is
//   at 0 in that frame's update; one made between frames or after the update (a tween callback,
//   rendering, end of frame) gets the next frame's full delta. So a 0.5 s tween made at game time T
//   ends in the first update at or after T + 0.5.
// - The start value is captured when the tween starts playing: at its first update, or when its
//   delay has run out, or when a sequence's playhead reaches it. A chain (A then B on the same
//   property, by sequence or by OnComplete) therefore starts B where A ended.
// - SetRelative: the end value is start + the given value, resolved with the start value.
// - From(): the target jumps at once to the given value (or current + value with From(true)) and
//   tweens back to the value it had at the From() call. From(true) is its relative form; a
//   SetRelative after From() is ignored.
// - Scaled tweens advance by Time::Delta() (stopped at time scale 0); SetUpdate(true) advances by
//   Time::RealDelta() and runs on while the game is paused.
// - A tween completes in the update in which its elapsed time reaches its duration (times its
//   loops): the target gets exactly the end value (the start value after an even number of yoyo
//   loops), then OnUpdate, OnStepComplete, OnComplete and OnKill run. Tweens completing in the same
//   update complete in creation order.
//
// Ending
// - Kill(complete = false) ends a tween at once: OnKill runs, no other callback does; with
//   complete = true it first jumps to the end and runs OnComplete. Complete() jumps to the end (the
//   end of the current cycle for infinite loops) with or without callbacks.
// - A tween whose target is freed ends at the next update, paused or not, without touching the
//   target: OnKill runs (it must not assume the target is alive), nothing else does. A tween
//   inside a sequence whose target is freed is skipped; the sequence goes on.
// - Engine shutdown drops every tween without any callback.
//
// Handles
// - Tween and Sequence are small copyable handles. Once the tween has ended, every operation on a
//   handle is a no-op and queries read as ended, even if its slot was reused.
// - A tween added to a sequence is driven by the sequence: its playback controls (Kill, Pause,
//   Complete, Restart) do nothing; control the sequence instead.
//
// Targets and Tweens::Kill(target)
// - Transform tweens (move, scale, rotate, position/rotation/scale shakes) target the GameObject.
//   RectTransform tweens (anchored position, size, anchored shake) target the RectTransform.
//   Graphic, Image and CanvasGroup tweens target that component; TweenFloat its given object.
//   SetTarget names the target of a value tween, a delayed call or a sequence (it then ends when
//   that target is freed, and Kill(target) matches it).
// - Kill(gameObject) kills every tween on the object: on its transform, its RectTransform and any
//   of its components.
// - Kill(rectTransform) kills every tween on the object's layout: moves, scales, rotations, shakes,
//   anchored position and size tweens of that object (a RectTransform is the UI face of the
//   transform); not its colour, fade or fill tweens.
// - Kill(any other object) kills the tweens whose target is exactly that object.
// - A matching tween inside a sequence kills the whole (outermost) sequence.
// - Only direct targets count: killing a parent object does not kill its children's tweens.
#pragma once

#include "platform/math/Math.h"
#include "platform/tween/Ease.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform
{

class Object;
class GameObject;
class RectTransform;
class Graphic;
class Image;
class CanvasGroup;

enum class LoopType
{
    Restart, // every cycle starts again from the start value
    Yoyo,    // odd cycles play backwards
};

// The part of a handle that reads and controls a running tween.
class TweenBase
{
public:
    TweenBase() = default;

    // Alive: created and neither completed nor killed.
    bool IsActive() const;
    // Alive and not paused (a tween in its delay is playing).
    bool IsPlaying() const;
    // Past its delay and its start value captured.
    bool IsStarted() const;
    // Seconds played after the delay: in the current cycle, or over all cycles.
    float Elapsed(bool includeLoops = true) const;
    // Seconds of one cycle, or of all cycles (-1 for infinite loops). Excludes the delay.
    float Duration(bool includeLoops = true) const;
    int CompletedLoops() const;

    void Pause();
    void Play();
    void TogglePause();
    // Back to the start value and the start of the delay, playing.
    void Restart();
    // Jumps to the end and ends the tween.
    void Complete(bool withCallbacks = true);
    void Kill(bool complete = false);

    bool operator==(const TweenBase& o) const { return m_index == o.m_index && m_serial == o.m_serial; }

protected:
    friend class TweenSystem;
    friend class Sequence;
    TweenBase(std::uint32_t index, std::uint64_t serial) : m_index(index), m_serial(serial) {}

    void SetEaseImpl(Ease ease, float param) const;
    void SetEaseImpl(EaseFunction fn) const;
    void SetDelayImpl(float seconds) const;
    void SetLoopsImpl(int loops, LoopType type) const;
    void SetUpdateImpl(bool unscaled) const;
    void SetRelativeImpl(bool relative) const;
    void FromImpl(bool relative) const;
    void SetIdImpl(std::string_view id) const;
    void SetTargetImpl(const Object* target) const;
    void OnStartImpl(std::function<void()> fn) const;
    void OnUpdateImpl(std::function<void()> fn) const;
    void OnStepCompleteImpl(std::function<void()> fn) const;
    void OnCompleteImpl(std::function<void()> fn) const;
    void OnKillImpl(std::function<void()> fn) const;

    std::uint32_t m_index = 0;
    std::uint64_t m_serial = 0; // 0: no tween
};

// The options every tween takes, chained: DoScale(o, 1.3f, 0.5f).SetEase(Ease::InQuad).SetDelay(0.1f).
// Setting options after the tween has started is allowed but only ease, loops, update mode and
// callbacks take effect then.
template <class Self> class TweenOptions : public TweenBase
{
public:
    // clang-format off
    Self& SetEase(Ease ease, float param = 0.0f) { SetEaseImpl(ease, param); return Me(); }
    Self& SetEase(EaseFunction curve) { SetEaseImpl(std::move(curve)); return Me(); }
    Self& SetDelay(float seconds) { SetDelayImpl(seconds); return Me(); }
    // loops: the number of cycles, -1 for ever (not allowed inside a sequence: counts as 1).
    Self& SetLoops(int loops, LoopType type = LoopType::Restart) { SetLoopsImpl(loops, type); return Me(); }
    // true: real (unscaled) time. Ignored inside a sequence, which drives its tweens.
    Self& SetUpdate(bool unscaled) { SetUpdateImpl(unscaled); return Me(); }
    Self& SetRelative(bool relative = true) { SetRelativeImpl(relative); return Me(); }
    Self& From(bool relative = false) { FromImpl(relative); return Me(); }
    Self& SetId(std::string_view id) { SetIdImpl(id); return Me(); }
    Self& SetTarget(const Object* target) { SetTargetImpl(target); return Me(); }
    Self& OnStart(std::function<void()> fn) { OnStartImpl(std::move(fn)); return Me(); }
    Self& OnUpdate(std::function<void()> fn) { OnUpdateImpl(std::move(fn)); return Me(); }
    Self& OnStepComplete(std::function<void()> fn) { OnStepCompleteImpl(std::move(fn)); return Me(); }
    Self& OnComplete(std::function<void()> fn) { OnCompleteImpl(std::move(fn)); return Me(); }
    Self& OnKill(std::function<void()> fn) { OnKillImpl(std::move(fn)); return Me(); }
    // clang-format on

protected:
    TweenOptions() = default;
    TweenOptions(const TweenBase& other) : TweenBase(other) {}
    TweenOptions(std::uint32_t index, std::uint64_t serial) : TweenBase(index, serial) {}

private:
    Self& Me() { return static_cast<Self&>(*this); }
};

class Tween : public TweenOptions<Tween>
{
public:
    Tween() = default;
    // Any handle (a Sequence too) viewed as a plain tween.
    Tween(const TweenBase& other) : TweenOptions<Tween>(other) {}

private:
    friend class TweenSystem;
    Tween(std::uint32_t index, std::uint64_t serial) : TweenOptions<Tween>(index, serial) {}
};

// A timeline of tweens and callbacks, itself a tween (loops, delay, callbacks, kill). Its ease is
// Linear unless set. Build it before it starts (in the frame it is created); tweens added must
// not have started and must not be in another sequence. Callbacks fire when the playhead passes
// them going forwards (every cycle), not when a yoyo plays back.
class Sequence : public TweenOptions<Sequence>
{
public:
    Sequence() = default;

    // After everything added so far.
    Sequence& Append(const TweenBase& tween);
    // Alongside the tween appended or inserted last.
    Sequence& Join(const TweenBase& tween);
    // At a time from the sequence's start (the sequence grows to fit).
    Sequence& Insert(float atTime, const TweenBase& tween);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& InsertCallback(float atTime, std::function<void()> fn);

private:
    friend class TweenSystem;
    Sequence(std::uint32_t index, std::uint64_t serial) : TweenOptions<Sequence>(index, serial) {}
};

// --- transform tweens (the GameObject is the target)
Tween DoMove(GameObject* object, Vec3 to, float duration); // world position
Tween DoMoveX(GameObject* object, float to, float duration);
Tween DoMoveY(GameObject* object, float to, float duration);
Tween DoLocalMove(GameObject* object, Vec3 to, float duration);
Tween DoLocalMoveX(GameObject* object, float to, float duration);
Tween DoLocalMoveY(GameObject* object, float to, float duration);
Tween DoScale(GameObject* object, float uniform, float duration); // all three axes
Tween DoScale(GameObject* object, Vec3 to, float duration);
// Angles in degrees, interpolated as numbers: 350 -> 10 turns back through 180.
Tween DoRotate(GameObject* object, float worldZ, float duration);
Tween DoLocalRotate(GameObject* object, float localZ, float duration);
Tween DoLocalRotate(GameObject* object, Vec3 localEuler, float duration);

// --- UI layout tweens (the RectTransform is the target), canvas units
Tween DoAnchorPos(RectTransform* rect, Vec2 to, float duration);
Tween DoAnchorPosX(RectTransform* rect, float to, float duration);
Tween DoAnchorPosY(RectTransform* rect, float to, float duration);
Tween DoSizeDelta(RectTransform* rect, Vec2 to, float duration);

// --- graphics (the component is the target)
Tween DoColor(Graphic* graphic, Color to, float duration);
Tween DoFade(Graphic* graphic, float alpha, float duration);
Tween DoFade(CanvasGroup* group, float alpha, float duration);
Tween DoFillAmount(Image* image, float to, float duration);

// --- shakes: random offsets around the start value that die down and end exactly on it.
// vibrato: direction changes per second; randomness: degrees (0..180) each change may stray from
// straight back-and-forth; snapping: offsets rounded to whole units; fadeOut: the offsets shrink
// to nothing over the duration. Strength is per axis (for rotation: degrees; z turns in 2D).
// Shakes ease Linear unless set, ignore SetRelative and From, and draw from platform::Random.
struct ShakeOptions
{
    int vibrato = 10;
    float randomness = 90.0f;
    bool snapping = false;
    bool fadeOut = true;
};
Tween DoShakePosition(GameObject* object, float duration, Vec3 strength,
                      ShakeOptions options = {}); // local position
Tween DoShakeAnchorPos(RectTransform* rect, float duration, Vec2 strength, ShakeOptions options = {});
Tween DoShakeRotation(GameObject* object, float duration, Vec3 strength,
                      ShakeOptions options = {}); // local euler
Tween DoShakeScale(GameObject* object, float duration, Vec3 strength, ShakeOptions options = {});

// A float reached through a getter and a setter, bound to target for liveness and Kill(target)
// (the audio layer builds its volume fades on it). get is read when the tween starts.
Tween TweenFloat(const Object* target, std::function<float()> get, std::function<void(float)> set, float end,
                 float duration);

// Library-wide operations. Kill and the queries return 0 or false when no TweenSystem runs; making
// a tween without one is a programmer error (asserts, then returns an empty handle).
class Tweens
{
public:
    // Value tweens: onValue gets every new value; no target unless SetTarget is called.
    static Tween Value(float from, float to, float duration, std::function<void(float)> onValue);
    static Tween Value(Vec2 from, Vec2 to, float duration, std::function<void(Vec2)> onValue);
    static Tween Value(Vec3 from, Vec3 to, float duration, std::function<void(Vec3)> onValue);
    static Tween Value(Color from, Color to, float duration, std::function<void(Color)> onValue);
    // Rounded to the nearest integer; onValue runs on every update, also when the integer holds.
    static Tween Value(int from, int to, float duration, std::function<void(int)> onValue);

    // fn runs once, seconds from now (game time unless SetUpdate(true)). A tween of its own:
    // Kill it to cancel; SetTarget ties it to an object's life.
    static Tween DelayedCall(float seconds, std::function<void()> fn);

    static Sequence NewSequence();

    // See the header comment for which tweens a target matches. Returns the number killed.
    static int Kill(const Object* target, bool complete = false);
    // Tweens given that id with SetId; as with targets, a match inside a sequence kills the sequence.
    static int KillById(std::string_view id, bool complete = false);
    static int KillAll(bool complete = false);
    static bool IsTweening(const Object* target);
    // Live top-level tweens and sequences (a sequence counts once).
    static int ActiveCount();
};

} // namespace platform
