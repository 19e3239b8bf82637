// UI canvas: rect layout, builders, hit testing and pointer-over-UI, buttons, grid layout,
// scroll views, sliders, integer fields and listener lists.
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/object/GameObject.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/IntInputField.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UiBuild.h"
#include "support/Harness.h"
#include "support/InputDriver.h"
#include "ui/PanelPaused.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace
{

constexpr float kTol = 0.01f; // canvas units

// World corners in canvas units: bottom-left, top-left, top-right, bottom-right.
std::array<Vec2, 4> CanvasCorners(const RectTransform& r)
{
    // Under a root canvas one canvas unit is 0.01 world units. Multiplying back lets the expected
    // values be written in the units of the layout.
    std::array<Vec3, 4> w = r.WorldCorners();
    std::array<Vec2, 4> out;
    for (size_t i = 0; i < 4; ++i)
        out[i] = w[i].XY() * kCanvasUnitsPerWorldUnit;
    return out;
}

// The label is added to the message of either axis, so a failure says which point was wrong.
void ExpectNear(Vec2 actual, Vec2 expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kTol) << what;
    EXPECT_NEAR(actual.y, expected.y, kTol) << what;
}

// The rect from its bottom-left and top-right corners.
void ExpectSpan(const RectTransform& r, Vec2 min, Vec2 max)
{
    // All four corners are compared, not just two, so a changed corner order or a rotated rect
    // fails even when the extent is right.
    auto c = CanvasCorners(r);
    ExpectNear(c[0], min, "bottom-left");
    ExpectNear(c[1], {min.x, max.y}, "top-left");
    ExpectNear(c[2], max, "top-right");
    ExpectNear(c[3], {max.x, min.y}, "bottom-right");
}

// Records the pointer events an object receives, in order.
class PointerLog : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerClickHandler
{
public:
    // Not owned. It must be set before the first event arrives, because the handlers use it
    // without a check. A copy of the component writes to the same vector.
    std::vector<std::string>* log = nullptr;
    void OnPointerEnter(PointerEventData&) override { log->push_back("enter"); }
    void OnPointerExit(PointerEventData&) override { log->push_back("exit"); }
    void OnPointerDown(PointerEventData&) override { log->push_back("down"); }
    void OnPointerUp(PointerEventData&) override { log->push_back("up"); }
    void OnPointerClick(PointerEventData&) override { log->push_back("click"); }
};

// The hits come topmost first, so the front one is what a tap would reach. An empty string stands
// for no hit at all.
std::string TopName(Vec2 canvasPoint)
{
    auto hits = EventSystem::RaycastAll(Input::CanvasToScreen(canvasPoint));
    return hits.empty() ? "" : hits.front().object->name;
}

} // namespace

TEST(RectTransform, WorldCornersFollowAnchorsPivotsAndSizes)
{
    struct Case
    {
        const char* name;
        ui::RectDef parent; // under the root canvas; the child goes under it
        ui::RectDef child;
        // The canvas is 1080 by 1920 with its origin in the centre, so its edges lie at x = -540
        // and 540 and at y = -960 and 960.
        Vec2 min, max; // the child's expected span, canvas units
        // Changes the parent once the child has been laid out. Left empty, the case checks just
        // the first layout.
        std::function<void(RectTransform& parent)> after = nullptr;
    };
    const ui::RectDef full = ui::Stretch();
    // Example for the top-left case: the anchor is the canvas corner (-540, 960), the offset (20,
    // -30) moves the child's top-left corner to (-520, 930), and the size 200 x 100 extends right
    // and down to (-320, 830).
    const std::vector<Case> cases = {
        {"centred", full, ui::Centered({0, 0}, {100, 50}), {-50, -25}, {50, 25}},
        {"top-left anchor and pivot",
         full,
         ui::Anchored({0, 1}, {20, -30}, {200, 100}),
         {-520, 830},
         {-320, 930}},
        {"stretched with an inset", full, ui::Stretch(20), {-520, -940}, {520, 940}},
        {"bottom band", full, {{0, 0}, {1, 0}, {0, 50}, {0, 200}, {0.5f, 0}}, {-540, -910}, {540, -710}},
        {"partial anchors",
         full,
         {{0.25f, 0.5f}, {0.75f, 0.5f}, {10, 0}, {0, 80}, {0.5f, 0.5f}},
         {-260, -40},
         {280, 40}},
        {"stretched in an offset parent",
         ui::Centered({100, 200}, {400, 300}),
         ui::Stretch(10),
         {-90, 60},
         {290, 340}},
        {"corner of a parent pivoted at its corner",
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 300}, {0, 0}},
         ui::Anchored({1, 1}, {0, 0}, {50, 50}),
         {350, 250},
         {400, 300}},
        {"under a scaled parent",
         ui::Centered({0, 0}, {100, 100}),
         ui::Centered({10, 0}, {20, 10}),
         {0, -10},
         {40, 10},
         [](RectTransform& p) {
             // The child spans 0 to 20 across and -5 to 5 up before the scale. Doubling the parent
             // doubles both its offset and its size.
             p.Owner()->SetLocalScale({2, 2, 1});
         }},
        {"parent resized after the child was placed",
         ui::Centered({0, 0}, {100, 100}),
         ui::Stretch(10),
         {-90, -40},
         {90, 40},
         [](RectTransform& p) {
             // A stretched child takes its size from the parent, so 200 x 100 less 10 on each side
             // gives 180 x 80.
             p.SetSizeDelta({200, 100});
         }},
        {"parent re-anchored after the child was placed",
         ui::Centered({0, 0}, {100, 100}),
         ui::Anchored({0, 0}, {0, 0}, {10, 10}),
         {-540, -960},
         {-530, -950},
         [](RectTransform& p)
         {
             // With the pivot and both anchors at (0, 0) the parent's corner sits on the canvas
             // corner. Were the pivot left in the middle, the parent would hang half outside the
             // canvas.
             p.SetPivot({0, 0});
             p.SetAnchors({0, 0}, {0, 0});
         }},
        {"moved under a larger parent",
         ui::Centered({0, 0}, {100, 100}),
         ui::Stretch(10),
         {-140, -90},
         {140, 90},
         [](RectTransform& p)
         {
             RectTransform* larger =
                 ui::CreateRect("Larger", p.Owner()->Parent(), ui::Centered({0, 0}, {300, 200}));
             // The child's rect is read just before the move, so its size under the old parent has
             // already been worked out. A size kept past the move would then show.
             GameObject* child = p.Owner()->Child(0);
             (void)child->Rect()->LocalRect();
             // With false the child keeps its anchors and insets rather than its place on the
             // screen, so it stretches to the larger parent: 300 x 200 less 10 on each side.
             child->SetParent(larger->Owner(), false);
         }},
    };
    // One harness serves all the cases, which is why each of them removes its canvas at the end.
    test::Harness h;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Canvas* canvas = ui::CreateCanvas("Canvas", 0);
        RectTransform* parent = ui::CreateRect("Parent", canvas, c.parent);
        RectTransform* child = ui::CreateRect("Child", parent, c.child);
        (void)child->LocalRect(); // read before the change: a rect that kept a stale size shows
        if (c.after) c.after(*parent);
        ExpectSpan(*child, c.min, c.max);
        Destroy(canvas->Owner());
    }
}

