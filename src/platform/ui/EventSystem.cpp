/*
 * Turns touches and the mouse into pointer events on UI objects. Each frame OnInput calls Process
 * for the touches and then for a present mouse; Process runs hit test, hover, press, drag, release
 * and scroll in that order, and keeps state between frames in one Pointer per id in m_pointers.
 * Presses without a pointer go through the same Press, Release and UpdateHover under
 * kFocusPointerId, with no hit test. Handlers run in the middle of these steps and may change the
 * tree, so the objects a Pointer remembers are held as handles.
 */
#include "platform/ui/EventSystem.h"

#include "platform/core/Engine.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/ComponentKind.h"
#include "platform/ui/DrawOrder.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cassert>

namespace platform
{

namespace
{
EventSystem* g_events = nullptr;

template <class H> bool HasHandler(const GameObject* o)
{
    if (!o->ActiveInHierarchy()) return false;
    for (size_t i = 0; i < o->ComponentCount(); ++i)
    {
        Component* c = o->ComponentAt(i);
        if (c->IsActiveAndEnabled() && !c->IsDestroyPending() && dynamic_cast<H*>(c)) return true;
    }
    return false;
}

// The nearest object from o up through its parents with an enabled handler of kind H.
template <class H> GameObject* FindHandler(GameObject* o)
{
    for (; o; o = o->Parent())
        if (HasHandler<H>(o)) return o;
    return nullptr;
}

// Calls fn on every enabled handler of kind H on o. Handlers may deactivate objects, add
// components or destroy things: the list is taken first and re-checked before each call.
template <class H, class Fn> bool Execute(GameObject* o, Fn&& fn)
{
    if (!o || !o->ActiveInHierarchy()) return false;
    std::vector<Handle<Component>> targets;
    for (size_t i = 0; i < o->ComponentCount(); ++i)
        if (Component* c = o->ComponentAt(i); dynamic_cast<H*>(c)) targets.emplace_back(c);
    bool handled = false;
    for (auto& h : targets)
    {
        Component* c = h.Get();
        if (!c || !c->IsActiveAndEnabled() || c->IsDestroyPending()) continue;
        fn(*dynamic_cast<H*>(c));
        handled = true;
    }
    return handled;
}

// Only the nearest object with a handler gets the event, not those above it; the object is
// returned so that Press can remember whom to release.
template <class H, class Fn> GameObject* ExecuteHierarchy(GameObject* o, Fn&& fn)
{
    GameObject* target = FindHandler<H>(o);
    if (target) Execute<H>(target, fn);
    return target;
}

// Every enabled mask found on o and its parents must contain the point, so a child scrolled out of
// its clipped list takes no hit even where its own rectangle lies under the pointer.
bool InsideMasks(const GameObject* o, Vec2 world)
{
    for (; o; o = o->Parent())
    {
        if (!o->Rect()) continue;
        const RectMask2D* m = nullptr;
        for (size_t i = 0; i < o->ComponentCount() && !m; ++i)
            if (const Component* c = o->ComponentAt(i);
                !c->IsDestroyPending() && ComponentKinds::Of(*c) == ComponentKind::RectMask)
                m = static_cast<const RectMask2D*>(c);
        if (m && m->IsEnabled() && !o->Rect()->ContainsWorldPoint(world)) return false;
    }
    return true;
}

bool Contains(const std::vector<GameObject*>& list, const GameObject* o)
{
    return std::find(list.begin(), list.end(), o) != list.end();
}

} // namespace

Vec2 PointerEventData::CanvasPosition() const
{
    return Input::ScreenToCanvas(position);
}
Vec2 PointerEventData::WorldPosition() const
{
    return Input::ScreenToWorld(position);
}

EventSystem::EventSystem()
{
    assert(!g_events && "EventSystem: only one may exist at a time");
    g_events = this;
}

EventSystem::~EventSystem()
{
    if (g_events == this) g_events = nullptr;
}

EventSystem* EventSystem::Current()
{
    return g_events;
}

bool EventSystem::IsPointerOverUI()
{
    InputSystem* input = InputSystem::Current();
    if (input)
        if (const Touch* t = input->PrimaryTouch()) return IsPointerOverUI(t->fingerId);
    return IsPointerOverUI(kMousePointerId);
}

// Reads the hits noted by the latest OnInput, without a new ray cast. A finger lifted in that
// update is still found here, although its Pointer is already erased.
bool EventSystem::IsPointerOverUI(int pointerId)
{
    if (!g_events) return false;
    for (auto it = g_events->m_over.rbegin(); it != g_events->m_over.rend(); ++it)
        if (it->first == pointerId) return it->second;
    return false;
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vec2 screen)
{
    std::vector<RaycastResult> hits;
    if (!Engine::HasCurrent()) return hits;
    CanvasBatchCollector batches;
    RaycastInto(screen, batches, hits);
    return hits;
}

void EventSystem::RaycastInto(Vec2 screen, CanvasBatchCollector& batches, std::vector<RaycastResult>& hits)
{
    hits.clear();
    Vec2 world = Input::ScreenToWorld(screen);
    int depth = 0;
    for (const CanvasBatch& batch : batches.Collect())
        for (GameObject* o : batch.objects)
        {
            // Counts on across batches, and also for objects that cannot be hit: with batches of 3
            // and 2 objects the second batch has depths 4 and 5, so a higher depth is further in
            // front.
            ++depth;
            RectTransform* rect = o->Rect();
            if (!rect) continue;
            for (size_t i = 0; i < o->ComponentCount(); ++i)
            {
                Component* c = o->ComponentAt(i);
                if (!ComponentKinds::IsGraphic(ComponentKinds::Of(*c))) continue;
                auto* g = static_cast<Graphic*>(c);
                if (!g->IsActiveAndEnabled() || g->IsDestroyPending() || !g->RaycastTarget()) continue;
                // The rectangle test comes first, so the mask walk up the parents runs only for
                // objects under the point.
                if (!rect->ContainsWorldPoint(world) || !GroupsBlockRaycasts(*o) || !InsideMasks(o, world))
                    continue;
                hits.push_back(RaycastResult{o, g, batch.sortingOrder, depth});
                break;
            }
        }
    std::reverse(hits.begin(), hits.end());
}

GameObject* EventSystem::HoveredObject(int pointerId) const
{
    auto it = m_pointers.find(pointerId);
    return it == m_pointers.end() ? nullptr : it->second.data.pointerEnter.Get();
}

void EventSystem::SetSelected(GameObject* object)
{
    GameObject* previous = m_selected.Get();
    if (previous == object) return;
    // Stored before the events go out, so a handler that asks for the selection sees the new one.
    // Either object may be null: Execute then does nothing.
    m_selected = Handle<GameObject>(object);
    Execute<IDeselectHandler>(previous, [](IDeselectHandler& h) { h.OnDeselect(); });
    Execute<ISelectHandler>(object, [](ISelectHandler& h) { h.OnSelect(); });
}

void EventSystem::PressWithoutPointer(GameObject* target)
{
    // Ends an earlier focus press without a click, so its target gets its pointer-up before the
    // shared Pointer is reset.
    if (PressedWithoutPointer()) ReleaseWithoutPointer(false);
    if (!target || !target->ActiveInHierarchy()) return;
    Pointer& p = m_pointers[kFocusPointerId];
    p = Pointer{};
    p.data.pointerId = kFocusPointerId;
    Vec2 centre = target->Position().XY();
    if (RectTransform* rect = target->Rect())
    {
        auto c = rect->WorldCorners();
        // Opposite corners give the centre: (100, 50) and (300, 150) average to (200, 100).
        centre = Vec2{(c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f};
    }
    p.data.position = Input::WorldToScreen(centre);
    p.seen = true;
    // Hover comes before the press, as it does for real pointers: a Button counts as pressed only
    // when it is both entered and down.
    UpdateHover(p, target);
    Press(p, target);
    // A control that takes no drag must not start one from a press that never moves.
    p.data.pointerDrag = nullptr;
}

void EventSystem::ReleaseWithoutPointer(bool click)
{
    auto it = m_pointers.find(kFocusPointerId);
    if (it == m_pointers.end()) return;
    Pointer& p = it->second;
    GameObject* target = p.data.rawPointerPress.Get();
    // Passing the pressed object as the hit makes Release find the same click handler; a target
    // that went inactive gives a null hit and so no click.
    if (p.down) Release(p, click && target && target->ActiveInHierarchy() ? target : nullptr, !click);
    UpdateHover(p, nullptr);
    m_pointers.erase(it);
}

GameObject* EventSystem::PressedWithoutPointer() const
{
    auto it = m_pointers.find(kFocusPointerId);
    return it == m_pointers.end() || !it->second.down ? nullptr : it->second.data.rawPointerPress.Get();
}

void EventSystem::ClickWithoutPointer(GameObject* target)
{
    PressWithoutPointer(target);
    ReleaseWithoutPointer(true);
}

void EventSystem::OnInput()
{
    m_over.clear();
    InputSystem* input = InputSystem::Current();
    if (!input) return;

    // A copy: handlers may touch the input system while the touches are delivered.
    m_touches.assign(input->Touches().begin(), input->Touches().end());
    const std::vector<Touch>& touches = m_touches;
    for (const Touch& t : touches)
    {
        Pointer& p = m_pointers[t.fingerId];
        // A finger id may be used again: a new press starts from a blank Pointer, with no hover or
        // drag left from an earlier one.
        if (t.phase == TouchPhase::Began) p = Pointer{};
        p.data.pointerId = t.fingerId;
        bool lifted = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        Process(p, t.position, t.phase == TouchPhase::Began, lifted, t.phase == TouchPhase::Canceled, true,
                {});
        if (lifted) m_pointers.erase(t.fingerId);
    }
    // A finger that vanished without lifting (never expected) must not stay pressed.
    for (auto it = m_pointers.begin(); it != m_pointers.end();)
    {
        // The mouse and the focus pointer are not matched against the touch list, or their presses
        // would be canceled here.
        bool present = it->first == kMousePointerId || it->first == kFocusPointerId ||
                       std::any_of(touches.begin(), touches.end(),
                                   [&](const Touch& t) { return t.fingerId == it->first; });
        if (!present)
        {
            Release(it->second, nullptr, true);
            UpdateHover(it->second, nullptr);
            it = m_pointers.erase(it);
        }
        else
            ++it;
    }

    const InputSystem::MouseState& mouse = input->RealMouse();
    Pointer& m = m_pointers[kMousePointerId];
    m.data.pointerId = kMousePointerId;
    if (mouse.present)
        Process(m, mouse.position, mouse.pressed[kMouseLeft], mouse.released[kMouseLeft], false, false,
                mouse.wheel);
    else
    {
        // With the mouse away, a press stays until its button is released and then ends as
        // canceled, without a click.
        if (m.down && mouse.released[kMouseLeft]) Release(m, nullptr, true);
        UpdateHover(m, nullptr);
        // Makes the next position count as a first one, with a zero delta instead of a jump from
        // the old place.
        m.seen = false;
    }
}

void EventSystem::Process(Pointer& p, Vec2 position, bool pressed, bool released, bool canceled, bool isTouch,
                          Vec2 wheel)
{
    PointerEventData& d = p.data;
    const bool moved = !p.seen || position != d.position;
    d.delta = p.seen ? position - d.position : Vec2{};
    d.position = position;
    p.seen = true;

    GameObject* hit = HitTest(p, position, moved, pressed || released || canceled, wheel);
    m_over.emplace_back(d.pointerId, hit != nullptr);

    // A touch exists only while it is down: it hovers from its press until it lifts.
    if (!isTouch || pressed || (p.down && !released)) UpdateHover(p, hit);
    if (pressed) Press(p, hit);
    // A press and release in one update skip the drag but can still click: Press sets down, and
    // the release below sees it. Movement in the lifting update sends no OnDrag either.
    if (p.down && !released) Drag(p);
    if (released && p.down)
    {
        Release(p, hit, canceled);
        if (isTouch) UpdateHover(p, nullptr);
    }
    if (wheel != Vec2{})
    {
        d.scrollDelta = wheel;
        ExecuteHierarchy<IScrollHandler>(hit, [&](IScrollHandler& h) { h.OnScroll(d); });
        d.scrollDelta = {};
    }
}

// A still pointer over a still UI hits the same thing every frame, and the test walks every
// canvas: it reruns at once when the pointer moves, presses, releases or scrolls, or what it hit
// went away, and otherwise every few frames so hover still follows UI that moves or appears
// under it.
GameObject* EventSystem::HitTest(Pointer& p, Vec2 position, bool moved, bool changed, Vec2 wheel)
{
    constexpr int kStillRetestFrames = 6;
    GameObject* last = p.lastHit.Get();
    // A null handle alone could mean that nothing was hit or that the object is gone; lastHitAny
    // tells them apart, so a pointer over empty space is not retested every frame.
    const bool lastGone = p.lastHitAny && (!last || !last->ActiveInHierarchy() || last->IsDestroyPending());
    // After a test the counter is 0: five still updates reuse the answer and the sixth tests
    // again.
    if (moved || changed || wheel != Vec2{} || lastGone || ++p.framesSinceHitTest >= kStillRetestFrames)
    {
        RaycastInto(position, m_batches, m_hits);
        last = m_hits.empty() ? nullptr : m_hits.front().object;
        p.lastHit = Handle<GameObject>(last);
        p.lastHitAny = last != nullptr;
        p.framesSinceHitTest = 0;
    }
    return last;
}

void EventSystem::Press(Pointer& p, GameObject* hit)
{
    PointerEventData& d = p.data;
    p.down = true;
    d.eligibleForClick = true;
    d.delta = {};
    d.dragging = false;
    d.useDragThreshold = true;
    d.pressPosition = d.position;

    // A press on the selected object or on something below it keeps the selection, unless a nearer
    // select handler is in between; any other press clears it.
    if (m_selected.Get() && FindHandler<ISelectHandler>(hit) != m_selected.Get()) SetSelected(nullptr);

    GameObject* pressed =
        ExecuteHierarchy<IPointerDownHandler>(hit, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    // Without a pointer-down handler the click handler becomes the press target, so an object that
    // only handles clicks can still be clicked: Release compares against it.
    if (!pressed) pressed = FindHandler<IPointerClickHandler>(hit);
    d.pointerPress = Handle<GameObject>(pressed);
    d.rawPointerPress = Handle<GameObject>(hit);
    d.pointerDrag = Handle<GameObject>(FindHandler<IDragHandler>(hit));
    Execute<IInitializePotentialDragHandler>(d.pointerDrag.Get(), [&](IInitializePotentialDragHandler& h)
                                             { h.OnInitializePotentialDrag(d); });
}

void EventSystem::Drag(Pointer& p)
{
    PointerEventData& d = p.data;
    GameObject* drag = d.pointerDrag.Get();
    if (!drag) return;
    bool moving = d.delta != Vec2{};
    // Measured from the press point, not summed along the way: with a threshold of 10, a pointer 6
    // across and 8 up from it is 10 away and starts the drag.
    if (!d.dragging && moving &&
        (!d.useDragThreshold || Vec2::Distance(d.pressPosition, d.position) >= dragThreshold))
    {
        Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
        d.dragging = true;
    }
    if (!d.dragging) return;
    // The drag belongs to another object than the press (a list under its button): the press
    // is over and will not click.
    if (GameObject* press = d.pointerPress.Get(); press && press != drag)
    {
        Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
        d.eligibleForClick = false;
        // Cleared so that later frames and Release do not send a second pointer-up.
        d.pointerPress = nullptr;
        d.rawPointerPress = nullptr;
    }
    if (moving) Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(d); });
}

void EventSystem::Release(Pointer& p, GameObject* hit, bool canceled)
{
    PointerEventData& d = p.data;
    p.down = false;
    GameObject* press = d.pointerPress.Get();
    Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    // A click needs the nearest click handler at the release to be the pressed object; lifting
    // over another control, or over nothing, gives no click.
    GameObject* clickTarget = FindHandler<IPointerClickHandler>(hit);
    if (press && press == clickTarget && d.eligibleForClick && !canceled)
        Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    if (GameObject* drag = d.pointerDrag.Get(); drag && d.dragging)
        Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    d.eligibleForClick = false;
    d.dragging = false;
    d.pointerPress = nullptr;
    d.rawPointerPress = nullptr;
    d.pointerDrag = nullptr;
}

void EventSystem::UpdateHover(Pointer& p, GameObject* target)
{
    // The same target and parents as before (the usual frame) is found without building lists.
    {
        GameObject* o = target;
        size_t i = 0;
        for (; o && i < p.hovered.size() && p.hovered[i].Get() == o; ++i)
            o = o->Parent();
        if (!o && i == p.hovered.size()) return;
    }
    std::vector<GameObject*> chain;
    for (GameObject* o = target; o; o = o->Parent())
        chain.push_back(o);
    std::vector<GameObject*> old;
    // Objects that are gone drop out here and get no exit event.
    for (auto& h : p.hovered)
        if (GameObject* o = h.Get()) old.push_back(o);
    if (chain == old) return;

    PointerEventData& d = p.data;
    // Only the difference is told: moving from A to B under one panel sends exit to A and enter to
    // B, while the panel hears nothing. pointerEnter still names the old target during the exits
    // and the new one during the enters.
    for (GameObject* o : old)
        if (!Contains(chain, o))
            Execute<IPointerExitHandler>(o, [&](IPointerExitHandler& h) { h.OnPointerExit(d); });
    d.pointerEnter = Handle<GameObject>(target);
    p.hovered.clear();
    for (GameObject* o : chain)
        p.hovered.emplace_back(o);
    for (GameObject* o : chain)
        if (!Contains(old, o))
            Execute<IPointerEnterHandler>(o, [&](IPointerEnterHandler& h) { h.OnPointerEnter(d); });
}

} // namespace platform
