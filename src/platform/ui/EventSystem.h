// Hit-tests touches and the mouse against the UI and delivers pointer events to handlers.
#pragma once

#include "platform/core/EngineSystem.h"
#include "platform/core/Object.h"
#include "platform/input/Input.h"
#include "platform/ui/DrawOrder.h"
#include "platform/ui/PointerEvents.h"

#include <map>
#include <vector>

namespace platform
{

// Runs in the input step, after the InputSystem. Each touch is a pointer (its fingerId), and
// so is the mouse (kMousePointerId), which also hovers with no button held. A touch enters
// what it presses and exits when it lifts. Per pointer and frame, in this order: exits and
// enters, down, drag begin / drag, up, click, drag end; a press that turns into a drag taken
// by another object (a scroll view under a button) sends up to the pressed object and no click.
//
// What a pointer hits is the topmost raycast target under it (CollectCanvasBatches order, read
// front to back) among active objects whose Graphic is enabled, raycastTarget is on, rect
// contains the point, no enabled canvas group above blocks raycasts off and every RectMask2D
// above contains the point. Alpha does not matter: a clear image still takes taps.
class EventSystem : public EngineSystem
{
public:
    EventSystem();
    ~EventSystem() override;
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    static EventSystem* Current();

    float dragThreshold = 10.0f; // screen pixels a press travels before it becomes a drag

    // The primary pointer (the first touch while a finger is down, else the mouse) was over a
    // raycast target in this frame's input step.
    static bool IsPointerOverUI();
    // The same for one pointer: a touch's fingerId (including the frame it lifts) or
    // kMousePointerId.
    static bool IsPointerOverUI(int pointerId);
    // Every raycast target under a screen point, topmost first.
    static std::vector<RaycastResult> RaycastAll(Vec2 screen);
    // The same into buffers the caller keeps, so that a query made every frame allocates nothing.
    static void RaycastInto(Vec2 screen, CanvasBatchCollector& batches, std::vector<RaycastResult>& hits);

    // The object under the pointer as of this frame's input step, or null.
    GameObject* HoveredObject(int pointerId) const;

    // The selected object (a focused text field); selecting sends deselect to the previous one.
    // A press on anything that does not handle selection clears it.
    GameObject* Selected() const { return m_selected.Get(); }
    void SetSelected(GameObject* object);

    // --- a press without a pointer (a focused control and Enter, or a gamepad's A): the events a
    // tap at the object's centre sends (enter, down; then up, click, exit) to the same handlers,
    // as pointer kFocusPointerId. A second press releases the first without a click.
    void PressWithoutPointer(GameObject* target);
    // Ends that press, with a click when click is true and the target is still active.
    void ReleaseWithoutPointer(bool click);
    GameObject* PressedWithoutPointer() const;
    // Down and up at once: what Escape does to a popup's close button.
    void ClickWithoutPointer(GameObject* target);

    void OnInput() override;

private:
    struct Pointer
    {
        PointerEventData data;
        std::vector<Handle<GameObject>> hovered; // the hover target and its parents
        bool down = false;
        bool seen = false;
        Handle<GameObject> lastHit; // the latest hit test's answer, reused while nothing moves
        bool lastHitAny = false;
        int framesSinceHitTest = 0;
    };

    void Process(Pointer& p, Vec2 position, bool pressed, bool released, bool canceled, bool isTouch,
                 Vec2 wheel);
    void Press(Pointer& p, GameObject* hit);
    void Drag(Pointer& p);
    void Release(Pointer& p, GameObject* hit, bool canceled);
    void UpdateHover(Pointer& p, GameObject* target);
    GameObject* HitTest(Pointer& p, Vec2 position, bool moved, bool changed, Vec2 wheel);

    std::map<int, Pointer> m_pointers;
    std::vector<std::pair<int, bool>> m_over; // this frame, per pointer id
    // Buffers kept across frames so a steady frame's hit test allocates nothing.
    CanvasBatchCollector m_batches;
    std::vector<RaycastResult> m_hits;
    std::vector<Touch> m_touches;
    Handle<GameObject> m_selected;
};

} // namespace platform