// Builders measure rects while they place things, before any frame has run. The sizes are
// therefore taken inside the scene builder and compared with those after the first frame.
TEST(UiBuild, CanvasIsLaidOutWhileTheSceneIsBuilt)
{
    test::Harness h;
    // Filled in by the builder through reference captures, because the checks run after the load
    // has finished.
    Vec2 cornerAtBuild, canvasSize;
    h.Engine().RegisterScene(40, "Ui",
                             [&](Scene&)
                             {
                                 Canvas* canvas = ui::CreateCanvas("Main", 3);
                                 RectTransform* corner = ui::CreateRect(
                                     "Corner", canvas, ui::Anchored({1, 1}, {0, 0}, {100, 100}));
                                 canvasSize = canvas->Owner()->Rect()->Size();
                                 // Index 2 is the top-right corner. The rect is anchored by its
                                 // own top-right corner to that of the canvas, so the two must
                                 // coincide.
                                 cornerAtBuild = CanvasCorners(*corner)[2];
                                 // A builder may move a canvas on purpose (a second jar above the first);
                                 // creation keeps it.
                                 Canvas* moved = ui::CreateCanvas("Moved", 0);
                                 // 19.2 world units at 0.01 per canvas unit is 1920 canvas units,
                                 // one full screen height.
                                 moved->Owner()->SetLocalPosition({0, 19.2f, 0});
                             });
    ASSERT_TRUE(h.Engine().LoadSceneNow(40));
    h.RunFrames(1);

    ExpectNear(canvasSize, {1080, 1920}, "canvas size");
    ExpectNear(cornerAtBuild, {540, 960}, "top-right corner at build time");
    ExpectNear(CanvasCorners(*h.Find("Main/Corner")->Rect())[2], {540, 960}, "after creation");
    EXPECT_FLOAT_EQ(h.Find("Moved")->LocalPosition().y, 19.2f);
    EXPECT_FLOAT_EQ(h.Find("Main")->LossyScale().x, 0.01f);

    // A canvas added by hand still becomes the reference screen when it is created.
    GameObject* plain = GameObject::Create("Plain");
    plain->AddComponent<Canvas>();
    // Adding only a Canvas has to bring a RectTransform with it. This is an assertion because the
    // next line uses the rect.
    ASSERT_NE(plain->Rect(), nullptr);
    ExpectNear(plain->Rect()->Size(), {1080, 1920}, "hand-made canvas");
}

