/*
 * Plays a user's input into the app by injecting touch, key and mouse events and running frames
 * after each, so a press and its release fall in different frames. Canvas positions are converted
 * to screen pixels at the moment of injection. ClickButton builds on this: it finds the button,
 * raycasts at its centre to see what would receive the tap, and only then taps and counts the
 * clicks.
 */
#include "support/InputDriver.h"

#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"

namespace test
{

using namespace platform;

namespace
{
Vec2 ToScreen(Vec2 canvas)
{
    return Input::CanvasToScreen(canvas);
}

// The object that would take a click on hit: the nearest one upwards with an enabled handler.
GameObject* ClickTaker(GameObject* hit)
{
    // Starts at hit itself, so a hit on a label inside a button resolves to the button. Disabled
    // handlers are passed over and the search goes on upwards.
    for (GameObject* o = hit; o; o = o->Parent())
        for (size_t i = 0; i < o->ComponentCount(); ++i)
        {
            Component* c = o->ComponentAt(i);
            if (c->IsActiveAndEnabled() && dynamic_cast<IPointerClickHandler*>(c)) return o;
        }
    return nullptr;
}
} // namespace

void Tap(Harness& h, Vec2 pos, int holdFrames, int finger)
{
    Input::InjectTouch(finger, TouchPhase::Began, ToScreen(pos));
    // At least one frame must run while the finger is down, even for a count of zero or less, or
    // both events would land in the same frame.
    h.RunFrames(holdFrames < 1 ? 1 : holdFrames);
    Input::InjectTouch(finger, TouchPhase::Ended, ToScreen(pos));
    h.RunFrames(1);
}

void Drag(Harness& h, Vec2 from, Vec2 to, int frames, bool release, int finger)
{
    Input::InjectTouch(finger, TouchPhase::Began, ToScreen(from));
    h.RunFrames(1);
    int steps = frames < 1 ? 1 : frames;
    for (int i = 1; i <= steps; ++i)
    {
        // With 4 steps the fractions are 0.25, 0.5, 0.75 and 1, so the last move lands on the end
        // point before any lift.
        Input::InjectTouch(finger, TouchPhase::Moved,
                           ToScreen(Vec2::Lerp(from, to, static_cast<float>(i) / steps)));
        h.RunFrames(1);
    }
    // Without release the finger stays down, and the caller has to inject the lift.
    if (release)
    {
        Input::InjectTouch(finger, TouchPhase::Ended, ToScreen(to));
        h.RunFrames(1);
    }
}

void PressKey(Harness& h, Key key, int holdFrames)
{
    Input::InjectKey(key, true);
    h.RunFrames(holdFrames < 1 ? 1 : holdFrames);
    Input::InjectKey(key, false);
    h.RunFrames(1);
}

void MouseMove(Harness& h, Vec2 pos)
{
    Input::InjectMouseMove(ToScreen(pos));
    h.RunFrames(1);
}

void MouseClick(Harness& h, Vec2 pos, int holdFrames)
{
    // Gives the app one frame with the pointer in place before the button goes down.
    MouseMove(h, pos);
    Input::InjectMouse(kMouseLeft, true, ToScreen(pos));
    h.RunFrames(holdFrames < 1 ? 1 : holdFrames);
    Input::InjectMouse(kMouseLeft, false, ToScreen(pos));
    h.RunFrames(1);
}

Vec2 CanvasCentre(const GameObject& object)
{
    const RectTransform* rect = object.Rect();
    // An object without a rect has no corners, so its own position stands in for the centre.
    if (!rect) return object.Position().XY() * kCanvasUnitsPerWorldUnit;
    Vec2 sum;
    for (const Vec3& c : rect->WorldCorners())
        sum += c.XY();
    // The mean of the four corners is the centre wherever the pivot lies and however the rect is
    // rotated. Dividing by 4 and scaling to canvas units happen in one factor.
    return sum * (kCanvasUnitsPerWorldUnit / 4.0f);
}

std::string PathOf(const GameObject& object)
{
    std::string path = object.name;
    // Walks up to the root, putting each parent in front: "Name", then "Parent/Name", then
    // "Root/Parent/Name".
    for (const GameObject* p = object.Parent(); p; p = p->Parent())
        path = p->name + "/" + path;
    return path;
}

::testing::AssertionResult ClickButton(Harness& h, const std::string& name)
{
    GameObject* o = h.Find(name, false);
    if (!o) return ::testing::AssertionFailure() << "no active object named '" << name << "'";
    Button* button = o->GetComponent<Button>();
    if (!button || !button->IsActiveAndEnabled())
        return ::testing::AssertionFailure() << "'" << PathOf(*o) << "' has no enabled Button";
    if (!button->IsInteractable())
        return ::testing::AssertionFailure() << "'" << PathOf(*o) << "' is not interactable";
    Vec2 centre = CanvasCentre(*o);
    std::vector<RaycastResult> hits = EventSystem::RaycastAll(ToScreen(centre));
    if (hits.empty())
        return ::testing::AssertionFailure()
               << "nothing takes taps at the centre of '" << PathOf(*o) << "' (no raycast target there)";
    // The first hit is taken as the one on top, the one a real tap would reach.
    GameObject* taker = ClickTaker(hits.front().object);
    // The taker has to be this very object; a child with its own enabled click handler counts as
    // covering it.
    if (taker != o)
        return ::testing::AssertionFailure()
               << "'" << PathOf(*o) << "' is covered by '" << PathOf(*hits.front().object) << "'"
               << (taker ? " (the tap would go to '" + PathOf(*taker) + "')"
                         : std::string(" (which takes no click)"));

    const std::string path = PathOf(*o); // the button may be gone after the tap
    int clicks = 0;
    // The click may destroy the button, so it is reached through a handle afterwards and the
    // listener is removed only if it still exists.
    Handle<Button> alive(button);
    // The listener refers to a local variable, so it must not outlive this call on a surviving
    // button.
    ListenerId id = button->onClick.AddListener([&clicks] { ++clicks; });
    Tap(h, centre);
    if (Button* b = alive.Get()) b->onClick.RemoveListener(id);
    // Catches a double click as well as a missed one.
    if (clicks != 1)
        return ::testing::AssertionFailure()
               << "tapped '" << path << "' but it clicked " << clicks << " times";
    return ::testing::AssertionSuccess();
}

} // namespace test
