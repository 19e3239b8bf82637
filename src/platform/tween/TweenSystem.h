// Runs every tween once per frame (EngineSystem::OnUpdate, after routines and timed calls) and
// owns their records. Game code uses Tween.h; this class is the engine side of it.
#pragma once

#include "platform/core/EngineSystem.h"
#include "platform/tween/Tween.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform
{

namespace detail
{
struct TweenData;
enum class TweenProp : std::uint8_t;
} // namespace detail

// One per engine (AddEngineSystems registers it). Records live in a pool of stable slots: a
// running tween allocates nothing per frame, and a slot is reused only after the update that
// follows the tween's end, under a new serial that old handles never match.
class TweenSystem : public EngineSystem
{
public:
    TweenSystem();
    ~TweenSystem() override;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    // The running system, or null when there is none.
    static TweenSystem* Instance();

    void OnUpdate() override;
    void OnShutdown() override;

    // --- used by the handles and the Do* functions (tween/ internals)
    detail::TweenData* Create(detail::TweenProp prop, const Object* target);
    detail::TweenData* Find(const TweenBase& handle) const;
    static Tween HandleOf(const detail::TweenData& d);
    static Sequence SequenceHandleOf(const detail::TweenData& d);
    void Kill(detail::TweenData& d, bool complete);
    void Complete(detail::TweenData& d, bool withCallbacks);
    void Restart(detail::TweenData& d);
    void From(detail::TweenData& d, bool relative);
    void SetTarget(detail::TweenData& d, const Object* target);
    // start < 0: after everything (Append); join: at the last insert time.
    void AddToSequence(detail::TweenData& sequence, detail::TweenData& tween, double start, bool join);
    void AddCallbackToSequence(detail::TweenData& sequence, double start, std::function<void()> fn);

    int KillMatching(const Object* target, bool complete);
    int KillById(std::string_view id, bool complete);
    int KillAll(bool complete);
    bool IsTweening(const Object* target) const;
    int ActiveCount() const;

private:
    enum class Step
    {
        Running,
        Completed,
        Gone, // killed from inside one of its callbacks
    };

    void Advance(detail::TweenData& d, float dt);
    Step Goto(detail::TweenData& d, double position, bool callbacks, bool finish);
    void Start(detail::TweenData& d);
    void ApplyLeaf(detail::TweenData& d, int cycle, double cyclePosition);
    void MoveSequence(detail::TweenData& d, double time, bool callbacks);
    void AdvanceSequence(detail::TweenData& d, int fromCycle, int toCycle, double cyclePosition,
                         bool callbacks);
    void End(detail::TweenData& d);
    void Release(detail::TweenData& d);
    void Compact();
    template <class Pred> int KillWhere(Pred pred, bool complete);

    std::vector<std::unique_ptr<detail::TweenData>> m_slots;
    std::vector<std::uint32_t> m_free;
    std::vector<detail::TweenData*> m_active; // top level, creation order; nested ones drop out
    std::uint64_t m_lastUpdateFrame = 0;
};

} // namespace platform