// Each case builds the same two canvases anew, applies its change, and then asks the same question
// four ways: by raycast, by mouse, by touch id and for the primary pointer.
TEST(EventSystem, TopmostRaycastTargetTakesTheHit)
{
    // Two full-screen canvases overlap; each case changes one thing and names what is on top
    // at the point (empty: nothing, and the pointer is not over the UI).
    struct Case
    {
        const char* name;
        std::function<void(test::Harness&)> change;
        std::string top;
        // The default lies on the full-screen images but outside the small mask in the middle,
        // which covers just -50 to 50 on each axis.
        Vec2 point{300, 300};
    };
    // Looks the image up by path at the time of the change, since the table is built before the
    // objects exist.
    auto image = [](test::Harness& h, const char* path) { return h.Find(path)->GetComponent<Image>(); };
    // Low has sorting order 0 and High has 10, so HighImage wins until a case changes something.
    // The changes show which settings hide a target and which leave it in place.
    const std::vector<Case> cases = {
        {"higher sorting order", [](test::Harness&) {}, "HighImage"},
        {"orders swapped",
         [](test::Harness& h) { h.Find("High")->GetComponent<Canvas>()->SetSortingOrder(-1); }, "LowImage"},
        {"override canvas lifted out of the lower canvas",
         [](test::Harness& h)
         { ui::CreateImage("Lifted", ui::CreateCanvas("Lift", 20, h.Find("Low")), ui::Stretch()); },
         "Lifted"},
        {"nested canvas without override stays in its parent",
         [](test::Harness& h)
         {
             Canvas* inner = ui::CreateCanvas("Inner", 20, h.Find("Low"));
             // Without the override its order of 20 no longer counts, and the canvas is sorted as
             // part of Low at 0, below High at 10.
             inner->SetOverrideSorting(false);
             ui::CreateImage("Inline", inner, ui::Stretch());
         },
         "HighImage"},
        {"later sibling",
         [](test::Harness& h) { ui::CreateImage("HighLater", h.Find("High"), ui::Stretch()); }, "HighLater"},
        {"child over its parent",
         [](test::Harness& h) { ui::CreateImage("HighChild", h.Find("High/HighImage"), ui::Stretch()); },
         "HighChild"},
        {"group that does not block raycasts",
         [](test::Harness& h) { h.Find("High")->AddComponent<CanvasGroup>()->SetBlocksRaycasts(false); },
         "LowImage"},
        {"non-interactable group still blocks",
         [](test::Harness& h) { h.Find("High")->AddComponent<CanvasGroup>()->SetInteractable(false); },
         "HighImage"},
        {"raycast target off",
         [image](test::Harness& h) { image(h, "High/HighImage")->SetRaycastTarget(false); }, "LowImage"},
        {"clear image and transparent group still take taps",
         [image](test::Harness& h)
         {
             // Being invisible does not let a tap through, whether the alpha is zero on the image
             // or on the group. Only switching off the raycast target, blocking, or the object or
             // component itself does.
             image(h, "High/HighImage")->SetAlpha(0.0f);
             h.Find("High")->AddComponent<CanvasGroup>()->SetAlpha(0.0f);
         },
         "HighImage"},
        {"inactive object", [](test::Harness& h) { h.Find("High/HighImage")->SetActive(false); }, "LowImage"},
        {"disabled image", [image](test::Harness& h) { image(h, "High/HighImage")->SetEnabled(false); },
         "LowImage"},
        {"disabled canvas",
         [](test::Harness& h) { h.Find("High")->GetComponent<Canvas>()->SetEnabled(false); }, "LowImage"},
        {"text is not a target by default",
         [](test::Harness& h) { ui::CreateText("Label", ui::CreateCanvas("Top", 50), ui::Stretch(), "hi"); },
         "HighImage"},
        {"outside a mask",
         [](test::Harness& h)
         {
             auto* mask =
                 ui::CreateRect("Mask", ui::CreateCanvas("Top", 50), ui::Centered({0, 0}, {100, 100}));
             mask->Owner()->AddComponent<RectMask2D>();
             // The image reaches 500 units from the centre, so the point (300, 300) is on it but
             // outside the mask. The hit must then fall through to the canvas below.
             ui::CreateImage("Masked", mask, ui::Centered({0, 0}, {1000, 1000}));
         },
         "HighImage"},
        {"inside a mask",
         [](test::Harness& h)
         {
             auto* mask =
                 ui::CreateRect("Mask", ui::CreateCanvas("Top", 50), ui::Centered({0, 0}, {100, 100}));
             mask->Owner()->AddComponent<RectMask2D>();
             // The same set-up as above, now probed at (10, 10), inside both the mask and the
             // image.
             ui::CreateImage("Masked", mask, ui::Centered({0, 0}, {1000, 1000}));
         },
         "Masked",
         {10, 10}},
        {"nothing there",
         [](test::Harness& h)
         {
             // With both canvases off there is nothing to hit, so the pointer-over-UI checks must
             // answer false.
             h.Find("High")->SetActive(false);
             h.Find("Low")->SetActive(false);
         },
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::Harness h;
        ui::CreateImage("LowImage", ui::CreateCanvas("Low", 0), ui::Stretch());
        ui::CreateImage("HighImage", ui::CreateCanvas("High", 10), ui::Stretch());
        c.change(h);
        EXPECT_EQ(TopName(c.point), c.top);

        // Pointer-over-UI answers for the mouse and for a touch from the same hit test.
        test::MouseMove(h, c.point);
        EXPECT_EQ(EventSystem::IsPointerOverUI(), !c.top.empty());
        EXPECT_EQ(EventSystem::IsPointerOverUI(kMousePointerId), !c.top.empty());
        Input::InjectTouch(0, TouchPhase::Began, Input::CanvasToScreen(c.point));
        h.RunFrames(1);
        // Has to hold before GetTouch(0) is read. The touch's fingerId is what the event system
        // accepts as the pointer id.
        ASSERT_EQ(Input::TouchCount(), 1);
        EXPECT_EQ(EventSystem::IsPointerOverUI(Input::GetTouch(0).fingerId), !c.top.empty());
        EXPECT_EQ(EventSystem::IsPointerOverUI(), !c.top.empty()); // the touch is the primary pointer now
    }
}

// The answer is kept per finger: one touch can be on a button while another is on the play area,
// and each can change as it moves.
TEST(EventSystem, PointerOverUIFollowsEachTouch)
{
    test::Harness h;
    // The image covers y from 400 to 600, so the first finger at 500 is on it and the second at
    // -500 is not.
    ui::CreateImage("Button", ui::CreateCanvas("Canvas", 0), ui::Centered({0, 500}, {200, 200}));
    Input::InjectTouch(0, TouchPhase::Began, Input::CanvasToScreen({0, 500}));
    Input::InjectTouch(1, TouchPhase::Began, Input::CanvasToScreen({0, -500}));
    h.RunFrames(1);
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_TRUE(EventSystem::IsPointerOverUI(Input::GetTouch(0).fingerId));
    EXPECT_FALSE(EventSystem::IsPointerOverUI(Input::GetTouch(1).fingerId));
    // Without an id the question is about the primary pointer, here the first finger.
    EXPECT_TRUE(EventSystem::IsPointerOverUI());

    // The first finger slides off the image: from then on it is over the play area.
    Input::InjectTouch(0, TouchPhase::Moved, Input::CanvasToScreen({0, 0}));
    h.RunFrames(1);
    EXPECT_FALSE(EventSystem::IsPointerOverUI(Input::GetTouch(0).fingerId));
    // It lifts over the image again: the frame that reports the lift still answers.
    Input::InjectTouch(0, TouchPhase::Ended, Input::CanvasToScreen({0, 500}));
    h.RunFrames(1);
    // A lifted touch is still listed for one frame with the phase Ended, and game code asks about
    // it by its id in that frame.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(EventSystem::IsPointerOverUI(Input::GetTouch(0).fingerId));
}

// Drives a button in different ways and compares two things separately: the raw pointer events the
// object receives, and the clicks that the button itself reports.
TEST(Button, PointerEventsComeInOrder)
{
    struct Case
    {
        const char* name;
        // Prepares the button before the input starts. Null means that the plain button is used.
        std::function<void(test::Harness&, Button&)> setup;
        std::function<void(test::Harness&)> act;
        std::vector<std::string> events;
        int clicks;
    };
    // The button reaches 60 units up and down from the centre, so 600 units below it is well
    // outside, over the background.
    const Vec2 on{0, 0}, off{0, -600};
    // A click needs the press and the release on the same object; what happens between does not
    // matter, so sliding out and back still clicks. The object pressed also gets the "up" when the
    // finger lifts elsewhere, and a press begun elsewhere gives it neither "down" nor "up". A
    // touch ends with "exit" because a lifted finger hovers over nothing.
    const std::vector<Case> cases = {
        {"tap",
         nullptr,
         [&](test::Harness& h) { test::Tap(h, on); },
         {"enter", "down", "up", "click", "exit"},
         1},
        {"released outside",
         nullptr,
         [&](test::Harness& h) { test::Drag(h, on, off, 3); },
         {"enter", "down", "exit", "up"},
         0},
        {"slid out and back in",
         nullptr,
         [&](test::Harness& h)
         {
             Input::InjectTouch(0, TouchPhase::Began, Input::CanvasToScreen(on));
             h.RunFrames(1);
             Input::InjectTouch(0, TouchPhase::Moved, Input::CanvasToScreen(off));
             h.RunFrames(1);
             Input::InjectTouch(0, TouchPhase::Moved, Input::CanvasToScreen(on));
             h.RunFrames(1);
             Input::InjectTouch(0, TouchPhase::Ended, Input::CanvasToScreen(on));
             h.RunFrames(1);
         },
         {"enter", "down", "exit", "enter", "up", "click", "exit"},
         1},
        {"pressed elsewhere, released on it",
         nullptr,
         [&](test::Harness& h) { test::Drag(h, off, on, 3); },
         {"enter", "exit"},
         0},
        {"mouse hovers, clicks, leaves",
         nullptr,
         [&](test::Harness& h)
         {
             // Unlike a finger, the mouse stays over the button after the click, so "exit" comes
             // only when it moves away.
             test::MouseClick(h, on);
             test::MouseMove(h, off);
         },
         {"enter", "down", "up", "click", "exit"},
         1},
        {"not interactable",
         [](test::Harness&, Button& b) { b.SetInteractable(false); },
         [&](test::Harness& h) { test::Tap(h, on); },
         {"enter", "down", "up", "click", "exit"},
         0},
        {"in a non-interactable group",
         [](test::Harness&, Button& b)
         { b.Owner()->Parent()->AddComponent<CanvasGroup>()->SetInteractable(false); },
         [&](test::Harness& h) { test::Tap(h, on); },
         {"enter", "down", "up", "click", "exit"},
         0},
        {"disabled button",
         [](test::Harness&, Button& b) { b.SetEnabled(false); },
         [&](test::Harness& h) { test::Tap(h, on); },
         {"enter", "down", "up", "click", "exit"},
         0},
        {"covered by a clear image on a higher canvas",
         [](test::Harness&, Button&)
         { ui::CreateImage("Cover", ui::CreateCanvas("Cover", 5), ui::Stretch(), nullptr, Color::Clear()); },
         [&](test::Harness& h) { test::Tap(h, on); },
         {},
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::Harness h;
        // Gives the presses outside the button something to land on, so those cases are about
        // changing from one target to another and not about an empty screen.
        ui::CreateImage("Background", ui::CreateCanvas("Canvas", 0), ui::Stretch());
        Button* button =
            ui::CreateButton("Play", h.Find("Canvas"), ui::Centered({0, 0}, {300, 120}), nullptr);
        std::vector<std::string> log;
        // The log sits on the button's own object, next to the Button component. That is why it
        // still records events when the button is disabled or not interactable and reports no
        // click.
        button->Owner()->AddComponent<PointerLog>()->log = &log;
        int clicks = 0;
        button->onClick.AddListener([&clicks] { ++clicks; });
        if (c.setup) c.setup(h, *button);
        h.RunFrames(1);
        c.act(h);
        EXPECT_EQ(log, c.events);
        EXPECT_EQ(clicks, c.clicks);
    }
}

// The hover hit test is not rerun every frame while the mouse stands still, yet hover must
// follow UI that appears, moves or goes away under it.
TEST(Button, HoverFollowsUiUnderAStillMouse)
{
    test::Harness h;
    Canvas* canvas = ui::CreateCanvas("Canvas", 0);
    test::MouseMove(h, {0, 0});
    // Lets the frames after the move pass before the button exists. The first "enter" can then
    // come only from the UI changing, not from the mouse moving.
    h.RunFrames(10);
    std::vector<std::string> log;
    // Hover may be retested a few frames late, so this runs up to 10 frames and stops as soon as
    // the log matches. It returns the log either way, so a failure prints what really arrived.
    auto waitFor = [&](const std::vector<std::string>& expected)
    {
        for (int frame = 0; frame < 10 && log != expected; ++frame)
            h.RunFrames(1);
        return log;
    };

    Button* button = ui::CreateButton("Play", canvas, ui::Centered({0, 0}, {300, 120}), nullptr);
    button->Owner()->AddComponent<PointerLog>()->log = &log;
    EXPECT_EQ(waitFor({"enter"}), (std::vector<std::string>{"enter"})) << "appeared under the mouse";

    // Now the button spans y from 540 to 660, so the mouse at the centre is no longer on it.
    button->Owner()->Rect()->SetAnchoredPosition({0, 600});
    EXPECT_EQ(waitFor({"enter", "exit"}), (std::vector<std::string>{"enter", "exit"})) << "moved away";

    button->Owner()->Rect()->SetAnchoredPosition({0, 0});
    EXPECT_EQ(waitFor({"enter", "exit", "enter"}), (std::vector<std::string>{"enter", "exit", "enter"}))
        << "moved back";
    EXPECT_TRUE(EventSystem::IsPointerOverUI(kMousePointerId));

    // Hidden while hovered: what the hover pointed at is gone, so the very next frame retests.
    button->Owner()->SetActive(false);
    h.RunFrames(1);
    EXPECT_EQ(EventSystem::Current()->HoveredObject(kMousePointerId), nullptr);
    EXPECT_FALSE(EventSystem::IsPointerOverUI(kMousePointerId));
}

TEST(Button, TintFollowsItsState)
{
    test::Harness h;
    Button* button = ui::CreateButton("Play", ui::CreateCanvas("Canvas", 0), ui::Centered({0, 0}, {300, 120}),
                                      nullptr, Color::Red());
    // Makes a state change show its full tint on the next frame. With a fade, the checks would
    // meet a colour somewhere between two states.
    button->colors.fadeDuration = 0.0f;
    Graphic* image = button->targetGraphic.Get();
    h.RunFrames(1);
    EXPECT_EQ(image->Tint(), button->colors.normal);

    Input::InjectTouch(0, TouchPhase::Began, Input::CanvasToScreen({0, 0}));
    h.RunFrames(1);
    EXPECT_EQ(image->Tint(), button->colors.pressed);
    EXPECT_EQ(image->GetColor(), Color::Red()); // the designer's colour is never touched
    Input::InjectTouch(0, TouchPhase::Ended, Input::CanvasToScreen({0, 0}));
    h.RunFrames(1);
    EXPECT_EQ(image->Tint(), button->colors.normal);

    // The button's own interactable flag is not touched. The group alone must turn it to the
    // disabled tint, and this is noticed during the next frame.
    button->Owner()->AddComponent<CanvasGroup>()->SetInteractable(false);
    h.RunFrames(1);
    EXPECT_EQ(image->Tint(), button->colors.disabled);
}

// Checks the helper other tests use to press buttons: it must refuse when something lies over the
// button, and name that object by its path, so that a blocked click does not pass unnoticed.
TEST(Button, ClickButtonReportsWhatCoversIt)
{
    test::Harness h;
    Canvas* canvas = ui::CreateCanvas("Canvas", 0);
    ui::CreateButton("Play", canvas, ui::Centered({0, 0}, {300, 120}), nullptr);
    h.RunFrames(1);
    EXPECT_TRUE(test::ClickButton(h, "Play"));

    // A stretched image on a canvas with order 5 covers the whole screen above the button's canvas
    // at order 0.
    ui::CreateImage("Panel", ui::CreateCanvas("Popup", 5), ui::Stretch());
    ::testing::AssertionResult covered = test::ClickButton(h, "Play");
    EXPECT_FALSE(covered);
    EXPECT_NE(std::string(covered.message()).find("covered by 'Popup/Panel'"), std::string::npos)
        << covered.message();
}

TEST(GridLayoutGroup, PlacesActiveChildrenInOrder)
{
    struct Case
    {
        const char* name;
        // Changes only what the case is about; settings it leaves out keep the component's
        // defaults.
        std::function<void(GridLayoutGroup&)> set;
        std::vector<Vec2>
            topLefts; // of the placed children, from the grid's top-left corner (x right, y down)
    };
    // First case: the columns start at 5, then 5 + 100 + 10 = 115, then 225, and the second row is
    // at 7 + 50 + 20 = 77. Flexible: three cells need 3 * 120 + 2 * 10 = 380 of the 400 units, a
    // fourth would need 510. Centred: two by two cells of 100 leave 100 free on each side.
    const std::vector<Case> cases = {
        {"three columns with padding and spacing",
         [](GridLayoutGroup& g)
         {
             g.cellSize = {100, 50};
             g.spacing = {10, 20};
             g.padding = {5, 0, 7, 0};
             g.constraint = GridConstraint::FixedColumnCount;
             g.constraintCount = 3;
         },
         {{5, 7}, {115, 7}, {225, 7}, {5, 77}}},
        {"starting at the lower right",
         [](GridLayoutGroup& g)
         {
             g.cellSize = {100, 50};
             g.constraint = GridConstraint::FixedColumnCount;
             g.constraintCount = 3;
             // The block of 300 x 100 stays at the grid's top left; only the filling order is
             // reversed. The first cell takes the block's lower right place, and the fourth starts
             // the row above.
             g.startCorner = GridCorner::LowerRight;
         },
         {{200, 50}, {100, 50}, {0, 50}, {200, 0}}},
        {"columns first, two rows",
         [](GridLayoutGroup& g)
         {
             g.cellSize = {100, 50};
             g.startAxis = GridAxis::Vertical;
             g.constraint = GridConstraint::FixedRowCount;
             g.constraintCount = 2;
         },
         {{0, 0}, {0, 50}, {100, 0}, {100, 50}}},
        {"flexible: as many columns as fit the width",
         [](GridLayoutGroup& g)
         {
             g.cellSize = {120, 120};
             g.spacing = {10, 10};
         },
         {{0, 0}, {130, 0}, {260, 0}, {0, 130}}},
        {"centred block",
         [](GridLayoutGroup& g)
         {
             g.constraint = GridConstraint::FixedColumnCount;
             g.constraintCount = 2;
             g.childAlignment = LayoutAlignment::MiddleCenter;
         },
         {{100, 100}, {200, 100}, {100, 200}, {200, 200}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::Harness h;
        RectTransform* gridRect =
            ui::CreateRect("Grid", ui::CreateCanvas("Canvas", 0), ui::Centered({0, 0}, {400, 400}));
        std::vector<RectTransform*> children;
        for (int i = 0; i < 5; ++i)
            children.push_back(
                ui::CreateRect("Cell" + std::to_string(i), gridRect, ui::Centered({0, 0}, {10, 10})));
        // An inactive child must not leave a gap. It is also taken out of the list, so that index
        // i below matches the i-th expected place.
        children[2]->Owner()->SetActive(false);
        children.erase(children.begin() + 2);
        GridLayoutGroup* grid = gridRect->Owner()->AddComponent<GridLayoutGroup>();
        c.set(*grid);
        // Called directly, so the places are ready without running a frame.
        grid->Layout();
        for (size_t i = 0; i < children.size(); ++i)
        {
            SCOPED_TRACE(children[i]->Owner()->name);
            Vec2 tl = CanvasCorners(*children[i])[1];
            // The grid is 400 x 400 around the centre, so its top-left corner is (-200, 200).
            // Adding 200 to x and taking y from 200 turns a canvas point into a distance right and
            // down from that corner.
            ExpectNear({tl.x + 200, 200 - tl.y}, c.topLefts[i], "top-left");
            // The cells were made 10 x 10, so this fails if the layout moves them without also
            // giving them the cell size.
            ExpectNear(children[i]->Size(), grid->cellSize, "cell size");
        }
    }
}

// Here the layout is not called by hand. The fields and the children are changed directly, and one
// frame has to be enough for the grid to catch up.
TEST(GridLayoutGroup, FollowsChangesBeforeTheFrameIsDrawn)
{
    test::Harness h;
    RectTransform* content = ui::CreateRect("Content", ui::CreateCanvas("Canvas", 0),
                                            {{0, 1}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 1}}); // top band, 0 high
    GridLayoutGroup* grid = content->Owner()->AddComponent<GridLayoutGroup>();
    grid->cellSize = {200, 100};
    grid->spacing = {0, 10};
    grid->constraint = GridConstraint::FixedColumnCount;
    grid->constraintCount = 3;
    // The content starts with no height, and the grid sets it from the number of rows. A scrolling
    // list depends on that height for its range.
    grid->fitHeight = true;
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 7; ++i)
        cells.push_back(ui::CreateRect("Cell" + std::to_string(i), content, ui::Centered({0, 0}, {1, 1})));
    cells[0]->Owner()->SetActive(false);
    h.RunFrames(1);
    EXPECT_NEAR(content->Size().y, 2 * 100 + 10, kTol); // six cells in two rows
    ExpectNear(CanvasCorners(*cells[1])[1], {-540, 960}, "first active cell");

    // A seventh cell needs a third row and the cells become smaller, so the count and the size
    // change before the same layout.
    cells[0]->Owner()->SetActive(true);
    grid->cellSize = {150, 50};
    h.RunFrames(1);
    // Seven cells in three columns take three rows: 3 * 50 + 2 * 10 = 170.
    EXPECT_NEAR(content->Size().y, 3 * 50 + 2 * 10, kTol);
    ExpectNear(CanvasCorners(*cells[0])[1], {-540, 960}, "reactivated cell takes its place again");
    // The second row lies one cell and one gap below the top: 960 - 50 - 10 = 900.
    ExpectNear(CanvasCorners(*cells[3])[1], {-540, 900}, "fourth cell starts the second row");
}

namespace
{

// A vertical list 600 x 800 in the middle of the screen with 2000 units of content, scrolled
// half way (the content's anchored y runs from 0 at the top to 1200 at the bottom), with a button
// in the middle of the content, at canvas y 0 to -100.
struct ListFixture
{
    test::Harness h;
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    Button* item = nullptr;
    int clicks = 0;

    explicit ListFixture(ScrollMovement movement)
    {
        Canvas* canvas = ui::CreateCanvas("Canvas", 0);
        scroll = ui::CreateScrollView("List", canvas, ui::Centered({0, 0}, {600, 800}));
        scroll->movementType = movement;
        content = scroll->content.Get();
        // The range that can be scrolled is the content less the view: 2000 - 800 = 1200.
        content->SetSizeDelta({0, 2000});
        item = ui::CreateButton("Item", content, ui::Anchored({0.5f, 1}, {0, -1000}, {500, 100}), nullptr);
        // The listener keeps a pointer to this fixture, so the fixture must stay where it was made
        // and must not be copied.
        item->onClick.AddListener([this] { ++clicks; });
        // The position is 1 at the top and 0 at the bottom, so 0.5 puts the anchored y at 600.
        scroll->SetVerticalNormalizedPosition(0.5f);
        h.RunFrames(1);
    }
    // Grows as the list is scrolled further down, because the content moves up past the view.
    float Y() const { return content->AnchoredPosition().y; }
};

} // namespace

TEST(ScrollRect, DragMovesTheContentAndInertiaCarriesIt)
{
    ListFixture f(ScrollMovement::Elastic);
    EXPECT_NEAR(f.Y(), 600.0f, kTol);

    // Swipe up from the item: the list follows the finger, which lifts over the item again,
    // and the item does not click.
    test::Drag(f.h, {0, -50}, {0, 150}, 8, false);
    // The drag was told not to lift the finger, so this is the content's place while it is still
    // held.
    float dragged = f.Y();
    // The finger travelled 200 units. More than 150 of them must have moved the list, which leaves
    // room for a first part of the swipe that does not scroll yet.
    EXPECT_GT(dragged, 600.0f + 150.0f);
    // The item must still be under the finger when it lifts. Otherwise the missing click would
    // prove nothing, since a release elsewhere does not click anyway.
    ASSERT_EQ(EventSystem::RaycastAll(Input::CanvasToScreen({0, 150})).front().object, f.item->Owner());
    Input::InjectTouch(0, TouchPhase::Ended, Input::CanvasToScreen({0, 150}));
    f.h.RunFrames(1);
    EXPECT_EQ(f.clicks, 0);
    // Positive means towards the end of the list, the same way the finger pushed it.
    EXPECT_GT(f.scroll->Velocity().y, 0.0f);
    f.h.RunFrames(10);
    EXPECT_GT(f.Y(), dragged + 50.0f); // still gliding after the finger lifted

    f.h.RunSeconds(5);
    // Inertia has to stop completely instead of creeping on in ever smaller steps, so the velocity
    // is compared exactly and the position must then stay the same.
    EXPECT_EQ(f.scroll->Velocity(), Vec2{});
    EXPECT_LE(f.Y(), 1200.0f + kTol);
    float rest = f.Y();
    f.h.RunFrames(10);
    EXPECT_EQ(f.Y(), rest);

    // A tap on the item still clicks it.
    f.scroll->SetVerticalNormalizedPosition(0.5f);
    f.h.RunFrames(1);
    EXPECT_TRUE(test::ClickButton(f.h, "Item"));
}

// Pulls the list beyond its end and releases it. Elastic may go past the end and has to come back;
// Clamped must not leave its range at any time.
TEST(ScrollRect, BoundsHoldTheContent)
{
    struct Case
    {
        const char* name;
        ScrollMovement movement;
        bool overshootsWhileDragged;
    };
    const std::vector<Case> cases = {
        {"elastic", ScrollMovement::Elastic, true},
        {"clamped", ScrollMovement::Clamped, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ListFixture f(c.movement);
        f.scroll->SetVerticalNormalizedPosition(0.1f); // 120 units above the bottom end
        EXPECT_NEAR(f.Y(), 1080.0f, kTol);
        // Keeps the furthest position over the whole drag, since the overshoot may be gone again
        // by its last frame.
        float most = f.Y();
        Input::InjectTouch(0, TouchPhase::Began, Input::CanvasToScreen({0, -300}));
        f.h.RunFrames(1);
        // Ten steps of 60 units make 600, five times the 120 units that are left before the end.
        for (int i = 1; i <= 10; ++i)
        {
            Input::InjectTouch(0, TouchPhase::Moved, Input::CanvasToScreen({0, -300 + 60.0f * i}));
            f.h.RunFrames(1);
            most = std::max(most, f.Y());
        }
        if (c.overshootsWhileDragged)
        {
            EXPECT_GT(most, 1200.0f);
            EXPECT_LT(most, 1080.0f + 600.0f); // pulled past the end, less than the finger went
        }
        else
        {
            EXPECT_LE(most, 1200.0f + kTol);
        }
        Input::InjectTouch(0, TouchPhase::Ended, Input::CanvasToScreen({0, 300}));
        f.h.RunSeconds(3);
        // Both types rest at the end: Clamped was stopped there, and Elastic has had 3 s to spring
        // back. The tolerance is wider than elsewhere to allow for the tail of that spring.
        EXPECT_NEAR(f.Y(), 1200.0f, 0.5f);
        EXPECT_NEAR(f.scroll->VerticalNormalizedPosition(), 0.0f, 1e-3f);
    }
}

TEST(ScrollRect, FrozenListIgnoresDragsAndTheWheelScrollsIt)
{
    ListFixture f(ScrollMovement::Clamped);
    // Disabling the component freezes the list: the drag that follows starts inside the view and
    // would move an enabled one.
    f.scroll->SetEnabled(false);
    test::Drag(f.h, {0, 200}, {0, 350}, 5);
    f.h.RunFrames(5);
    EXPECT_NEAR(f.Y(), 600.0f, kTol);

    f.scroll->SetEnabled(true);
    // The wheel acts on what is under the mouse, so the pointer is first put inside the list,
    // which reaches 400 units up and down from the centre.
    test::MouseMove(f.h, {0, 200});
    Input::InjectMouseWheel({0, -2}); // towards the player: further down the list
    f.h.RunFrames(1);
    EXPECT_NEAR(f.Y(), 600.0f + 2 * f.scroll->scrollSensitivity, kTol);

    f.scroll->SetVerticalNormalizedPosition(0.25f);
    // A quarter from the bottom is three quarters of the 1200 units, or 900. It is read back
    // without running a frame, so the setter moves the content at once.
    EXPECT_NEAR(f.Y(), 900.0f, kTol);
    EXPECT_NEAR(f.scroll->VerticalNormalizedPosition(), 0.25f, 1e-4f);
}

// A value is first limited to the range 0 to 10, then rounded if whole numbers are asked for, and
// reported only if the result differs from the value held before.
TEST(Slider, ValueIsCleanedAndReported)
{
    struct Case
    {
        const char* name;
        bool whole;
        float set;
        float value;
    };
    const std::vector<Case> cases = {
        {"inside", false, 3.6f, 3.6f}, {"below", false, -2.0f, 0.0f},      {"above", false, 12.0f, 10.0f},
        {"rounded", true, 3.6f, 4.0f}, {"rounded down", true, 3.4f, 3.0f},
    };
    test::Harness h;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Slider* slider = ui::CreateSlider("Slider", ui::CreateCanvas("Canvas", 0),
                                          ui::Centered({0, 0}, {500, 40}), Color::Black(), Color::Green());
        slider->SetRange(0, 10);
        slider->SetWholeNumbers(c.whole);
        std::vector<float> reported;
        slider->onValueChanged.AddListener([&](float v) { reported.push_back(v); });
        slider->SetValue(c.set);
        slider->SetValue(c.set); // the same value again reports nothing
        EXPECT_FLOAT_EQ(slider->Value(), c.value);
        // Setting -2 is cut to 0, which the slider already holds, so there is nothing to report in
        // that case. The others report once for two equal calls.
        ASSERT_EQ(reported.size(), c.value == 0.0f ? 0u : 1u); // it started at 0
        if (!reported.empty())
        {
            EXPECT_FLOAT_EQ(reported[0], c.value);
        }
        // The fill is drawn by moving its right anchor, so 3.6 of 10 puts the anchor at 0.36.
        EXPECT_NEAR(slider->fillRect->AnchorMax().x, c.value / 10.0f, 1e-5f);
        slider->SetValueWithoutNotify(5.0f);
        // The count is as before: SetValueWithoutNotify changes the value but leaves the listeners
        // alone.
        EXPECT_EQ(reported.size(), c.value == 0.0f ? 0u : 1u);
        // The next case creates a canvas with the same name in the same harness, so this one has
        // to go first.
        Destroy(h.Find("Canvas"));
    }
}

// The value follows from where the pointer lies along the 400 units of the slider, from -200 to
// 200. A press sets it at once, without dragging the handle there.
TEST(Slider, FollowsThePointer)
{
    test::Harness h;
    Slider* slider = ui::CreateSlider("Slider", ui::CreateCanvas("Canvas", 0),
                                      ui::Centered({0, 0}, {400, 40}), Color::Black(), Color::Green());
    slider->SetRange(0, 100);
    h.RunFrames(1);
    Input::InjectTouch(0, TouchPhase::Began, Input::CanvasToScreen({100, 0})); // three quarters along
    h.RunFrames(1);
    EXPECT_NEAR(slider->Value(), 75.0f, 0.01f);
    Input::InjectTouch(0, TouchPhase::Moved, Input::CanvasToScreen({-195, 0})); // follows at once
    h.RunFrames(1);
    // 5 units from the left end of 400 is 1.25 of 100.
    EXPECT_NEAR(slider->Value(), 1.25f, 0.01f);
    // Far outside the slider. The finger that pressed it keeps control, and the value stops at the
    // end of the range.
    Input::InjectTouch(0, TouchPhase::Moved, Input::CanvasToScreen({-900, 0}));
    h.RunFrames(1);
    EXPECT_EQ(slider->Value(), 0.0f);
    Input::InjectTouch(0, TouchPhase::Ended, Input::CanvasToScreen({-900, 0}));
    h.RunFrames(1);

    slider->SetInteractable(false);
    // On an interactable slider this tap would set 75, so a value still at 0 shows that it was
    // ignored.
    test::Tap(h, {100, 0});
    EXPECT_EQ(slider->Value(), 0.0f);
}

TEST(IntInputField, TakesDigitsWhileFocused)
{
    test::Harness h;
    Canvas* canvas = ui::CreateCanvas("Canvas", 0);
    IntInputField* field = ui::CreateIntInputField("Field", canvas, ui::Centered({0, 0}, {400, 100}), nullptr,
                                                   Color::White(), 48, "Level");
    // Two separate events: one for each change of the text, the other when editing ends. Each list
    // must hold exactly the expected texts.
    std::vector<std::string> changes, ends;
    field->onValueChanged.AddListener([&](const std::string& s) { changes.push_back(s); });
    field->onEndEdit.AddListener([&](const std::string& s) { ends.push_back(s); });
    h.RunFrames(1);

    Input::InjectText("7"); // not focused yet: ignored
    h.RunFrames(1);
    EXPECT_EQ(field->GetText(), "");
    EXPECT_TRUE(field->placeholder->IsEnabled());

    test::Tap(h, {0, 0});
    ASSERT_TRUE(field->IsFocused());
    EXPECT_FALSE(field->placeholder->IsEnabled());
    // The letter is dropped, and so is the minus, because it is not the first character. The whole
    // string arrives in one frame and counts as one change.
    Input::InjectText("12a-3");
    h.RunFrames(1);
    EXPECT_EQ(field->GetText(), "123");
    // The key goes down on one frame and up on the next, and a press this short must delete one
    // character only.
    Input::InjectKey(Key::Backspace, true);
    h.RunFrames(1);
    Input::InjectKey(Key::Backspace, false);
    h.RunFrames(1);
    EXPECT_EQ(field->GetText(), "12");
    EXPECT_EQ(changes, (std::vector<std::string>{"123", "12"}));

    // Enter finishes the editing and must not change the text: the end event carries the same "12"
    // that the label shows and that parses to 12.
    test::PressKey(h, Key::Enter);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ends, std::vector<std::string>{"12"});
    EXPECT_EQ(field->textComponent->GetText(), "12");
    int value = 0;
    EXPECT_TRUE(field->TryGetValue(&value));
    EXPECT_EQ(value, 12);

    // A press elsewhere ends the editing too.
    test::Tap(h, {0, 0});
    ASSERT_TRUE(field->IsFocused());
    // Well below the field, which reaches 50 units from the centre. The end event comes a second
    // time although nothing was typed.
    test::Tap(h, {0, -700});
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ends.size(), 2u);
}

