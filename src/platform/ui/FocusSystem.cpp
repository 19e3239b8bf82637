#include "platform/ui/FocusSystem.h"

#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/object/GameObject.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/DrawOrder.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UiBuild.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace platform
{

namespace
{
FocusSystem* g_focus = nullptr;

constexpr int kRingSortingOrder = 32000; // over every screen and popup
constexpr Color kRingDark{0.11f, 0.06f, 0.19f, 0.9f};
constexpr Color kRingBright = Color::Hex(0xFFD43B);
constexpr float kRingDarkWidth = 14.0f;  // canvas units
constexpr float kRingBrightWidth = 7.0f; // canvas units, inside the dark one

// Axis-aligned bounds of a rect's world corners, in canvas units (world x 100).
Rect CanvasBounds(const GameObject& o)
{
    const RectTransform* rect = o.Rect();
    if (!rect) return {};
    auto c = rect->WorldCorners();
    float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
    for (const Vec3& p : c)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX * 100.0f, minY * 100.0f, (maxX - minX) * 100.0f, (maxY - minY) * 100.0f};
}

Vec2 Centre(const Rect& r)
{
    return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

Button* ButtonOf(GameObject* o)
{
    return o ? o->GetComponent<Button>() : nullptr;
}

bool Usable(GameObject* o)
{
    Button* b = ButtonOf(o);
    return b && o->ActiveInHierarchy() && !o->IsDestroyPending() && b->IsActiveAndEnabled() &&
           b->IsInteractable();
}

// The nearest scroll view above o, or null.
ScrollRect* ScrollAbove(GameObject* o)
{
    for (GameObject* p = o ? o->Parent() : nullptr; p; p = p->Parent())
        if (ScrollRect* s = p->GetComponent<ScrollRect>(); s && s->IsActiveAndEnabled()) return s;
    return nullptr;
}

// The click handler a tap at a canvas point reaches, or null.
GameObject* ClickTargetAt(Vec2 canvas, CanvasBatchCollector& batches, std::vector<RaycastResult>& hits)
{
    EventSystem::RaycastInto(Input::CanvasToScreen(canvas), batches, hits);
    for (GameObject* o = hits.empty() ? nullptr : hits.front().object; o; o = o->Parent())
        if (ButtonOf(o) && ButtonOf(o)->IsActiveAndEnabled()) return o;
    // Not a button: whatever takes the tap is not a focus target.
    return nullptr;
}

// A list item outside its viewport moves the content so that it is inside (with a margin).
void ScrollIntoView(GameObject* o)
{
    ScrollRect* scroll = ScrollAbove(o);
    if (!scroll || !scroll->content) return;
    GameObject* viewObject = scroll->viewport ? scroll->viewport->Owner() : scroll->Owner();
    Rect view = CanvasBounds(*viewObject);
    Rect item = CanvasBounds(*o);
    constexpr float kMargin = 16.0f;
    Vec2 shift{};
    if (scroll->vertical)
    {
        if (item.y + item.height > view.y + view.height - kMargin)
            shift.y = (view.y + view.height - kMargin) - (item.y + item.height);
        else if (item.y < view.y + kMargin)
            shift.y = (view.y + kMargin) - item.y;
    }
    if (scroll->horizontal)
    {
        if (item.x + item.width > view.x + view.width - kMargin)
            shift.x = (view.x + view.width - kMargin) - (item.x + item.width);
        else if (item.x < view.x + kMargin)
            shift.x = (view.x + kMargin) - item.x;
    }
    if (shift == Vec2{}) return;
    RectTransform* content = scroll->content.Get();
    // The shift is in canvas units of the screen; the content's own units differ by its scale.
    Rect contentBounds = CanvasBounds(*content->Owner());
    Vec2 size = content->Size();
    Vec2 unit{size.x > 0.0f && contentBounds.width > 0.0f ? size.x / contentBounds.width : 1.0f,
              size.y > 0.0f && contentBounds.height > 0.0f ? size.y / contentBounds.height : 1.0f};
    scroll->StopMovement();
    content->SetAnchoredPosition(content->AnchoredPosition() + Vec2{shift.x * unit.x, shift.y * unit.y});
}
} // namespace

FocusSystem::FocusSystem()
{
    assert(!g_focus && "FocusSystem: only one may exist at a time");
    g_focus = this;
}

FocusSystem::~FocusSystem()
{
    if (g_focus == this) g_focus = nullptr;
}

FocusSystem* FocusSystem::Current()
{
    return g_focus;
}

void FocusSystem::SetFocused(GameObject* button)
{
    if (m_focused.Get() == button) return;
    if (EventSystem* events = EventSystem::Current(); events && events->PressedWithoutPointer())
        events->ReleaseWithoutPointer(false); // the press stays with the button it began on
    m_submitHeld = false;
    m_focused = Handle<GameObject>(button);
    if (button) ScrollIntoView(button);
}

void FocusSystem::HoldPresses(double seconds)
{
    m_pressesHeldUntil = Time::RealTime() + seconds;
}

void FocusSystem::StartGuidedStep(Button* button)
{
    if (FocusSystem* focus = Current(); focus && button)
    {
        focus->FocusWhenReachable(button->Owner());
        focus->HoldPresses(kGuidedStepIntro);
    }
}

bool FocusSystem::PressesHeld() const
{
    return Time::RealTime() < m_pressesHeldUntil;
}

void FocusSystem::FocusWhenReachable(GameObject* button)
{
    m_wanted = Handle<GameObject>(button);
    m_wantedUntil = Time::RealTime() + kWantedSeconds;
}

void FocusSystem::Engage()
{
    m_engaged = true;
    m_ringShown = true;
}

void FocusSystem::Disengage()
{
    if (!m_engaged) return;
    m_engaged = false;
    Remember();
    SetFocused(nullptr);
}

bool FocusSystem::TakeBack()
{
    if (!Input::GetKeyDown(Key::Escape) && !Input::GetPadButtonDown(PadButton::B)) return false;
    long long frame = static_cast<long long>(Time::FrameCount());
    if (m_backFrame == frame) return false;
    m_backFrame = frame;
    return true;
}

bool FocusSystem::IsReachable(GameObject* o, GameObject* root)
{
    if (!Usable(o)) return false;
    if (root && o != root && !o->IsChildOf(root)) return false;
    Rect r = CanvasBounds(*o);
    if (r.width <= 0.0f || r.height <= 0.0f) return false;
    if (ClickTargetAt(Centre(r), m_batches, m_hits) == o) return true;
    // A list item scrolled out of sight counts when the list itself can be touched.
    ScrollRect* scroll = ScrollAbove(o);
    if (!scroll) return false;
    GameObject* viewObject = scroll->viewport ? scroll->viewport->Owner() : scroll->Owner();
    Rect view = CanvasBounds(*viewObject);
    Vec2 c = Centre(r);
    const bool outside =
        c.x < view.x || c.x > view.x + view.width || c.y < view.y || c.y > view.y + view.height;
    if (!outside) return false;
    EventSystem::RaycastInto(Input::CanvasToScreen(Centre(view)), m_batches, m_hits);
    GameObject* top = m_hits.empty() ? nullptr : m_hits.front().object;
    return top && (top == scroll->Owner() || top->IsChildOf(scroll->Owner()));
}

std::vector<GameObject*> FocusSystem::Reachable()
{
    std::vector<GameObject*> found;
    if (!Engine::HasCurrent()) return found;
    GameObject* root = m_layerRoot.Get();
    CanvasBatchCollector batches;
    for (const CanvasBatch& batch : batches.Collect())
        for (GameObject* o : batch.objects)
            if (ButtonOf(o) && IsReachable(o, root)) found.push_back(o);
    // Reading order: rows (centres within 40 units count as one row) top down, then left to right.
    std::vector<std::pair<Vec2, GameObject*>> keyed;
    for (GameObject* o : found)
        keyed.emplace_back(Centre(CanvasBounds(*o)), o);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b)
                     {
                         if (std::fabs(a.first.y - b.first.y) > 40.0f) return a.first.y > b.first.y;
                         return a.first.x < b.first.x;
                     });
    found.clear();
    for (auto& k : keyed)
        found.push_back(k.second);
    return found;
}

