// What the event system tells UI components about a pointer, and the handler interfaces
// a component inherits (next to Component) to hear it.
#pragma once

#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace platform
{

class GameObject;
class Graphic;

// Pointer ids: a touch's fingerId (0, 1, ...), or the mouse.
constexpr int kMousePointerId = -1;
// The press of a focused control by keyboard or gamepad (EventSystem::PressWithoutPointer).
constexpr int kFocusPointerId = -2;

struct PointerEventData
{
    int pointerId = kMousePointerId;
    Vec2 position;      // screen pixels, y down (Input's screen space)
    Vec2 delta;         // screen pixels since the previous frame
    Vec2 pressPosition; // where the press began
    Vec2 scrollDelta;   // mouse wheel (scroll events only)
    bool dragging = false;
    bool eligibleForClick = false;
    // An initialize-potential-drag handler may clear this so the drag starts at once (sliders).
    bool useDragThreshold = true;

    Handle<GameObject> pointerEnter;    // the topmost object under the pointer
    Handle<GameObject> pointerPress;    // the object that took the press (and gets up and click)
    Handle<GameObject> rawPointerPress; // the object hit by the press, handler or not
    Handle<GameObject> pointerDrag;     // the object that takes the drag

    Vec2 CanvasPosition() const;
    Vec2 WorldPosition() const;
};

// A component implements any of these; the event system calls every enabled component of an
// active object that implements it. Press, click, drag and scroll go to the nearest object,
// from the hit object up through its parents, that has a handler; enter and exit go to every
// object under the pointer, parents included.
class IPointerEnterHandler
{
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& data) = 0;
};

class IPointerExitHandler
{
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& data) = 0;
};

class IPointerDownHandler
{
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};

// Sent to the object that took the press, wherever the pointer is released.
class IPointerUpHandler
{
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};

// Down then up over the same object, with no drag taken by another object in between.
class IPointerClickHandler
{
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};

// Sent on the press to the object that would take a drag.
class IInitializePotentialDragHandler
{
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};

class IBeginDragHandler
{
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};

class IDragHandler
{
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};

class IEndDragHandler
{
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};

class IScrollHandler
{
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& data) = 0;
};

// The selected object (a focused text field) hears when it gains and loses the selection.
class ISelectHandler
{
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() = 0;
};

class IDeselectHandler
{
public:
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect() = 0;
};

struct RaycastResult
{
    GameObject* object = nullptr;
    Graphic* graphic = nullptr;
    int sortingOrder = 0; // of the canvas it draws in
    int depth = 0;        // position in the draw order: higher draws later, on top
};

} // namespace platform