TEST(IntInputField, SetTextKeepsAnInteger)
{
    struct Case
    {
        const char* text;
        const char* kept;
        bool parses;
        // Looked at only when the text parses.
        int value;
    };
    // A minus is kept only in front, and one on its own stays as the beginning of a number that
    // does not parse yet. The last two texts lie on either side of the largest 32-bit int:
    // 2147483648 keeps its digits but cannot be returned as a value.
    const std::vector<Case> cases = {
        {"-45x", "-45", true, -45},
        {"4-5", "45", true, 45},
        {"abc", "", false, 0},
        {"-", "-", false, 0},
        {"2147483647", "2147483647", true, 2147483647},
        {"2147483648", "2147483648", false, 0},
    };
    test::Harness h;
    IntInputField* field = ui::CreateIntInputField("Field", ui::CreateCanvas("Canvas", 0), ui::Stretch(),
                                                   nullptr, Color::White());
    // A listener that filters and writes back (as a validating caller does) must not loop.
    int calls = 0;
    // The listener is bound to the field and receives it as its first argument.
    field->onValueChanged.AddListener(field,
                                      [&calls](IntInputField& f, const std::string& s)
                                      {
                                          ++calls;
                                          std::string digits;
                                          for (char ch : s)
                                              if (ch >= '0' && ch <= '9') digits += ch;
                                          // Writes back only when something was removed. The
                                          // second call then finds clean digits and ends the
                                          // chain.
                                          if (digits != s) f.SetText(digits);
                                      });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Set without notifying, so the listener does not strip the minus signs that the table
        // expects to be kept, and its calls stay at zero.
        field->SetTextWithoutNotify(c.text);
        EXPECT_EQ(field->GetText(), c.kept);
        int value = 0;
        EXPECT_EQ(field->TryGetValue(&value), c.parses);
        if (c.parses)
        {
            EXPECT_EQ(value, c.value);
        }
    }
    field->SetText("-12");
    EXPECT_EQ(field->GetText(), "12");
    // Two calls in all: the first sees "-12" and writes "12" back, the second sees "12" and
    // changes nothing.
    EXPECT_EQ(calls, 2);
}