GameObject* FocusSystem::DefaultFocus(const std::vector<GameObject*>& reachable) const
{
    for (GameObject* o : reachable)
        if (Button* b = ButtonOf(o); b && b->focusFirst) return o;
    // No marked main action: the biggest button is the one the layout puts forward (the first
    // in reading order among equals).
    GameObject* best = nullptr;
    float bestArea = 0.0f;
    for (GameObject* o : reachable)
    {
        Rect r = CanvasBounds(*o);
        float area = r.width * r.height;
        if (!best || area > bestArea * 1.05f)
        {
            best = o;
            bestArea = area;
        }
    }
    return best;
}

void FocusSystem::Remember()
{
    GameObject* focused = m_focused.Get();
    GameObject* layer = m_layerRoot.Get();
    // A layer that closed starts again from its main action when it opens again: only layers
    // still up (under a new popup) are remembered.
    std::erase_if(m_memory,
                  [&](const Memory& m)
                  {
                      const bool gone = !m.screen && (!m.layer.Get() || !m.layer->ActiveInHierarchy());
                      return gone || !m.focused.Get() || (m.screen ? !layer : m.layer.Get() == layer);
                  });
    if (focused && (!layer || layer->ActiveInHierarchy()))
        m_memory.push_back(Memory{Handle<GameObject>(layer), Handle<GameObject>(focused), layer == nullptr});
}

