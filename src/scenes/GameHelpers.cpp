/*
 * Builds the overlays that sit on top of a screen: the idle pause, ad break, press sparkle and
 * developer tools for the game, a smaller tool set for home, and two rating panels. Each function
 * creates its objects under the canvas root it is given, fills in the fields of the component that
 * runs them and leaves the panels hidden. The components for the ad break and the tools sit on
 * separate objects that stay active, because a component on a hidden panel could not bring that
 * panel back. Sorting orders decide what covers what, so a new overlay needs a number that fits
 * between the constants below.
 */
#include "scenes/GameHelpers.h"

#include "ads/PopupAdsBreak.h"
#include "core/InputHelpers.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/IntInputField.h"
#include "platform/ui/RectTransform.h"
#include "rating/PanelRating.h"
#include "rating/RateManager.h"
#include "scenes/PiecePrefabs.h"
#include "state/Cheat.h"
#include "state/GlobalConfig.h"
#include "ui/PanelPaused.h"
#include "ui/PopupBuild.h"

using namespace platform;
using platform::ui::Anchored;
using platform::ui::Centered;
using platform::ui::Stretch;

namespace scenes
{

namespace
{
constexpr int kPauseSorting = 45;    // above the game's popups, under the loading panel
constexpr int kSparkleSorting = 300; // over every popup
// Higher than the sparkles at 300, so the developer tools stay on top of everything built here.
constexpr int kCheatSorting = 400;
constexpr int kRateSorting = 50; // a popup of the game screen

// Places a 150 by 72 button by its top-left corner, measured from the parent's top-left, with y
// negative going down. In the cheat panel the second column starts at 12 + 150 + 16 = 178 and the
// second row at 12 + 72 + 12 = 96.
Button* ToolButton(const std::string& name, GameObject* parent, Vec2 at, const std::string& label)
{
    Button* b = ui::CreateButton(name, parent, Anchored({0, 1}, at, {150, 72}, {0, 1}),
                                 Sprite::RoundedRect(Color::White(), 16.0f), Color{1, 0, 0, 1}, label, 30.0f,
                                 Color::White());
    // The caption is looked up by its child name, and a button without such a child just keeps its
    // normal style.
    if (GameObject* l = b->Owner()->FindChild("Label")) l->GetComponent<Text>()->SetStyle(FontStyle::Bold);
    return b;
}
} // namespace

void BuildGameHelpers(GameObject* canvasRoot, GameObject* uiGo)
{
    // Carries the components that must go on running while the canvases they control are switched
    // off.
    GameObject* helpers = GameObject::Create("GameHelpers", canvasRoot);

    // --- idle pause: behind the game's shared "Paused" panel, a tap goes on
    CheckUserInteration* idle = helpers->AddComponent<CheckUserInteration>();
    idle->pausedPanel = InstallFocusPause();

    // --- the ad break: "3", "3 2", "3 2 1", then the interstitial
    Canvas* breakCanvas = ui::CreateCanvas("PopupAdsBreak", kPauseSorting + 1, canvasRoot);
    Image* breakDim =
        ui::CreateImage("Dim", breakCanvas, Stretch(), nullptr, Color{0.06f, 0.03f, 0.10f, 0.8f});
    // The dim fills the screen and takes the presses, so the game behind it gets none during the
    // countdown.
    breakDim->SetRaycastTarget(true);
    popupui::Label("Title", breakCanvas, Centered({0, 330}, {900, 110}), "Ad break", 84.0f, Color::White(),
                   true);
    Text* count = popupui::Label("txtTimeCount", breakCanvas, Centered({0, 40}, {1000, 320}), "3", 230.0f,
                                 Color::Hex(0xFFD43B), true);
    count->SetOutline(Color{0.35f, 0.2f, 0.05f, 1.0f}, 8.0f);
    popupui::Label("Hint", breakCanvas, Centered({0, -220}, {900, 80}), "A short ad, then back to the jar",
                   44.0f, Color{1, 1, 1, 0.85f});
    // The break's content is hidden, while the component that shows it is added to the helpers
    // object, which stays active.
    breakCanvas->Owner()->SetActive(false);
    PopupAdsBreak* adsBreak = helpers->AddComponent<PopupAdsBreak>();
    adsBreak->content = breakCanvas->Owner();
    adsBreak->txtTimeCount = count;

    // --- a sparkle at every press, over the popups
    Canvas* sparkleCanvas = ui::CreateCanvas("InputEffect", kSparkleSorting, canvasRoot);
    GameObject* sparkle = GameObject::Create("effectTouch", sparkleCanvas->Owner());
    auto* fx = sparkle->AddComponent<ParticleEffect>();
    // With no play on awake and a zero rate, the effect does nothing until it is told to play;
    // then it throws six particles at once.
    fx->playOnAwake = false;
    fx->duration = 0.3f;
    fx->rateOverTime = 0.0f;
    fx->bursts.push_back(ParticleBurst{0.0f, 6});
    fx->shape = EmitShape::Circle;
    fx->shapeRadius = 0.05f;
    fx->startLifetime = FloatRange{0.25f, 0.45f};
    fx->startSpeed = FloatRange{0.8f, 1.8f};
    fx->startSize = FloatRange{0.18f, 0.3f};
    fx->startColor = ColorRange{Color::White()};
    fx->sprite = Sprite::Emoji("\xE2\x9C\xA8", 64);
    fx->sortingOrder = kSparkleSorting;
    // Runs on real time, so a press still sparkles while the game's time is stopped or slowed, as
    // on a paused screen.
    fx->useUnscaledTime = true;
    helpers->AddComponent<InputEffect>()->effectTouch = fx;

    // --- the developer's arrange tool, switched on from the cheat panel
    GameObject* arrange = GameObject::Create("ObjectMovement", helpers);
    ObjectMovement* movement = arrange->AddComponent<ObjectMovement>();
    // A layer mask, not a layer number: the bit at the pieces' layer is set, so the tool picks out
    // pieces alone.
    movement->emoji = 1u << kLayerEmoji;
    // Off until wanted. The Cheat component below holds a reference to it, so it can still be
    // reached while inactive.
    arrange->SetActive(false);

    // --- the developer's panel (hidden unless the build and isShow say otherwise)
    Canvas* cheatCanvas = ui::CreateCanvas("Cheat", kCheatSorting, canvasRoot);
    GameObject* popup = ui::CreateRect("popupCheat", cheatCanvas, Stretch())->Owner();
    CanvasGroup* group = popup->AddComponent<CanvasGroup>();
    // The size follows from the buttons: two columns take 12 + 150 + 16 + 150 + 12 = 340 units,
    // and the second row ends at 96 + 72 = 168 of the 184.
    GameObject* content =
        ui::CreateRect("contentCheat", popup, Anchored({0, 1}, {12, -300}, {340, 184}, {0, 1}))->Owner();
    Image* back = content->AddComponent<Image>();
    back->SetSprite(Sprite::RoundedRect(Color{0.1f, 0.1f, 0.14f, 0.82f}, 18.0f));
    Button* sort = ToolButton("btnSortEmoji", content, {12, -12}, "Arrange");
    Button* hide = ToolButton("btnHideShowCheat", content, {178, -12}, "Hide");
    Button* show = ToolButton("btnOnOffShow", content, {12, -96}, "UI");
    Button* next = ToolButton("btnOnOffObjectNext", content, {178, -96}, "Next");
    // Hangs 8 units below the 184-high panel. As a child of that panel it disappears along with
    // it.
    GameObject* chooser =
        ui::CreateRect("objGetObjectNext", content, Anchored({0, 1}, {0, -192}, {340, 172}, {0, 1}))->Owner();
    chooser->AddComponent<Image>()->SetSprite(Sprite::RoundedRect(Color{0.1f, 0.1f, 0.14f, 0.82f}, 18.0f));
    IntInputField* field =
        ui::CreateIntInputField("inputField", chooser, Anchored({0, 1}, {12, -12}, {150, 72}, {0, 1}),
                                Sprite::RoundedRect(Color::White(), 12.0f), Color::White(), 36.0f, "0-11");
    Button* get = ToolButton("btnGetObjectNext", chooser, {178, -12}, "Set");
    Text* selected =
        ui::CreateText("txtObjectSelected", chooser, Anchored({0, 0}, {12, 14}, {316, 60}, {0, 0}),
                       "Pick a level, 0-11", 30.0f, Color::White(), TextAlign::Left);
    chooser->SetActive(false);
    // Hides the whole tool panel at the start. The chooser was switched off on its own just
    // before, so showing the panel doesn't open the chooser as well.
    popup->SetActive(false);
    // Lives on the helpers object and not on the popup, so it can run while the popup is hidden.
    Cheat* cheat = helpers->AddComponent<Cheat>();
    cheat->popupCheat = popup;
    cheat->contentCheat = content;
    // The object is copied in from the caller as it is now, so the in-game panel has to be found
    // before BuildGameHelpers is called.
    cheat->uiGo = uiGo;
    cheat->objectMovement = movement;
    cheat->btnSortEmoji = sort;
    cheat->btnHideShowCheat = hide;
    cheat->btnOnOffShow = show;
    cheat->popupCanvas = group;
    cheat->inputField = field;
    cheat->btnOnOffObjectNext = next;
    cheat->btnGetObjectNext = get;
    cheat->objGetObjectNext = chooser;
    cheat->txtObjectSelected = selected;
}

// Builds the home screen's tool buttons. Call it after the screen's other parts are in place,
// because it collects the root's children as they stand at that moment.
void BuildHomeCheat(GameObject* canvasRoot, GameObject* playButton)
{
    Canvas* canvas = ui::CreateCanvas("HomeCheat", kCheatSorting, canvasRoot);
    // Kept apart from the buttons, which start inactive, so that HomeCheat itself stays active.
    GameObject* holder = GameObject::Create("HomeCheatTools", canvas->Owner());
    Button* hideCheat = ToolButton("btnHideCheat", canvas->Owner(), {12, -250}, "Tools");
    CanvasGroup* hideGroup = hideCheat->Owner()->AddComponent<CanvasGroup>();
    // The UI and Play buttons are children of the Tools button: their positions are measured from
    // its corner, each 84 units (72 high plus a gap of 12) below the last, and hiding it hides
    // them too.
    Button* ui = ToolButton("btnOnOffUIHome", hideCheat->Owner(), {0, -84}, "UI");
    Button* play = ToolButton("btnOnOffBtnPlay", hideCheat->Owner(), {0, -168}, "Play");
    hideCheat->Owner()->SetActive(false);
    HomeCheat* cheat = holder->AddComponent<HomeCheat>();
    cheat->btnHideCheat = hideCheat;
    cheat->btnOnOffUIHome = ui;
    cheat->btnOnOffBtnPlay = play;
    cheat->canvasBtnHideCheat = hideGroup;
    // The play button may be null; the cheat then simply gets no group for it.
    if (playButton)
    {
        CanvasGroup* g = playButton->GetComponent<CanvasGroup>();
        // A group that is already there is reused, so its settings survive and the object doesn't
        // end up with two.
        cheat->btnPlayCanvas = g ? g : playButton->AddComponent<CanvasGroup>();
    }
    // Gives each direct child of the root a canvas group, adding one where it is lacking, so the
    // tool can handle the whole screen through one list.
    for (size_t i = 0; i < canvasRoot->ChildCount(); ++i)
    {
        GameObject* child = canvasRoot->Child(i);
        // The tools' own canvas stays out of the list; otherwise hiding the screen would hide the
        // buttons needed to bring it back.
        if (child == canvas->Owner()) continue;
        CanvasGroup* g = child->GetComponent<CanvasGroup>();
        cheat->canvasGroups.push_back(g ? g : child->AddComponent<CanvasGroup>());
    }
}

// Builds the star prompt that rises from the bottom. RateManager runs it and receives the parts
// through its fields, while clicks on the stars, Submit and the close button are tied to its
// methods here.
GameObject* BuildRatePopup(GameObject* canvasRoot)
{
    using Zeph::Rate::ButtonScale;
    using Zeph::Rate::RateManager;
    namespace look = popupui::look;
    Canvas* canvas = ui::CreateCanvas("PanelRating", kRateSorting, canvasRoot);
    GameObject* root = canvas->Owner();
    CanvasGroup* group = root->AddComponent<CanvasGroup>();
    group->SetAlpha(0.0f);
    Button* backdrop =
        ui::CreateButton("btnBackdrop", root, Stretch(), nullptr, Color{0.06f, 0.03f, 0.10f, 0.6f});

    // The panel rises from the bottom edge: at rest its bottom sits on the screen's.
    RectTransform* container =
        ui::CreateRect("container", root, ui::RectDef{{0.5f, 0}, {0.5f, 0}, {0, 0}, {1080, 852}, {0.5f, 0}});
    // The card takes raycasts, so a press beside a star lands on it and not on the backdrop button
    // behind.
    ui::CreateImage("Card", container, Stretch(),
                    Sprite::RoundedRect(look::kCard, 60.0f, look::kCardBorder, 8.0f))
        ->SetRaycastTarget(true);
    // Groups the two heading lines, so they can be moved or hidden as one.
    GameObject* title =
        ui::CreateRect("titleObject", container, Anchored({0.5f, 1}, {0, -60}, {960, 220}))->Owner();
    popupui::Label("Title", title, Anchored({0.5f, 1}, {0, 0}, {960, 100}), "Enjoying CatJar?", 70.0f,
                   look::kTitle, true);
    popupui::Label("Subtitle", title, Anchored({0.5f, 1}, {0, -110}, {960, 70}),
                   "Tap a star to rate the game", 42.0f, look::kSoftInk);
    // An empty marker 150 units below the panel's top, passed to RateManager as a position to use.
    RectTransform* topPoint = ui::CreateRect("topPoint", container, Anchored({0.5f, 1}, {0, -150}, {10, 10}));
    RectTransform* row = ui::CreateRect("starRow", container, Anchored({0.5f, 1}, {0, -320}, {900, 170}));

    // Added before the stars are made, since each star's listener is bound to it.
    RateManager* rate = root->AddComponent<RateManager>();
    for (int i = 0; i < 5; ++i)
    {
        // Spreads the stars evenly about the middle: -360, -180, 0, 180 and 360. At 160 wide each
        // they span 880 of the row's 900 units.
        const float x = -360.0f + 180.0f * static_cast<float>(i);
        Button* star = ui::CreateButton("Star" + std::to_string(i + 1), row, Centered({x, 0}, {160, 160}),
                                        Sprite::Circle(look::kWell), Color::White());
        ui::CreateText("Off", star, Stretch(14.0f), "\xE2\x98\x86", 110.0f, look::kCardBorder);
        // The lit star lies over the outline and starts off, so lighting a star means activating
        // this object while the outline stays where it is.
        Text* on = ui::CreateText("On", star, Stretch(14.0f), "\xE2\xAD\x90", 100.0f);
        on->SetFont("Emoji");
        on->Owner()->SetActive(false);
        // Pushed from left to right, so an index in this list is the same one OnStarClick
        // receives.
        rate->starsOn.emplace_back(on->Owner());
        star->Owner()->AddComponent<ButtonScale>();
        // The index is captured by value because the loop variable is gone by the time of a click.
        // It counts from 0, so the object named Star5 reports 4.
        star->onClick.AddListener(rate, [i](RateManager& r) { r.OnStarClick(i); });
    }

    // Has the same anchor and offset as the star row, so the two would overlap if shown in place
    // together; it starts hidden.
    GameObject* feedback =
        ui::CreateRect("feedbackObj", container, Anchored({0.5f, 1}, {0, -320}, {960, 330}))->Owner();
    popupui::Label("Ask", feedback, Anchored({0.5f, 1}, {0, 0}, {960, 80}), "What could we do better?", 50.0f,
                   look::kInk, true);
    Image* box = ui::CreateImage("Box", feedback, Anchored({0.5f, 1}, {0, -100}, {900, 200}),
                                 Sprite::RoundedRect(Color::White(), 30.0f, look::kCardBorder, 4.0f));
    Text* hint = ui::CreateText("Hint", box, Stretch(30.0f),
                                "Too hard, too easy, a piece you miss? Your stars tell us.", 38.0f,
                                look::kSoftInk, TextAlign::TopLeft);
    hint->SetWrap(true);
    feedback->SetActive(false);

    // Submit: grey until a star is chosen.
    Image* grey = ui::CreateImage("objSubmitGray", container, Anchored({0.5f, 0}, {0, 70}, {520, 130}),
                                  Sprite::RoundedRect(Color{0.78f, 0.76f, 0.74f, 1}, 65.0f));
    popupui::Label("Label", grey, Stretch(), "Submit", 54.0f, Color::White(), true);
    Button* green = popupui::MainButton("objSubmitGreen", container, Anchored({0.5f, 0}, {0, 70}, {520, 130}),
                                        "Submit", popupui::ButtonLook::Primary, 54.0f);
    green->onClick.AddListener(rate, &RateManager::Submit);
    green->Owner()->SetActive(false);

    rate->starRow = row;
    rate->feedbackObj = feedback;
    rate->titleObject = title;
    rate->container = container;
    rate->topPoint = topPoint;
    rate->canvas = canvas;
    rate->canvasGroup = group;
    rate->btnBackdrop = backdrop;
    // A way out that shows, and the one Escape and B take (the backdrop is under the card).
    Button* close = popupui::CloseButton("btnClose", container);
    // Replaces the position CloseButton chose with one 36 units left of and 36 below its anchor.
    close->Owner()->Rect()->SetAnchoredPosition(Vec2{-36.0f, -36.0f});
    close->onClick.AddListener(rate, &RateManager::HidePopup);
    rate->btnClose = close;
    rate->objSubmitGray = grey->Owner();
    rate->objSubmitGreen = green->Owner();
    // The prompt is now hidden in three ways: alpha 0, canvas disabled and object inactive.
    // Showing it means undoing all three.
    canvas->SetEnabled(false);
    root->SetActive(false);
    return root;
}

// Builds the two-step star panel in the shared popup frame. Both steps fill the same card, and the
// panel gets its stars, buttons and steps through its fields; no click is tied to an action in
// this function.
GameObject* BuildPanelRating(GameObject* canvasRoot)
{
    using namespace popupui;
    PopupFrame f = BeginPopup("panelStarRating", canvasRoot, kRateSorting, {0.0f, 40.0f}, {900.0f, 900.0f},
                              "Rate CatJar");
    PanelRating* panel = f.root->AddComponent<PanelRating>();
    Attach(f, *panel);
    panel->_goldStar = Sprite::Emoji("\xE2\xAD\x90", 150.0f);
    panel->_silverStar = panel->_goldStar; // drawn as a soft silhouette (silverColor)

    // --- the stars
    GameObject* step1 = ui::CreateRect("_step1", f.card, Stretch())->Owner();
    Label("Ask", step1, Centered({0, 250}, {780, 70}), "Enjoying the game? Tap a star.", 44.0f,
          look::kSoftInk);
    for (int i = 0; i < 5; ++i)
    {
        // Five stars 165 apart, from -330 to 330; at 150 wide they span 810 of the card's 900
        // units.
        const float x = -330.0f + 165.0f * static_cast<float>(i);
        Button* star = ui::CreateButton("Star" + std::to_string(i + 1), step1, Centered({x, 90}, {150, 150}),
                                        panel->_silverStar, panel->silverColor);
        star->Owner()->AddComponent<Zeph::Rate::ButtonScale>();
        // Kept in left-to-right order, so a star's place in the array gives its rating less one.
        panel->_btnArray.emplace_back(star);
    }
    panel->_btnRate =
        MainButton("_btnRate", step1, Centered({0, -110}, {480, 124}), "Rate", ButtonLook::Primary, 56.0f);
    panel->_btnLater =
        MainButton("_btnLater", step1, Centered({-200, -285}, {340, 110}), "Later", ButtonLook::Quiet, 46.0f);
    panel->_btnNever =
        MainButton("_btnNever", step1, Centered({200, -285}, {340, 110}), "Never", ButtonLook::Quiet, 46.0f);

    // --- the feedback step
    GameObject* step2 = ui::CreateRect("_step2", f.card, Stretch())->Owner();
    ui::CreateImage("Note", step2, Centered({0, 210}, {150, 150}), Sprite::Emoji("\xF0\x9F\x92\x8C", 150.0f))
        ->SetRaycastTarget(false);
    Text* sorry =
        Label("Sorry", step2, Centered({0, 20}, {760, 170}),
              "Sorry we missed a star! What would make the game better for you?", 44.0f, look::kInk, true);
    sorry->SetWrap(true);
    panel->_btnGiveFeedback = MainButton("_btnGiveFeedback", step2, Centered({0, -140}, {520, 124}),
                                         "Give feedback", ButtonLook::Primary, 52.0f);
    panel->_btnNoThanks = MainButton("_btnNoThanks", step2, Centered({0, -290}, {400, 110}), "No thanks",
                                     ButtonLook::Quiet, 46.0f);
    // Step one is the opening view. Both steps cover the same area, so this one stays off until
    // the panel changes over.
    step2->SetActive(false);

    // Hangs on the card and not on a step, so it remains in reach through both.
    panel->_btnClose = CloseButton("_btnClose", f.card);
    panel->_step1 = step1;
    panel->_step2 = step2;

    // Its review outlives the panel, which closes while the store may still be answering.
    GameObject::Create("InAppReview", canvasRoot)->AddComponent<InAppReview>();
    return f.root;
}

} // namespace scenes
