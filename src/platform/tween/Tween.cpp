/*
 * Turns the public tween calls into work on records held by the running TweenSystem. A maker has
 * the system create a TweenData, fills in its goal, duration and options, and returns a small
 * handle. Handle methods look the record up afresh through Data, so a call on an ended tween finds
 * null and does nothing. Plain settings are written straight into the record, while restarting,
 * completing, killing, From and adding to sequences are passed to the system. The functions stored
 * here are not called on the spot; they wait in the record for the tween to run.
 */
#include "platform/tween/Tween.h"

#include "platform/anim/Motion.h"
#include "platform/tween/TweenData.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace platform
{

using detail::TweenData;
using detail::TweenProp;
using detail::TweenValue;

namespace
{
// Null means either that the tween has ended or that no system is running, so callers need a
// single check. The pointer is looked up per call and not kept, as the record can end between
// calls.
TweenData* Data(const TweenBase& handle)
{
    TweenSystem* s = TweenSystem::Instance();
    return s ? s->Find(handle) : nullptr;
}

// Slots are filled in order, x y z or r g b a, and the rest stay 0. A single number goes in slot
// 0.
TweenValue Pack(float a, float b = 0.0f, float c = 0.0f, float d = 0.0f)
{
    return {{a, b, c, d}};
}

// The target may be null here, as it is for value tweens, delayed calls and sequences; Make and
// MakeShake do their own check. A negative duration becomes 0. Without asserts, a missing system
// gives null, which callers turn into an empty handle.
TweenData* NewTween(TweenProp prop, const Object* target, TweenValue given, float duration)
{
    TweenSystem* s = TweenSystem::Instance();
    assert(s && "Tween: no TweenSystem is running");
    if (!s) return nullptr;
    TweenData* d = s->Create(prop, target);
    d->given = given;
    d->duration = std::max(0.0f, duration);
    return d;
}

// A failure returns an empty handle, so options chained onto it do nothing and the caller needs no
// check.
Tween Make(TweenProp prop, const Object* target, TweenValue given, float duration)
{
    assert(target && "Tween: the target is null");
    if (!target) return {};
    TweenData* d = NewTween(prop, target, given, duration);
    return d ? TweenSystem::HandleOf(*d) : Tween{};
}

// A shake has no goal value: strength and options describe it, and the given value stays empty.
// Reduced motion is looked up when the shake is made.
Tween MakeShake(TweenProp prop, const Object* target, float duration, Vec3 strength,
                const ShakeOptions& options)
{
    assert(target && "Tween: the target is null");
    if (!target) return {};
    TweenData* d = NewTween(prop, target, {}, duration);
    if (!d) return {};
    d->shake = options;
    // Reduced motion: the shake keeps its time and completion, without moving.
    d->shakeStrength = motion::Reduced() ? Vec3{} : strength;
    d->ease = Ease::Linear;
    return TweenSystem::HandleOf(*d);
}

Tween MakeValue(TweenValue from, TweenValue to, float duration, std::function<void(const TweenValue&)> apply)
{
    TweenData* d = NewTween(TweenProp::Value, nullptr, to, duration);
    if (!d) return {};
    d->start = from;
    d->end = to;
    // The start is known now rather than read from a target when play begins. The flag also makes
    // SetRelative a no-op, so `to` stays an absolute value.
    d->startFixed = true;
    d->apply = std::move(apply);
    return TweenSystem::HandleOf(*d);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Handles

bool TweenBase::IsActive() const
{
    return Data(*this) != nullptr;
}

bool TweenBase::IsPlaying() const
{
    const TweenData* d = Data(*this);
    if (!d) return false;
    // The outermost sequence decides, because Pause and Play refuse a tween that has a parent. A
    // pause flag the tween had before it was added is ignored.
    while (d->parent)
        d = d->parent;
    return !d->paused;
}

bool TweenBase::IsStarted() const
{
    const TweenData* d = Data(*this);
    return d && d->started;
}

float TweenBase::Elapsed(bool includeLoops) const
{
    const TweenData* d = Data(*this);
    if (!d) return 0.0f;
    // The position includes the delay, so it is negative after the subtraction until the delay has
    // run out; that reads as 0.
    const double local = std::max(0.0, d->position - d->delay);
    // A zero duration must leave here, before the division below.
    if (includeLoops || d->duration <= 0.0) return static_cast<float>(local);
    // At the exact end the formula below would wrap to 0, so a complete tween reports its full
    // cycle.
    if (d->complete) return static_cast<float>(d->duration);
    // With a delay of 1, a duration of 2 and a position of 6.5, local is 5.5, two cycles are taken
    // off and 1.5 is returned.
    return static_cast<float>(local - std::floor(local / d->duration) * d->duration);
}

float TweenBase::Duration(bool includeLoops) const
{
    const TweenData* d = Data(*this);
    if (!d) return 0.0f;
    if (!includeLoops) return static_cast<float>(d->duration);
    // Three loops of 2 s give 6, and endless loops give -1. An ended tween has already returned 0.
    return d->loops < 0 ? -1.0f : static_cast<float>(d->duration * d->loops);
}

int TweenBase::CompletedLoops() const
{
    const TweenData* d = Data(*this);
    return d ? d->cycle : 0;
}

void TweenBase::Pause()
{
    // A tween in a sequence is moved by the sequence's playhead, so a pause of its own is refused;
    // pause the sequence instead.
    if (TweenData* d = Data(*this); d && !d->parent) d->paused = true;
}

void TweenBase::Play()
{
    if (TweenData* d = Data(*this); d && !d->parent) d->paused = false;
}

void TweenBase::TogglePause()
{
    if (TweenData* d = Data(*this); d && !d->parent) d->paused = !d->paused;
}

void TweenBase::Restart()
{
    // Restart, Complete and Kill pass on a tween inside a sequence as well. There is no parent
    // check here as in Pause, so that rule rests with the TweenSystem.
    if (TweenData* d = Data(*this)) TweenSystem::Instance()->Restart(*d);
}

void TweenBase::Complete(bool withCallbacks)
{
    if (TweenData* d = Data(*this)) TweenSystem::Instance()->Complete(*d, withCallbacks);
}

void TweenBase::Kill(bool complete)
{
    if (TweenData* d = Data(*this)) TweenSystem::Instance()->Kill(*d, complete);
}

void TweenBase::SetEaseImpl(Ease ease, float param) const
{
    if (TweenData* d = Data(*this))
    {
        d->ease = ease;
        d->easeParam = param;
        // Drops an earlier custom curve so that the last SetEase wins. The overload below leaves
        // ease untouched, so a custom curve has to take precedence while it is set.
        d->customEase = nullptr;
    }
}

void TweenBase::SetEaseImpl(EaseFunction fn) const
{
    // An empty function removes the custom curve and leaves the named ease in force.
    if (TweenData* d = Data(*this)) d->customEase = std::move(fn);
}

// Elapsed subtracts the delay from the position, so a change after the start would make the played
// time jump.
void TweenBase::SetDelayImpl(float seconds) const
{
    // Inside a sequence the delay is part of the tween's place on the timeline, fixed when added.
    if (TweenData* d = Data(*this); d && !d->started && !d->parent) d->delay = std::max(0.0f, seconds);
}

void TweenBase::SetLoopsImpl(int loops, LoopType type) const
{
    if (TweenData* d = Data(*this); d && !d->parent)
    {
        // Stored as either a count of at least 1 or exactly -1 for endless: 0 becomes 1 and -5
        // becomes -1.
        d->loops = loops == 0 ? 1 : (loops < 0 ? -1 : loops);
        d->loopType = type;
    }
}

void TweenBase::SetUpdateImpl(bool unscaled) const
{
    if (TweenData* d = Data(*this)) d->unscaled = unscaled;
}

void TweenBase::SetRelativeImpl(bool relative) const
{
    // The end value is resolved together with the start value, so the flag is refused once the
    // tween has started or its start is fixed.
    if (TweenData* d = Data(*this); d && !d->started && !d->startFixed) d->relative = relative;
}

void TweenBase::FromImpl(bool relative) const
{
    if (TweenData* d = Data(*this)) TweenSystem::Instance()->From(*d, relative);
}

void TweenBase::SetIdImpl(std::string_view id) const
{
    if (TweenData* d = Data(*this)) d->id = id;
}

void TweenBase::SetTargetImpl(const Object* target) const
{
    if (TweenData* d = Data(*this)) TweenSystem::Instance()->SetTarget(*d, target);
}

// A record holds one function per event, so a second call replaces the first instead of adding to
// it. The setters below work the same way.
void TweenBase::OnStartImpl(std::function<void()> fn) const
{
    if (TweenData* d = Data(*this)) d->onStart = std::move(fn);
}

void TweenBase::OnUpdateImpl(std::function<void()> fn) const
{
    if (TweenData* d = Data(*this)) d->onUpdate = std::move(fn);
}

void TweenBase::OnStepCompleteImpl(std::function<void()> fn) const
{
    if (TweenData* d = Data(*this)) d->onStepComplete = std::move(fn);
}

void TweenBase::OnCompleteImpl(std::function<void()> fn) const
{
    if (TweenData* d = Data(*this)) d->onComplete = std::move(fn);
}

void TweenBase::OnKillImpl(std::function<void()> fn) const
{
    if (TweenData* d = Data(*this)) d->onKill = std::move(fn);
}

// ---------------------------------------------------------------------------------------------
// Sequences

Sequence& Sequence::Append(const TweenBase& tween)
{
    // Both handles must be alive, otherwise the sequence stays unchanged and the chain goes on.
    // The -1.0 stands for no explicit time, and the last argument tells Join from Append.
    TweenData* s = Data(*this);
    TweenData* t = Data(tween);
    if (s && t) TweenSystem::Instance()->AddToSequence(*s, *t, -1.0, false);
    return *this;
}

Sequence& Sequence::Join(const TweenBase& tween)
{
    TweenData* s = Data(*this);
    TweenData* t = Data(tween);
    if (s && t) TweenSystem::Instance()->AddToSequence(*s, *t, -1.0, true);
    return *this;
}

Sequence& Sequence::Insert(float atTime, const TweenBase& tween)
{
    TweenData* s = Data(*this);
    TweenData* t = Data(tween);
    // The clamp also keeps a negative time from being taken for the -1.0 that Append and Join
    // pass.
    if (s && t) TweenSystem::Instance()->AddToSequence(*s, *t, std::max(0.0f, atTime), false);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds)
{
    // A gap is just extra length: after a 0.5 s tween, an interval of 0.2 makes the next Append
    // start at 0.7. At the end of a sequence it delays completion. Once the sequence is built or
    // started, the call is ignored.
    if (TweenData* s = Data(*this); s && !s->started && !s->built) s->duration += std::max(0.0f, seconds);
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn)
{
    if (TweenData* s = Data(*this)) TweenSystem::Instance()->AddCallbackToSequence(*s, -1.0, std::move(fn));
    return *this;
}

Sequence& Sequence::InsertCallback(float atTime, std::function<void()> fn)
{
    // As in Insert, the time is held at 0 or above because -1.0 is what AppendCallback passes.
    if (TweenData* s = Data(*this))
        TweenSystem::Instance()->AddCallbackToSequence(*s, std::max(0.0f, atTime), std::move(fn));
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Tween makers

Tween DoMove(GameObject* o, Vec3 to, float duration)
{
    return Make(TweenProp::Position, o, Pack(to.x, to.y, to.z), duration);
}
Tween DoMoveX(GameObject* o, float to, float duration)
{
    return Make(TweenProp::PositionX, o, Pack(to), duration);
}
Tween DoMoveY(GameObject* o, float to, float duration)
{
    // The axis is carried by the TweenProp and not by the slot, so a Y value also sits in slot 0.
    // The other single-axis makers follow the same rule.
    return Make(TweenProp::PositionY, o, Pack(to), duration);
}

Tween DoLocalMove(GameObject* o, Vec3 to, float duration)
{
    return Make(TweenProp::LocalPosition, o, Pack(to.x, to.y, to.z), duration);
}
Tween DoLocalMoveX(GameObject* o, float to, float duration)
{
    return Make(TweenProp::LocalPositionX, o, Pack(to), duration);
}
Tween DoLocalMoveY(GameObject* o, float to, float duration)
{
    return Make(TweenProp::LocalPositionY, o, Pack(to), duration);
}

Tween DoScale(GameObject* o, float uniform, float duration)
{
    // Fills all three slots, so a uniform scale runs as the same property as the Vec3 form.
    return Make(TweenProp::LocalScale, o, Pack(uniform, uniform, uniform), duration);
}
Tween DoScale(GameObject* o, Vec3 to, float duration)
{
    return Make(TweenProp::LocalScale, o, Pack(to.x, to.y, to.z), duration);
}

Tween DoRotate(GameObject* o, float worldZ, float duration)
{
    return Make(TweenProp::RotationZ, o, Pack(worldZ), duration);
}
Tween DoLocalRotate(GameObject* o, float localZ, float duration)
{
    return Make(TweenProp::LocalRotationZ, o, Pack(localZ), duration);
}
Tween DoLocalRotate(GameObject* o, Vec3 localEuler, float duration)
{
    // Uses a different property from the overload above, which turns z alone.
    return Make(TweenProp::LocalEuler, o, Pack(localEuler.x, localEuler.y, localEuler.z), duration);
}

Tween DoAnchorPos(RectTransform* rect, Vec2 to, float duration)
{
    return Make(TweenProp::AnchorPos, rect, Pack(to.x, to.y), duration);
}
Tween DoAnchorPosX(RectTransform* rect, float to, float duration)
{
    return Make(TweenProp::AnchorPosX, rect, Pack(to), duration);
}
Tween DoAnchorPosY(RectTransform* rect, float to, float duration)
{
    return Make(TweenProp::AnchorPosY, rect, Pack(to), duration);
}
Tween DoSizeDelta(RectTransform* rect, Vec2 to, float duration)
{
    return Make(TweenProp::SizeDelta, rect, Pack(to.x, to.y), duration);
}

Tween DoColor(Graphic* g, Color to, float duration)
{
    // The goal includes alpha, so a DoColor and a DoFade running on one graphic both drive its
    // alpha.
    return Make(TweenProp::GraphicColor, g, Pack(to.r, to.g, to.b, to.a), duration);
}
Tween DoFade(Graphic* g, float alpha, float duration)
{
    return Make(TweenProp::GraphicAlpha, g, Pack(alpha), duration);
}
Tween DoFade(CanvasGroup* group, float alpha, float duration)
{
    return Make(TweenProp::GroupAlpha, group, Pack(alpha), duration);
}
Tween DoFillAmount(Image* image, float to, float duration)
{
    return Make(TweenProp::FillAmount, image, Pack(to), duration);
}

Tween DoShakePosition(GameObject* o, float duration, Vec3 strength, ShakeOptions options)
{
    return MakeShake(TweenProp::ShakePosition, o, duration, strength, options);
}
Tween DoShakeAnchorPos(RectTransform* rect, float duration, Vec2 strength, ShakeOptions options)
{
    return MakeShake(TweenProp::ShakeAnchorPos, rect, duration, Vec3(strength), options);
}
Tween DoShakeRotation(GameObject* o, float duration, Vec3 strength, ShakeOptions options)
{
    return MakeShake(TweenProp::ShakeRotation, o, duration, strength, options);
}
Tween DoShakeScale(GameObject* o, float duration, Vec3 strength, ShakeOptions options)
{
    return MakeShake(TweenProp::ShakeScale, o, duration, strength, options);
}

Tween TweenFloat(const Object* target, std::function<float()> get, std::function<void(float)> set, float end,
                 float duration)
{
    // Goes straight to NewTween, so a null target is not asserted here as it is in Make. The
    // getter is stored rather than called, since the start value is read when play begins.
    TweenData* d = NewTween(TweenProp::Custom, target, Pack(end), duration);
    if (!d) return {};
    d->get = std::move(get);
    // Without a setter, apply stays empty rather than wrapping an empty function, which would
    // throw when called.
    if (set) d->apply = [set = std::move(set)](const TweenValue& v) { set(v.v[0]); };
    return TweenSystem::HandleOf(*d);
}

// ---------------------------------------------------------------------------------------------
// Library-wide

Tween Tweens::Value(float from, float to, float duration, std::function<void(float)> onValue)
{
    // The test inside the lambda lets a tween without onValue still run its time and its other
    // callbacks. The overloads below do the same and differ in how many slots they unpack.
    return MakeValue(Pack(from), Pack(to), duration,
                     [fn = std::move(onValue)](const TweenValue& v)
                     {
                         if (fn) fn(v.v[0]);
                     });
}

Tween Tweens::Value(Vec2 from, Vec2 to, float duration, std::function<void(Vec2)> onValue)
{
    return MakeValue(Pack(from.x, from.y), Pack(to.x, to.y), duration,
                     [fn = std::move(onValue)](const TweenValue& v)
                     {
                         if (fn) fn({v.v[0], v.v[1]});
                     });
}

Tween Tweens::Value(Vec3 from, Vec3 to, float duration, std::function<void(Vec3)> onValue)
{
    return MakeValue(Pack(from.x, from.y, from.z), Pack(to.x, to.y, to.z), duration,
                     [fn = std::move(onValue)](const TweenValue& v)
                     {
                         if (fn) fn({v.v[0], v.v[1], v.v[2]});
                     });
}

Tween Tweens::Value(Color from, Color to, float duration, std::function<void(Color)> onValue)
{
    return MakeValue(Pack(from.r, from.g, from.b, from.a), Pack(to.r, to.g, to.b, to.a), duration,
                     [fn = std::move(onValue)](const TweenValue& v)
                     {
                         if (fn) fn({v.v[0], v.v[1], v.v[2], v.v[3]});
                     });
}

Tween Tweens::Value(int from, int to, float duration, std::function<void(int)> onValue)
{
    return MakeValue(Pack(static_cast<float>(from)), Pack(static_cast<float>(to)), duration,
                     [fn = std::move(onValue)](const TweenValue& v)
                     {
                         // Rounds to nearest with halves away from zero, so 2.5 gives 3 and -2.5
                         // gives -3; a bare cast would cut both towards zero.
                         if (fn) fn(static_cast<int>(std::lround(v.v[0])));
                     });
}

Tween Tweens::DelayedCall(float seconds, std::function<void()> fn)
{
    // The wait is the duration and fn is the completion callback. Complete() therefore runs fn
    // early, Kill() cancels it, and OnComplete on the returned handle would replace it.
    TweenData* d = NewTween(TweenProp::None, nullptr, {}, seconds);
    if (!d) return {};
    d->ease = Ease::Linear;
    d->onComplete = std::move(fn);
    return TweenSystem::HandleOf(*d);
}

Sequence Tweens::NewSequence()
{
    // Starts with no length; the intervals and tweens added make it grow.
    TweenData* d = NewTween(TweenProp::Sequence, nullptr, {}, 0.0f);
    if (!d) return {};
    // Keeps the playhead in step with time. Another ease set on the sequence bends the timing of
    // everything inside it.
    d->ease = Ease::Linear;
    return TweenSystem::SequenceHandleOf(*d);
}

// Unlike the makers, the calls from here on do not assert a running system: with none, there is
// nothing to kill or count.
int Tweens::Kill(const Object* target, bool complete)
{
    TweenSystem* s = TweenSystem::Instance();
    return s ? s->KillMatching(target, complete) : 0;
}

int Tweens::KillById(std::string_view id, bool complete)
{
    TweenSystem* s = TweenSystem::Instance();
    return s ? s->KillById(id, complete) : 0;
}

int Tweens::KillAll(bool complete)
{
    TweenSystem* s = TweenSystem::Instance();
    return s ? s->KillAll(complete) : 0;
}

bool Tweens::IsTweening(const Object* target)
{
    TweenSystem* s = TweenSystem::Instance();
    return s && s->IsTweening(target);
}

int Tweens::ActiveCount()
{
    TweenSystem* s = TweenSystem::Instance();
    return s ? s->ActiveCount() : 0;
}

} // namespace platform