FocusSystem::Move FocusSystem::ReadMove()
{
    auto key = [](Key k) { return Input::GetKeyDownOrRepeat(k); };
    if (key(Key::Tab)) return Input::GetKey(Key::Shift) ? Move::Previous : Move::Next;
    if (key(Key::Up)) return Move::Up;
    if (key(Key::Down)) return Move::Down;
    if (key(Key::Left)) return Move::Left;
    if (key(Key::Right)) return Move::Right;
    if (Input::GetPadButtonDown(PadButton::RightShoulder)) return Move::Next;
    if (Input::GetPadButtonDown(PadButton::LeftShoulder)) return Move::Previous;

    // The pad's direction: d-pad first, else the left stick past its threshold; held, it repeats.
    Move held = Move::None;
    if (Input::GetPadButton(PadButton::DpadUp))
        held = Move::Up;
    else if (Input::GetPadButton(PadButton::DpadDown))
        held = Move::Down;
    else if (Input::GetPadButton(PadButton::DpadLeft))
        held = Move::Left;
    else if (Input::GetPadButton(PadButton::DpadRight))
        held = Move::Right;
    else
    {
        float x = Input::GetPadAxis(PadAxis::LeftX), y = Input::GetPadAxis(PadAxis::LeftY);
        if (std::max(std::fabs(x), std::fabs(y)) >= kStickThreshold)
            held = std::fabs(x) >= std::fabs(y) ? (x < 0 ? Move::Left : Move::Right)
                                                : (y < 0 ? Move::Up : Move::Down);
    }
    const double now = Time::RealTime();
    if (held == Move::None || held != m_heldMove)
    {
        m_heldMove = held;
        m_heldSince = m_lastRepeat = now;
        return held;
    }
    if (now - m_heldSince >= kRepeatDelay && now - m_lastRepeat >= kRepeatInterval)
    {
        m_lastRepeat = now;
        return held;
    }
    return Move::None;
}

void FocusSystem::ApplyMove(Move move, const std::vector<GameObject*>& reachable)
{
    if (reachable.empty()) return;
    GameObject* current = m_focused.Get();
    auto at = std::find(reachable.begin(), reachable.end(), current);
    if (!current || at == reachable.end())
    {
        SetFocused(DefaultFocus(reachable));
        return;
    }
    if (move == Move::Next || move == Move::Previous)
    {
        long i = at - reachable.begin();
        long n = static_cast<long>(reachable.size());
        i = (i + (move == Move::Next ? 1 : n - 1)) % n;
        SetFocused(reachable[static_cast<size_t>(i)]);
        return;
    }
    const Vec2 dir = move == Move::Up     ? Vec2{0, 1}
                     : move == Move::Down ? Vec2{0, -1}
                     : move == Move::Left ? Vec2{-1, 0}
                                          : Vec2{1, 0};
    const Rect from = CanvasBounds(*current);
    const Vec2 c = Centre(from);
    GameObject* best = nullptr;
    float bestScore = 0.0f;
    for (GameObject* o : reachable)
    {
        if (o == current) continue;
        Rect r = CanvasBounds(*o);
        Vec2 v = Centre(r) - c;
        float along = v.x * dir.x + v.y * dir.y;
        if (along <= 1.0f) continue;
        // Sideways distance, none where the two overlap across the direction of travel (a row
        // or a column lines up even when the buttons differ in size).
        float gap;
        if (dir.x != 0.0f)
            gap = std::max({0.0f, r.y - (from.y + from.height), from.y - (r.y + r.height)});
        else
            gap = std::max({0.0f, r.x - (from.x + from.width), from.x - (r.x + r.width)});
        // One in line (no gap) beats any that is not: Right from a row's first button goes to
        // the row's next, not to a nearer wide button below.
        // Among those, the one straight ahead (Down from a wide button to the tab under its middle).
        const float offset = std::fabs(v.x * dir.y - v.y * dir.x);
        float score = along + 2.5f * gap + 0.25f * offset + (gap > 0.0f ? 100000.0f : 0.0f);
        if (!best || score < bestScore)
        {
            best = o;
            bestScore = score;
        }
    }
    if (best) SetFocused(best);
}

