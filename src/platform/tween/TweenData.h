// The record of one tween, shared by the tween system and the handles. Internal to tween/.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/GameObject.h"
#include "platform/tween/Tween.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::detail
{

// What a tween writes. The target's type follows from it.
enum class TweenProp : std::uint8_t
{
    None,     // delayed call: no value
    Position, // GameObject world position
    PositionX,
    PositionY,
    LocalPosition,
    LocalPositionX,
    LocalPositionY,
    LocalScale,
    RotationZ, // world z
    LocalRotationZ,
    LocalEuler, // all three local angles
    AnchorPos,  // RectTransform
    AnchorPosX,
    AnchorPosY,
    SizeDelta,
    GraphicColor,
    GraphicAlpha,
    GroupAlpha,
    FillAmount,
    Custom, // getter and setter
    Value,  // value tween: from, to, onValue
    ShakePosition,
    ShakeAnchorPos,
    ShakeRotation,
    ShakeScale,
    Sequence,
};

// Which targets Tweens::Kill(target) matches a tween under (see Tween.h).
enum class TargetGroup : std::uint8_t
{
    None,      // no target
    Layout,    // the GameObject's transform or its RectTransform
    Component, // a component of the owner (graphic, canvas group, audio source...)
    Other,     // an Object that is neither
};

// Four floats hold every tweened type: float, Vec2, Vec3, Color (an int travels as a float).
struct TweenValue
{
    float v[4] = {0, 0, 0, 0};
};

struct TweenData;

// An entry of a sequence's timeline: a nested tween, or a callback when tween is null.
struct SequenceItem
{
    TweenData* tween = nullptr;
    std::function<void()> callback;
    double start = 0.0;
    double span = 0.0; // the nested tween's delay plus all its cycles
    int order = 0;     // insertion order, for a stable sort by start
};

struct TweenData
{
    // --- identity and lifetime
    std::uint64_t serial = 0; // 0: free slot
    std::uint32_t index = 0;
    bool alive = false;
    TweenData* parent = nullptr; // the sequence driving this tween

    // --- what and whom
    TweenProp prop = TweenProp::None;
    TargetGroup group = TargetGroup::None;
    bool hasTarget = false;
    Handle<Object> target;    // what is written (or the SetTarget object)
    Handle<GameObject> owner; // the GameObject the target belongs to, if any
    std::string id;

    // --- timing
    Ease ease = Ease::OutQuad;
    float easeParam = 0.0f;
    EaseFunction customEase;
    double delay = 0.0;
    double duration = 0.0; // one cycle
    int loops = 1;         // -1: for ever
    LoopType loopType = LoopType::Restart;
    bool unscaled = false;
    bool paused = false;
    bool skipFirstDelta = false; // made in this frame before the tween update
    double position = 0.0;       // seconds since the start of the delay
    int cycle = 0;               // completed cycles
    bool started = false;
    bool complete = false; // reached its end (nested tweens may be rewound by their sequence)

    // --- values
    bool relative = false;
    bool startFixed = false; // start value known before the start (value tweens, From)
    TweenValue start;
    TweenValue end;
    TweenValue given;                             // the end as the caller gave it (relative: an offset)
    std::function<void(const TweenValue&)> apply; // Value and Custom
    std::function<float()> get;                   // Custom

    // --- shakes
    ShakeOptions shake;
    Vec3 shakeStrength;
    std::vector<Vec3> shakePoints;

    // --- sequences
    std::vector<SequenceItem> items;
    double lastInsertTime = 0.0;
    double seqTime = -1.0; // playhead inside the cycle; -1 before the first move
    int seqCycle = 0;      // the cycle the playhead is in
    bool built = false;    // sorted and locked once started

    // --- callbacks
    std::function<void()> onStart;
    std::function<void()> onUpdate;
    std::function<void()> onStepComplete;
    std::function<void()> onComplete;
    std::function<void()> onKill;

    double Span() const { return delay + (loops < 0 ? 0.0 : duration * loops); }
};

} // namespace platform::detail