TEST(UiEvent, ListenersFollowTheirTargets)
{
    test::Harness h;
    Canvas* canvas = ui::CreateCanvas("Canvas", 0);
    Button* button = ui::CreateButton("Button", canvas, ui::Centered({0, 0}, {100, 100}), nullptr);
    PointerLog* owner = button->Owner()->AddComponent<PointerLog>();
    std::vector<std::string> log;
    owner->log = &log;
    // The listener uses the component it is handed instead of capturing the owner pointer. Only
    // then can a copied button pass its own component to the copied listener; a captured pointer
    // would still lead to the original.
    button->onClick.AddListener(owner, [](PointerLog& p) { p.log->push_back(p.Owner()->name); });

    // The copy's listener calls the copy's component.
    GameObject* copy = Instantiate(*button->Owner(), canvas->Owner());
    // Renamed before the click so that the log tells the copy from the original.
    copy->name = "Copy";
    copy->GetComponent<Button>()->onClick.Invoke();
    EXPECT_EQ(log, std::vector<std::string>{"Copy"});

    // A listener whose target is gone is dropped.
    Destroy(owner);
    // The destroyed component is gone after this frame. The listener is not removed by hand, and
    // the next Invoke has to cope with the lost target.
    h.RunFrames(1);
    button->onClick.Invoke();
    EXPECT_EQ(button->onClick.ListenerCount(), 0u);
    EXPECT_EQ(log.size(), 1u);

    // Removing listeners while the event runs skips them at once.
    UiEvent<> event;
    int ran = 0;
    // Captured by reference, so the first listener sees the id that is assigned further down and
    // not this zero.
    ListenerId second = 0;
    event.AddListener(
        [&]
        {
            ++ran;
            event.RemoveListener(second);
            event.AddListener([&] { ran += 100; });
        });
    second = event.AddListener([&] { ran += 10; });
    event.Invoke();
    // Only the first listener ran: the second was removed before its turn, and the one added
    // during the run waits for the next Invoke.
    EXPECT_EQ(ran, 1);
    event.Invoke();
    // The second run adds 1 from the first listener and 100 from the one added before. The first
    // listener adds another one again, which does not run yet.
    EXPECT_EQ(ran, 1 + 1 + 100);
}