void FocusSystem::OnInput()
{
    EventSystem* events = EventSystem::Current();
    if (!events) return;

    FocusLayer layer = layerProvider ? layerProvider() : FocusLayer{};
    if (!m_layerKnown || layer.root != m_layerRoot.Get() || layer.passive != m_layerPassive)
    {
        if (m_layerKnown) Remember();
        SetFocused(nullptr);
        m_layerRoot = Handle<GameObject>(layer.root);
        m_layerPassive = layer.passive;
        m_layerKnown = true;
        m_engaged = false;
        for (const Memory& m : m_memory)
            if (m.layer.Get() == layer.root && m.focused.Get() && !layer.passive) m_focused = m.focused;
    }

    // A pointer takes over: the ring goes until the next key or pad move.
    const InputSystem* input = InputSystem::Current();
    if (Input::GetMouseButtonDown(kMouseLeft) || Input::TouchCount() > 0 ||
        (input && input->RealMouse().present && input->RealMouse().delta != Vec2{}))
    {
        m_ringShown = false;
        if (m_engaged) Disengage();
    }

    m_layerBack = layer.back;
    const bool pressable = layer.pressable && !PressesHeld();
    if (GameObject* wanted = m_wanted.Get(); wanted && (!m_layerPassive || m_engaged))
    {
        if (IsReachable(wanted, m_layerRoot.Get()))
        {
            SetFocused(wanted);
            m_wanted = Handle<GameObject>(nullptr);
        }
        else if (Time::RealTime() > m_wantedUntil)
            m_wanted = Handle<GameObject>(nullptr);
    }
    // A selected text field takes the keys (Enter ends its edit), and so does a binding waiting.
    if (m_keysCaptured || events->Selected()) return;
    // Back on a screen: its back button, through the same events as a tap on it. While the layer
    // is not ready for keys it is taken and does nothing (it would reach what lies under the layer).
    if (!m_layerPassive && m_layerBack &&
        (Input::GetKeyDown(Key::Escape) || Input::GetPadButtonDown(PadButton::B)))
    {
        if (!pressable)
            TakeBack();
        else if (Button* back = m_layerBack();
                 back && IsReachable(back->Owner(), m_layerRoot.Get()) && TakeBack())
        {
            events->ClickWithoutPointer(back->Owner());
            return;
        }
    }
    if (m_layerPassive && !m_engaged)
    {
        m_heldMove = Move::None;
        return;
    }
    if (m_layerPassive && TakeBack())
    {
        Disengage();
        return;
    }

    // The focused button went (closed, covered, switched off): focus moves to the layer's start.
    GameObject* focused = m_focused.Get();
    Move move = ReadMove();
    const bool submitDown = Input::GetKeyDown(Key::Enter) || Input::GetKeyDown(Key::Space) ||
                            Input::GetPadButtonDown(PadButton::A);
    const bool submitUp =
        Input::GetKeyUp(Key::Enter) || Input::GetKeyUp(Key::Space) || Input::GetPadButtonUp(PadButton::A);
    if (move == Move::None && !submitDown && !submitUp && !m_ringShown && !m_engaged) return;

    std::vector<GameObject*> reachable;
    const bool focusGone = !focused || !IsReachable(focused, m_layerRoot.Get());
    if (move != Move::None || submitDown || focusGone)
    {
        reachable = Reachable();
        if (focusGone)
        {
            if (m_submitHeld) events->ReleaseWithoutPointer(false);
            m_submitHeld = false;
            m_focused = Handle<GameObject>(nullptr);
            GameObject* start = DefaultFocus(reachable);
            if (start) SetFocused(start);
            focused = start;
        }
    }
    if (move != Move::None)
    {
        // The first move after pointer use shows where focus is rather than moving it.
        if (m_ringShown || m_engaged) ApplyMove(move, reachable);
        m_ringShown = true;
    }
    if (submitDown && m_focused.Get() && pressable)
    {
        m_ringShown = true;
        m_submitHeld = true;
        events->PressWithoutPointer(m_focused.Get());
    }
    else if (submitUp && m_submitHeld)
    {
        m_submitHeld = false;
        events->ReleaseWithoutPointer(true);
    }
}

