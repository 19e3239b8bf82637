#include "platform/tween/TweenSystem.h"

#include "platform/anim/Motion.h"
#include "platform/log/Log.h"
#include "platform/time/Random.h"
#include "platform/time/Time.h"
#include "platform/tween/TweenData.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace platform
{

using detail::SequenceItem;
using detail::TargetGroup;
using detail::TweenData;
using detail::TweenProp;
using detail::TweenValue;

namespace
{
TweenSystem* g_instance = nullptr;
// Process-wide, so a handle from an earlier engine never matches a tween of a later one.
std::uint64_t g_nextSerial = 1;
// Accumulated frame deltas land a hair short of round durations; this much short counts as there.
constexpr double kEpsilon = 1e-6;
// Bounds the callbacks one update may fire for a very short looping tween after a long frame.
constexpr int kMaxStepCallbacks = 1000;

// Runs a callback stored in a tween. The callback may replace itself or kill its tween; it is
// moved out for the call so neither destroys the function while it runs.
void Call(std::function<void()>& slot)
{
    if (!slot) return;
    std::function<void()> fn = std::move(slot);
    slot = nullptr;
    fn();
    if (!slot) slot = std::move(fn);
}

bool TargetAlive(const TweenData& d)
{
    return !d.hasTarget || d.target.GetObject() != nullptr;
}

TweenValue Pack(Vec3 v)
{
    return {{v.x, v.y, v.z, 0.0f}};
}
TweenValue Pack(Vec2 v)
{
    return {{v.x, v.y, 0.0f, 0.0f}};
}
TweenValue Pack(float v)
{
    return {{v, 0.0f, 0.0f, 0.0f}};
}
TweenValue Pack(Color c)
{
    return {{c.r, c.g, c.b, c.a}};
}
Vec3 ToVec3(const TweenValue& t)
{
    return {t.v[0], t.v[1], t.v[2]};
}
Vec2 ToVec2(const TweenValue& t)
{
    return {t.v[0], t.v[1]};
}

void Classify(TweenData& d, const Object* target)
{
    d.target.Retarget(target);
    d.hasTarget = target != nullptr;
    d.owner.Reset();
    d.group = TargetGroup::None;
    if (!target) return;
    if (auto* go = dynamic_cast<const GameObject*>(target))
    {
        d.group = TargetGroup::Layout;
        d.owner = go;
    }
    else if (auto* rect = dynamic_cast<const RectTransform*>(target))
    {
        d.group = TargetGroup::Layout;
        d.owner = rect->Owner();
    }
    else if (auto* c = dynamic_cast<const Component*>(target))
    {
        d.group = TargetGroup::Component;
        d.owner = c->Owner();
    }
    else
        d.group = TargetGroup::Other;
}

TweenValue Read(const TweenData& d)
{
    // A getter may reach into its target (an audio source's volume).
    if (!TargetAlive(d)) return {};
    Object* o = d.target.GetObject();
    switch (d.prop)
    {
    case TweenProp::Custom:
        return Pack(d.get ? d.get() : 0.0f);
    case TweenProp::Value:
        return d.start;
    default:
        break;
    }
    if (!o) return {};
    // The cast is only made in the cases that know the target's type.
    auto go = [o] { return static_cast<GameObject*>(o); };
    auto rect = [o] { return static_cast<RectTransform*>(o); };
    switch (d.prop)
    {
    case TweenProp::Position:
        return Pack(go()->Position());
    case TweenProp::PositionX:
        return Pack(go()->Position().x);
    case TweenProp::PositionY:
        return Pack(go()->Position().y);
    case TweenProp::LocalPosition:
    case TweenProp::ShakePosition:
        return Pack(go()->LocalPosition());
    case TweenProp::LocalPositionX:
        return Pack(go()->LocalPosition().x);
    case TweenProp::LocalPositionY:
        return Pack(go()->LocalPosition().y);
    case TweenProp::LocalScale:
    case TweenProp::ShakeScale:
        return Pack(go()->LocalScale());
    case TweenProp::RotationZ:
        return Pack(go()->RotationZ());
    case TweenProp::LocalRotationZ:
        return Pack(go()->LocalEuler().z);
    case TweenProp::LocalEuler:
    case TweenProp::ShakeRotation:
        return Pack(go()->LocalEuler());
    case TweenProp::AnchorPos:
    case TweenProp::ShakeAnchorPos:
        return Pack(rect()->AnchoredPosition());
    case TweenProp::AnchorPosX:
        return Pack(rect()->AnchoredPosition().x);
    case TweenProp::AnchorPosY:
        return Pack(rect()->AnchoredPosition().y);
    case TweenProp::SizeDelta:
        return Pack(rect()->SizeDelta());
    case TweenProp::GraphicColor:
        return Pack(static_cast<Graphic*>(o)->GetColor());
    case TweenProp::GraphicAlpha:
        return Pack(static_cast<Graphic*>(o)->Alpha());
    case TweenProp::GroupAlpha:
        return Pack(static_cast<CanvasGroup*>(o)->Alpha());
    case TweenProp::FillAmount:
        return Pack(static_cast<Image*>(o)->FillAmount());
    default:
        return {};
    }
}

void Write(TweenData& d, const TweenValue& v)
{
    // Through the handle every time: a callback earlier in this update may have freed the target.
    if (!TargetAlive(d)) return;
    if (d.prop == TweenProp::Value || d.prop == TweenProp::Custom)
    {
        if (d.apply) d.apply(v);
        return;
    }
    Object* o = d.target.GetObject();
    if (!o) return;
    auto go = [o] { return static_cast<GameObject*>(o); };
    auto rect = [o] { return static_cast<RectTransform*>(o); };
    switch (d.prop)
    {
    case TweenProp::Position:
        go()->SetPosition(ToVec3(v));
        break;
    case TweenProp::PositionX:
    {
        Vec3 p = go()->Position();
        p.x = v.v[0];
        go()->SetPosition(p);
        break;
    }
    case TweenProp::PositionY:
    {
        Vec3 p = go()->Position();
        p.y = v.v[0];
        go()->SetPosition(p);
        break;
    }
    case TweenProp::LocalPosition:
    case TweenProp::ShakePosition:
        go()->SetLocalPosition(ToVec3(v));
        break;
    case TweenProp::LocalPositionX:
    {
        Vec3 p = go()->LocalPosition();
        p.x = v.v[0];
        go()->SetLocalPosition(p);
        break;
    }
    case TweenProp::LocalPositionY:
    {
        Vec3 p = go()->LocalPosition();
        p.y = v.v[0];
        go()->SetLocalPosition(p);
        break;
    }
    case TweenProp::LocalScale:
    case TweenProp::ShakeScale:
        go()->SetLocalScale(ToVec3(v));
        break;
    case TweenProp::RotationZ:
        go()->SetRotationZ(v.v[0]);
        break;
    case TweenProp::LocalRotationZ:
    {
        Vec3 e = go()->LocalEuler();
        e.z = v.v[0];
        go()->SetLocalEuler(e);
        break;
    }
    case TweenProp::LocalEuler:
    case TweenProp::ShakeRotation:
        go()->SetLocalEuler(ToVec3(v));
        break;
    case TweenProp::AnchorPos:
    case TweenProp::ShakeAnchorPos:
        rect()->SetAnchoredPosition(ToVec2(v));
        break;
    case TweenProp::AnchorPosX:
        rect()->SetAnchoredPosition({v.v[0], rect()->AnchoredPosition().y});
        break;
    case TweenProp::AnchorPosY:
        rect()->SetAnchoredPosition({rect()->AnchoredPosition().x, v.v[0]});
        break;
    case TweenProp::SizeDelta:
        rect()->SetSizeDelta(ToVec2(v));
        break;
    case TweenProp::GraphicColor:
        static_cast<Graphic*>(o)->SetColor({v.v[0], v.v[1], v.v[2], v.v[3]});
        break;
    case TweenProp::GraphicAlpha:
        static_cast<Graphic*>(o)->SetAlpha(v.v[0]);
        break;
    case TweenProp::GroupAlpha:
        static_cast<CanvasGroup*>(o)->SetAlpha(v.v[0]);
        break;
    case TweenProp::FillAmount:
        static_cast<Image*>(o)->SetFillAmount(v.v[0]);
        break;
    default:
        break;
    }
}

bool IsShake(TweenProp p)
{
    return p == TweenProp::ShakePosition || p == TweenProp::ShakeAnchorPos || p == TweenProp::ShakeRotation ||
           p == TweenProp::ShakeScale;
}

float EaseOf(const TweenData& d, double t)
{
    if (d.customEase)
    {
        // A designer curve need not hit its ends exactly; the tween's ends must.
        if (t <= 0.0) return 0.0f;
        if (t >= 1.0) return 1.0f;
        return d.customEase(static_cast<float>(t));
    }
    return EaseValue(d.ease, static_cast<float>(t), d.easeParam);
}

// Normalised time inside a cycle, played backwards on the odd cycles of a yoyo.
double CycleTime(const TweenData& d, int cycle, double cyclePosition)
{
    double t = d.duration > 0.0 ? cyclePosition / d.duration : 1.0;
    if (d.loopType == LoopType::Yoyo && (cycle & 1)) t = 1.0 - t;
    return t;
}

// The shake path: shakePoints are the turning points, the last one zero, reached at equal steps.
void BuildShake(TweenData& d)
{
    const int count = std::max(2, static_cast<int>(static_cast<float>(d.shake.vibrato) * d.duration));
    const float spread = math::Clamp(d.shake.randomness, 0.0f, 180.0f);
    const Vec3 s = d.shakeStrength;
    // An axis-aligned strength swings along its axis at full reach; only a planar one (x and y,
    // or z and y) starts in a random direction.
    float angle;
    if ((s.x != 0.0f || s.z != 0.0f) && s.y != 0.0f)
        angle = Random::Range(0.0f, 360.0f);
    else if (s.x != 0.0f || s.z != 0.0f)
        angle = Random::Value() < 0.5f ? 0.0f : 180.0f;
    else
        angle = Random::Value() < 0.5f ? 90.0f : 270.0f;
    d.shakePoints.resize(static_cast<size_t>(count));
    for (int i = 0; i < count - 1; ++i)
    {
        if (i > 0) angle = angle - 180.0f + Random::Range(-spread, spread);
        const float fade =
            d.shake.fadeOut ? static_cast<float>(count - 1 - i) / static_cast<float>(count - 1) : 1.0f;
        const float c = std::cos(angle * kDeg2Rad);
        const float sn = std::sin(angle * kDeg2Rad);
        d.shakePoints[static_cast<size_t>(i)] = {s.x * c * fade, s.y * sn * fade, s.z * c * fade};
    }
    d.shakePoints.back() = Vec3{};
}

Vec3 ShakeOffset(const TweenData& d, float e)
{
    const size_t n = d.shakePoints.size();
    if (n == 0 || e <= 0.0f || e >= 1.0f) return {};
    const float x = e * static_cast<float>(n);
    const size_t seg = std::min(static_cast<size_t>(x), n - 1);
    const float f = x - static_cast<float>(seg);
    const Vec3 a = seg == 0 ? Vec3{} : d.shakePoints[seg - 1];
    const Vec3 b = d.shakePoints[seg];
    Vec3 o = a * (1.0f - f) + b * f;
    if (d.shake.snapping) o = {std::round(o.x), std::round(o.y), std::round(o.z)};
    return o;
}

struct KillKey
{
    const Object* target = nullptr;
    const GameObject* object = nullptr;
    const RectTransform* rect = nullptr;
};

KillKey MakeKey(const Object* target)
{
    KillKey k;
    k.target = target;
    k.object = dynamic_cast<const GameObject*>(target);
    if (!k.object) k.rect = dynamic_cast<const RectTransform*>(target);
    return k;
}

bool Matches(const TweenData& d, const KillKey& k)
{
    if (d.hasTarget)
        if (const Object* t = d.target.GetObject())
        {
            if (k.object)
            {
                if (t == k.object || d.owner.Get() == k.object) return true;
            }
            else if (k.rect)
            {
                if (d.group == TargetGroup::Layout && d.owner.Get() == k.rect->Owner()) return true;
            }
            else if (t == k.target)
                return true;
        }
    for (const SequenceItem& item : d.items)
        if (item.tween && item.tween->alive && Matches(*item.tween, k)) return true;
    return false;
}

bool HasId(const TweenData& d, std::string_view id)
{
    if (d.id == id) return true;
    for (const SequenceItem& item : d.items)
        if (item.tween && HasId(*item.tween, id)) return true;
    return false;
}
} // namespace

// ---------------------------------------------------------------------------------------------

TweenSystem::TweenSystem() : m_lastUpdateFrame(Time::FrameCount())
{
    assert(!g_instance && "TweenSystem: only one may run at a time");
    g_instance = this;
}

TweenSystem::~TweenSystem()
{
    if (g_instance == this) g_instance = nullptr;
}

TweenSystem* TweenSystem::Instance()
{
    return g_instance;
}

Tween TweenSystem::HandleOf(const TweenData& d)
{
    return Tween(d.index, d.serial);
}

Sequence TweenSystem::SequenceHandleOf(const TweenData& d)
{
    return Sequence(d.index, d.serial);
}

TweenData* TweenSystem::Create(TweenProp prop, const Object* target)
{
    std::uint32_t index;
    if (!m_free.empty())
    {
        index = m_free.back();
        m_free.pop_back();
    }
    else
    {
        index = static_cast<std::uint32_t>(m_slots.size());
        m_slots.push_back(std::make_unique<TweenData>());
    }
    TweenData& d = *m_slots[index];
    d.index = index;
    d.serial = g_nextSerial++;
    d.alive = true;
    d.prop = prop;
    // Made in this frame before the tween update: that update is its time zero.
    d.skipFirstDelta = Time::FrameCount() != m_lastUpdateFrame;
    if (target) Classify(d, target);
    m_active.push_back(&d);
    return &d;
}

TweenData* TweenSystem::Find(const TweenBase& handle) const
{
    if (handle.m_serial == 0 || handle.m_index >= m_slots.size()) return nullptr;
    TweenData* d = m_slots[handle.m_index].get();
    return d->serial == handle.m_serial && d->alive ? d : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The frame

void TweenSystem::OnUpdate()
{
    m_lastUpdateFrame = Time::FrameCount();
    const float scaled = Time::Delta();
    const float real = Time::RealDelta();
    // Tweens made by callbacks during this pass start in the next update.
    const size_t count = m_active.size();
    for (size_t i = 0; i < count; ++i)
    {
        TweenData* d = m_active[i];
        if (d->alive && !d->parent) Advance(*d, d->unscaled ? real : scaled);
    }
    Compact();
}

void TweenSystem::OnShutdown()
{
    // The objects the callbacks would reach are going away: drop everything, call nothing.
    m_active.clear();
    m_free.clear();
    m_slots.clear();
}

void TweenSystem::Advance(TweenData& d, float dt)
{
    // Paused tweens too: one left paused on a freed target would otherwise linger for ever.
    if (!TargetAlive(d))
    {
        End(d);
        return;
    }
    if (d.paused) return;
    // Reduced motion: an endless loop (a pulse, a bob) rests at its start, and goes on when it ends.
    if (d.loops < 0 && motion::Reduced())
    {
        if (!d.started || d.position != d.delay) Goto(d, d.delay, false, false);
        return;
    }
    if (d.skipFirstDelta)
    {
        d.skipFirstDelta = false;
        dt = 0.0f;
    }
    if (dt <= 0.0f && d.started) return;
    if (Goto(d, d.position + std::max(0.0f, dt), true, false) == Step::Completed && d.alive) End(d);
}

void TweenSystem::Start(TweenData& d)
{
    switch (d.prop)
    {
    case TweenProp::None:
        return;
    case TweenProp::Sequence:
        if (!d.built)
        {
            std::stable_sort(d.items.begin(), d.items.end(),
                             [](const SequenceItem& a, const SequenceItem& b) { return a.start < b.start; });
            d.built = true;
        }
        return;
    case TweenProp::ShakePosition:
    case TweenProp::ShakeAnchorPos:
    case TweenProp::ShakeRotation:
    case TweenProp::ShakeScale:
        d.start = Read(d);
        d.end = d.start;
        BuildShake(d);
        return;
    default:
        break;
    }
    if (d.startFixed) return;
    d.start = Read(d);
    for (int i = 0; i < 4; ++i)
        d.end.v[i] = d.relative ? d.start.v[i] + d.given.v[i] : d.given.v[i];
}

// Puts a tween at a position on its own clock (seconds from the start of its delay) and runs
// the callbacks this crosses. Must keep true:
// - the start value is captured once, when the position first passes the delay;
// - a completed tween holds exactly its final value (end, or start after even yoyo loops);
// - after any callback, a killed tween is left alone (no more writes, no more callbacks).
// finish: complete now, at the end of the current cycle (Complete() on any tween).
TweenSystem::Step TweenSystem::Goto(TweenData& d, double position, bool callbacks, bool finish)
{
    d.position = position;
    if (!d.started)
    {
        if (!finish && position < d.delay - kEpsilon) return Step::Running;
        Start(d);
        d.started = true;
        if (!d.alive) return Step::Gone;
        if (callbacks)
        {
            Call(d.onStart);
            if (!d.alive) return Step::Gone;
        }
    }

    const double local = std::max(0.0, position - d.delay);
    const bool infinite = d.loops < 0;
    int cycle = 0;
    double cyclePosition = 0.0;
    bool completeNow = false;
    if (d.duration <= 0.0)
    {
        cycle = infinite ? 0 : d.loops - 1;
        completeNow = !infinite || finish;
    }
    else if (!infinite && local >= d.duration * d.loops - kEpsilon)
    {
        cycle = d.loops - 1;
        cyclePosition = d.duration;
        completeNow = true;
    }
    else
    {
        cycle = static_cast<int>(std::floor(local / d.duration));
        cyclePosition = local - cycle * d.duration;
        if (cyclePosition >= d.duration - kEpsilon)
        {
            ++cycle;
            cyclePosition = 0.0;
        }
        if (finish)
        {
            cyclePosition = d.duration;
            completeNow = true;
        }
    }

    if (d.prop == TweenProp::Sequence)
        AdvanceSequence(d, d.seqCycle, cycle, cyclePosition, callbacks);
    else
        ApplyLeaf(d, cycle, cyclePosition);
    if (!d.alive) return Step::Gone;

    const int completedBefore = d.cycle;
    const int completedNow = completeNow ? cycle + 1 : cycle;
    const bool wasComplete = d.complete;
    d.cycle = completedNow;
    d.complete = completeNow;
    if (callbacks)
    {
        Call(d.onUpdate);
        if (!d.alive) return Step::Gone;
        if (d.onStepComplete)
            for (int k = completedBefore; k < completedNow && k - completedBefore < kMaxStepCallbacks; ++k)
            {
                Call(d.onStepComplete);
                if (!d.alive) return Step::Gone;
            }
        if (completeNow && !wasComplete)
        {
            Call(d.onComplete);
            if (!d.alive) return Step::Gone;
        }
    }
    return completeNow ? Step::Completed : Step::Running;
}

void TweenSystem::ApplyLeaf(TweenData& d, int cycle, double cyclePosition)
{
    if (d.prop == TweenProp::None) return;
    const float e = EaseOf(d, CycleTime(d, cycle, cyclePosition));
    TweenValue v;
    if (IsShake(d.prop))
    {
        const Vec3 o = ShakeOffset(d, math::Clamp01(e));
        v = d.start;
        v.v[0] += o.x;
        v.v[1] += o.y;
        v.v[2] += o.z;
    }
    else
    {
        // Exact at both ends: start * 0 + end * 1 is end, bit for bit.
        for (int i = 0; i < 4; ++i)
            v.v[i] = d.start.v[i] * (1.0f - e) + d.end.v[i] * e;
    }
    Write(d, v);
}

// Moves the sequence's playhead from cycle fromCycle to toCycle/cyclePosition. Each cycle boundary
// crossed plays the rest of the cycle first; a Restart boundary then rewinds every tween to its start.
void TweenSystem::AdvanceSequence(TweenData& d, int fromCycle, int toCycle, double cyclePosition,
                                  bool callbacks)
{
    auto playheadAt = [&d](int cycle, double position)
    { return static_cast<double>(EaseOf(d, CycleTime(d, cycle, position))) * d.duration; };
    auto rewind = [&]
    {
        MoveSequence(d, 0.0, callbacks);
        // Time-zero callbacks fire again in the next cycle.
        d.seqTime = -1.0;
    };
    if (toCycle > fromCycle)
    {
        MoveSequence(d, playheadAt(fromCycle, d.duration), callbacks);
        if (!d.alive) return;
        // Cycles skipped over by a long frame are played once, not each.
        if (toCycle - fromCycle > 1)
        {
            if (d.loopType == LoopType::Restart) rewind();
            if (!d.alive) return;
            MoveSequence(d, playheadAt(toCycle - 1, d.duration), callbacks);
            if (!d.alive) return;
        }
        if (d.loopType == LoopType::Restart) rewind();
        if (!d.alive) return;
    }
    d.seqCycle = toCycle;
    MoveSequence(d, playheadAt(toCycle, cyclePosition), callbacks);
}

// Moves the playhead inside one cycle. Going forwards, entries run in time order and callbacks
// fire as they are passed; going backwards, tweens rewind in reverse order so that the earliest
// of several tweens on one property has the last word.
void TweenSystem::MoveSequence(TweenData& d, double time, bool callbacks)
{
    const double previous = d.seqTime;
    if (time == previous) return;
    d.seqTime = time;
    if (time > previous)
    {
        for (size_t i = 0; i < d.items.size(); ++i)
        {
            SequenceItem& item = d.items[i];
            if (!item.tween)
            {
                if (callbacks && item.start > previous && item.start <= time)
                {
                    Call(item.callback);
                    if (!d.alive) return;
                }
                continue;
            }
            TweenData& c = *item.tween;
            if (!c.alive || !TargetAlive(c) || (!c.started && time < item.start)) continue;
            const double p = std::clamp(time - item.start, 0.0, item.span);
            if (c.started && p == c.position) continue;
            Goto(c, p, callbacks, false);
            if (!d.alive) return;
        }
        return;
    }
    for (size_t i = d.items.size(); i-- > 0;)
    {
        SequenceItem& item = d.items[i];
        if (!item.tween) continue;
        TweenData& c = *item.tween;
        if (!c.alive || !c.started || !TargetAlive(c)) continue;
        const double p = std::clamp(time - item.start, 0.0, item.span);
        if (p == c.position) continue;
        Goto(c, p, callbacks, false);
        if (!d.alive) return;
    }
}

// ---------------------------------------------------------------------------------------------
// Control

void TweenSystem::End(TweenData& d)
{
    if (!d.alive) return;
    d.alive = false;
    for (SequenceItem& item : d.items)
        if (item.tween) End(*item.tween);
    Call(d.onKill);
}

void TweenSystem::Kill(TweenData& d, bool complete)
{
    if (!d.alive || d.parent) return;
    if (complete)
        Complete(d, true);
    else
        End(d);
}

void TweenSystem::Complete(TweenData& d, bool withCallbacks)
{
    if (!d.alive || d.parent) return;
    if (TargetAlive(d))
    {
        const double endPosition = d.loops < 0 ? d.position : std::max(d.position, d.Span());
        Goto(d, endPosition, withCallbacks, true);
    }
    End(d);
}

void TweenSystem::Restart(TweenData& d)
{
    if (!d.alive || d.parent) return;
    d.paused = false;
    if (d.started && TargetAlive(d))
    {
        Goto(d, 0.0, false, false);
        if (d.prop == TweenProp::Sequence) d.seqTime = -1.0;
    }
    d.position = 0.0;
    d.cycle = 0;
    d.complete = false;
}

void TweenSystem::From(TweenData& d, bool relative)
{
    if (d.started || d.parent || d.prop == TweenProp::None || d.prop == TweenProp::Sequence ||
        IsShake(d.prop))
        return;
    if (d.prop == TweenProp::Value)
    {
        std::swap(d.start, d.end);
        Write(d, d.start);
        return;
    }
    if (d.startFixed) return;
    const TweenValue current = Read(d);
    TweenValue from;
    for (int i = 0; i < 4; ++i)
        from.v[i] = relative ? current.v[i] + d.given.v[i] : d.given.v[i];
    d.start = from;
    d.end = current;
    d.startFixed = true;
    Write(d, from);
}

void TweenSystem::SetTarget(TweenData& d, const Object* target)
{
    switch (d.prop)
    {
    case TweenProp::None:
    case TweenProp::Value:
    case TweenProp::Custom:
    case TweenProp::Sequence:
        Classify(d, target);
        return;
    default:
        LogWarning("Tween: SetTarget is for value tweens, delayed calls and sequences; ignored");
        return;
    }
}

void TweenSystem::AddToSequence(TweenData& sequence, TweenData& tween, double start, bool join)
{
    if (sequence.prop != TweenProp::Sequence || &sequence == &tween) return;
    if (sequence.started || sequence.built)
    {
        LogWarning("Tween: a sequence cannot change once it has started");
        return;
    }
    if (tween.parent || tween.started)
    {
        LogWarning("Tween: only a tween that has not started and is in no sequence can go into a sequence");
        return;
    }
    for (TweenData* p = &sequence; p; p = p->parent)
        if (p == &tween) return;
    if (tween.loops < 0)
    {
        LogWarning("Tween: infinite loops inside a sequence play once");
        tween.loops = 1;
    }
    const double at = join ? sequence.lastInsertTime : (start < 0.0 ? sequence.duration : start);
    tween.parent = &sequence;
    tween.paused = false;
    tween.skipFirstDelta = false;
    SequenceItem item;
    item.tween = &tween;
    item.start = at;
    item.span = tween.Span();
    item.order = static_cast<int>(sequence.items.size());
    sequence.items.push_back(std::move(item));
    sequence.lastInsertTime = at;
    sequence.duration = std::max(sequence.duration, at + tween.Span());
}

void TweenSystem::AddCallbackToSequence(TweenData& sequence, double start, std::function<void()> fn)
{
    if (sequence.prop != TweenProp::Sequence) return;
    if (sequence.started || sequence.built)
    {
        LogWarning("Tween: a sequence cannot change once it has started");
        return;
    }
    SequenceItem item;
    item.callback = std::move(fn);
    item.start = start < 0.0 ? sequence.duration : start;
    item.order = static_cast<int>(sequence.items.size());
    sequence.duration = std::max(sequence.duration, item.start);
    sequence.items.push_back(std::move(item));
}

template <class Pred> int TweenSystem::KillWhere(Pred pred, bool complete)
{
    int killed = 0;
    // Completion callbacks may add tweens; those are not looked at.
    const size_t count = m_active.size();
    for (size_t i = 0; i < count; ++i)
    {
        TweenData* d = m_active[i];
        if (!d->alive || d->parent || !pred(*d)) continue;
        ++killed;
        Kill(*d, complete);
    }
    return killed;
}

int TweenSystem::KillMatching(const Object* target, bool complete)
{
    if (!target) return 0;
    const KillKey key = MakeKey(target);
    return KillWhere([&key](const TweenData& d) { return Matches(d, key); }, complete);
}

int TweenSystem::KillById(std::string_view id, bool complete)
{
    if (id.empty()) return 0;
    return KillWhere([id](const TweenData& d) { return HasId(d, id); }, complete);
}

int TweenSystem::KillAll(bool complete)
{
    return KillWhere([](const TweenData&) { return true; }, complete);
}

bool TweenSystem::IsTweening(const Object* target) const
{
    if (!target) return false;
    const KillKey key = MakeKey(target);
    return std::any_of(m_active.begin(), m_active.end(),
                       [&key](const TweenData* d) { return d->alive && !d->parent && Matches(*d, key); });
}

int TweenSystem::ActiveCount() const
{
    return static_cast<int>(std::count_if(m_active.begin(), m_active.end(),
                                          [](const TweenData* d) { return d->alive && !d->parent; }));
}

// ---------------------------------------------------------------------------------------------
// Slots

void TweenSystem::Release(TweenData& d)
{
    for (SequenceItem& item : d.items)
        if (item.tween) Release(*item.tween);
    // Keep the buffers: a reused slot then allocates nothing for its shake or timeline.
    std::vector<Vec3> points = std::move(d.shakePoints);
    std::vector<SequenceItem> items = std::move(d.items);
    points.clear();
    items.clear();
    const std::uint32_t index = d.index;
    d = TweenData{};
    d.index = index;
    d.shakePoints = std::move(points);
    d.items = std::move(items);
    m_free.push_back(index);
}

void TweenSystem::Compact()
{
    size_t out = 0;
    for (size_t i = 0; i < m_active.size(); ++i)
    {
        TweenData* d = m_active[i];
        // Released already (nested in a sequence released before it), or driven by a sequence.
        if (d->serial == 0 || d->parent) continue;
        if (!d->alive)
        {
            Release(*d);
            continue;
        }
        m_active[out++] = d;
    }
    m_active.resize(out);
}

} // namespace platform