// The messages form a queue: one is shown, the others wait, and each gets its own time counted in
// real seconds.
TEST(Toast, MessagesTakeTurnsOnRealTimeAndTakeNoTaps)
{
    test::Harness h;
    Toast::Show("first");
    Toast::Show("second", Toast::kLong);
    EXPECT_EQ(Toast::Current(), "first");
    // Counts only the messages still waiting, not the one on the screen.
    EXPECT_EQ(Toast::Pending(), 1u);
    Time::SetScale(0.0f); // a stopped game does not hold the toast
    h.RunSeconds(Toast::kShort + 0.1);
    EXPECT_EQ(Toast::Current(), "second");
    // The second message has been up for about 0.1 s already, so this ends about 0.2 s before its
    // time is over, and the 0.4 s that follow go past it.
    h.RunSeconds(Toast::kLong - 0.3);
    EXPECT_EQ(Toast::Current(), "second");
    h.RunSeconds(0.4);
    EXPECT_EQ(Toast::Current(), "");
    Time::SetScale(1.0f);
    GameObject* pill = h.Find("Toast/Pill");
    // The pill stays in the scene after the last message has gone, so its settings can be read
    // here. It must not take raycasts, or it would block the buttons beneath it.
    ASSERT_NE(pill, nullptr);
    EXPECT_FALSE(pill->GetComponent<Image>()->RaycastTarget());
}