void FocusSystem::EnsureRing()
{
    if (m_ring.Get() || !Engine::HasCurrent()) return;
    Canvas* canvas = ui::CreateCanvasIn(Engine::Current().PersistentScene(), "FocusRing", kRingSortingOrder);
    m_ring = Handle<GameObject>(canvas->Owner());
    Image* outer = ui::CreateImage("Outer", canvas, ui::Centered({}, {100.0f, 100.0f}));
    outer->SetRaycastTarget(false);
    Image* inner = ui::CreateImage("Inner", outer, ui::Stretch(kRingDarkWidth - kRingBrightWidth - 2.0f));
    inner->SetRaycastTarget(false);
    m_ringOuter = Handle<Image>(outer);
    m_ringInner = Handle<Image>(inner);
    m_ringRadius = -1.0f;
}

void FocusSystem::HideRing()
{
    if (GameObject* ring = m_ring.Get(); ring && ring->ActiveSelf()) ring->SetActive(false);
}

void FocusSystem::OnUpdate()
{
    GameObject* focused = m_focused.Get();
    const bool show = m_ringShown && focused && focused->ActiveInHierarchy() &&
                      (!m_layerPassive || m_engaged) && GroupAlpha(*focused) > 0.05f;
    if (!show)
    {
        HideRing();
        return;
    }
    EnsureRing();
    GameObject* ring = m_ring.Get();
    Image* outer = m_ringOuter.Get();
    Image* inner = m_ringInner.Get();
    if (!ring || !outer || !inner) return;
    if (!ring->ActiveSelf()) ring->SetActive(true);

    Rect r = CanvasBounds(*focused);
    const float pad = kRingPadding + kRingDarkWidth * 0.5f;
    // Kept on the screen: a button at the edge gets a ring cut to the screen, not off it.
    const float halfW = Canvas::kReferenceWidth * 0.5f - 4.0f, halfH = Canvas::kReferenceHeight * 0.5f - 4.0f;
    const float x0 = std::max(r.x - pad, -halfW), x1 = std::min(r.x + r.width + pad, halfW);
    const float y0 = std::max(r.y - pad, -halfH), y1 = std::min(r.y + r.height + pad, halfH);
    if (x1 <= x0 || y1 <= y0)
    {
        HideRing();
        return;
    }
    Vec2 size{x1 - x0, y1 - y0};
    outer->Owner()->Rect()->SetAnchoredPosition(Vec2{(x0 + x1) * 0.5f, (y0 + y1) * 0.5f});
    outer->Owner()->Rect()->SetSizeDelta(size);
    // The ring takes the button's shape: round for a disc, its corners (grown by the padding) for
    // a rounded card or a pill; the radius steps by 8 so that sprites are few.
    const float half = std::min(size.x, size.y) * 0.5f;
    float radius = 28.0f + pad;
    const Image* image = focused->GetComponent<Image>();
    const SpriteRef sprite = image ? image->GetSprite() : nullptr;
    const float own = focused->Rect()->Size().x;
    const float scale = own > 0.0f ? r.width / own : 1.0f;
    if (sprite && sprite->kind == SpriteKind::Circle)
        radius = half;
    else if (sprite && sprite->kind == SpriteKind::RoundedRect)
        radius = sprite->cornerRadius * scale + pad;
    radius = std::min(std::round(radius / 8.0f) * 8.0f, half);
    if (radius != m_ringRadius)
    {
        m_ringRadius = radius;
        outer->SetSprite(Sprite::RoundedRect(Color::Clear(), radius, kRingDark, kRingDarkWidth));
        const float inset = kRingDarkWidth - kRingBrightWidth - 2.0f;
        inner->SetSprite(Sprite::RoundedRect(Color::Clear(), std::max(radius - inset, 1.0f), kRingBright,
                                             kRingBrightWidth));
    }
    // A slow breath so the eye finds it.
    float breath = 0.82f + 0.18f * std::sin(static_cast<float>(Time::RealTime()) * 4.0f);
    inner->SetAlpha(breath);
}

void FocusSystem::OnSceneUnloading(Scene&)
{
    if (EventSystem* events = EventSystem::Current(); events && events->PressedWithoutPointer())
        events->ReleaseWithoutPointer(false);
    m_submitHeld = false;
    m_focused = Handle<GameObject>(nullptr);
    m_wanted = Handle<GameObject>(nullptr);
    m_memory.clear();
    m_layerKnown = false;
    m_engaged = false;
    m_keysCaptured = false;
}

void FocusSystem::OnShutdown()
{
    m_memory.clear();
    m_focused = Handle<GameObject>(nullptr);
    m_wanted = Handle<GameObject>(nullptr);
}

} // namespace platform