// Goes through the whole cycle for each way to continue: lose the focus, wait away, come back,
// wait again, press, and see the game clock move on.
TEST(PanelPaused, LosingTheFocusPausesTheGameUntilATapOrKeyOnceBack)
{
    struct Case
    {
        const char* name;
        std::function<void()> press;
    };
    const Case kCases[] = {
        {"a key", [] { Input::InjectKey(Key::Space, true); }},
        {"a tap",
         [] {
             Input::InjectTouch(0, TouchPhase::Began, Input::CanvasToScreen({0, 0}));
         }},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        test::Harness h;
        // Installed anew for each case, since each has its own harness.
        PanelPaused* paused = InstallFocusPause();
        h.RunFrames(2);
        ASSERT_FALSE(paused->IsShowing());
        h.Pause();
        EXPECT_TRUE(paused->IsShowing());
        // Taken once the panel is up. The clock must still show this value after one second away
        // and another second back.
        const double game = Time::GameTime();
        h.RunSeconds(1.0);
        h.Resume();
        h.RunSeconds(1.0);
        EXPECT_TRUE(paused->IsShowing()) << "coming back alone does not continue";
        EXPECT_DOUBLE_EQ(Time::GameTime(), game) << "the game stands still behind the panel";
        c.press();
        h.RunFrames(2);
        EXPECT_FALSE(paused->IsShowing());
        // Both inputs are released whichever one the case used, so nothing stays held while the
        // game runs on.
        Input::InjectKey(Key::Space, false);
        Input::InjectTouch(0, TouchPhase::Ended, Input::CanvasToScreen({0, 0}));
        h.RunSeconds(0.5);
        // Half a second was run after the panel closed. Asking for more than 0.4 shows the clock
        // at normal speed without fixing the exact frame on which it started again.
        EXPECT_GT(Time::GameTime(), game + 0.4) << "and goes on";
    }
}
