/*
 * Assembles the objects that live in the persistent scene for the whole run. CreateRunObjects
 * fills a GlobalConfig on an inactive object, links it to a separately built loading panel, adds
 * the timers beneath it and activates it last, when the data is in place. Calendar and timer data
 * come from JSON files, and a failed load is logged and replaced by an empty list, so startup
 * continues without it.
 */
#include "scenes/StartUp.h"

#include "core/DesignData.h"
#include "daily/DailyCalendar.h"
#include "daily/TimerConfig.h"
#include "platform/app/App.h"
#include "platform/core/Singleton.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBuild.h"
#include "scenes/GameScene.h"
#include "scenes/PiecePrefabs.h"
#include "scenes/ShopBuilder.h"
#include "shop/DataSkinInfo.h"
#include "state/GlobalConfig.h"
#include "ui/PanelLoading.h"

using namespace platform;
using platform::ui::Anchored;
using platform::ui::Centered;
using platform::ui::Stretch;

namespace scenes
{

namespace
{
// Only a missing result counts as failure and is logged with the loader's error text. A file that
// loads with no days also gives an empty vector, but silently.
std::vector<DailyData> LoadCalendar(const App& app)
{
    std::string error;
    std::string path = app.GetPaths().Data("daily.json");
    auto days = LoadDailyCalendar(path, static_cast<int>(DesignData::Get().backgrounds.size()), &error);
    if (!days)
    {
        LogError("DATA: " + error + " (the daily calendar is empty)");
        return {};
    }
    return *days;
}

std::vector<TimerItem> LoadTimers(const App& app)
{
    std::string error;
    auto timers = TimerConfig::LoadList(app.GetPaths().Data("timers.json"), &error);
    if (!timers)
    {
        LogError("DATA: " + error + " (no timers run)");
        return {};
    }
    return *timers;
}

// Creation order is drawing order here: the warm images first, then the backdrop that hides them,
// then the art and the bar. The panel is returned active, and the caller hides it.
GameObject* BuildLoadingPanel(Scene& scene)
{
    Canvas* canvas = ui::CreateCanvasIn(scene, "PanelLoading", kLoadingPanelSortingOrder);
    GameObject* o = canvas->Owner();
    // Behind the backdrop: the shop's glyphs are drawn here, out of sight, while the bar runs.
    std::vector<Handle<Image>> warm;
    // Eight slots 120 units apart run from x = -420 to -420 + 7 * 120 = 420, which centres the
    // row.
    for (int i = 0; i < 8; ++i)
    {
        Image* image =
            ui::CreateImage("Warm" + std::to_string(i), o, Centered({-420.0f + i * 120.0f, 0}, {96, 96}));
        image->SetRaycastTarget(false);
        warm.emplace_back(image);
    }
    ui::CreateImage("Backdrop", o, Stretch(),
                    Sprite::VerticalGradient(Color::Hex(0xFFD9A8), Color::Hex(0xFF9F8E)));
    Text* title =
        ui::CreateText("Title", o, Centered({0, 420}, {1000, 220}), "CatJar", 190, Color::Hex(0x5A2E4A));
    title->SetStyle(FontStyle::Bold);
    title->SetOutline(Color::White(), 8);
    ui::CreateImage("Cat", o, Centered({0, 60}, {360, 360}), Sprite::Emoji("🐱", 360))
        ->SetRaycastTarget(false);
    ui::CreateText("Hint", o, Centered({0, -520}, {900, 80}), "Loading...", 52, Color::Hex(0x5A2E4A));

    const float width = 760.0f;
    // The bar is 24 wider and 24 higher than the 760 by 40 fill, leaving a 12-unit rim of track on
    // each side.
    RectTransform* bar = ui::CreateRect("Bar", o, Centered({0, -400}, {width + 24, 64}));
    ui::CreateImage("Track", bar, Stretch(),
                    Sprite::RoundedRect(Color{1, 1, 1, 0.55f}, 32, Color::Hex(0x8A4B6A), 5));
    Image* fill = ui::CreateImage("Fill", bar, Centered({0, 0}, {width, 40}),
                                  Sprite::RoundedRect(Color::Hex(0xFF6F91), 20), Color::White());
    // Filled mode reveals part of the image and leaves its rect at full width, so the icon, a
    // child of the fill, can start at -760 / 2 = -380, the bar's left end.
    fill->SetFilled(true);
    fill->SetFillMethod(FillMethod::Horizontal);
    fill->SetFillOrigin(0);
    fill->SetFillAmount(0.0f);
    fill->SetRaycastTarget(false);
    // The icon rides the fill's edge: both move from the bar's start to its end together.
    RectTransform* icon = ui::CreateRect("iconEmoji", fill, Centered({-width * 0.5f, 8}, {110, 110}));
    ui::CreateImage("Glyph", icon, Stretch(), Sprite::Emoji("🍓", 110))->SetRaycastTarget(false);

    PanelLoading* panel = o->AddComponent<PanelLoading>();
    panel->_imgFillLoading = fill;
    panel->iconEmoji = icon;
    panel->warmImages = std::move(warm);
    panel->warmGlyphs = ShopGlyphs();
    return o;
}
} // namespace

void CreateRunObjects(App& app)
{
    // The existing singleton is the once-only guard; without it a second call would build another
    // loading panel and another set of timers.
    if (Singleton<GlobalConfig>::Find()) return;
    Engine& engine = app.GetEngine();
    // The catalogue, the backgrounds and the calendar must be there before GlobalConfig starts
    // up: it reads them for the developer grants, the ownership flags and the day rollover.
    GameObject* object = GameObject::CreateIn(engine.PersistentScene(), "GlobalConfig");
    // Kept inactive while its fields are filled, which holds back GlobalConfig's start-up until
    // the last line of this function.
    object->SetActive(false);
    GlobalConfig* config = object->AddComponent<GlobalConfig>();
    config->ManagerSkin = BuildSkinCatalogue();
    config->isCheatGame = app.GetOptions().developer;
    // Appended in catalogue order, so spritesBG[i] belongs to background i in DesignData.
    for (size_t i = 0; i < DesignData::Get().backgrounds.size(); ++i)
        config->spritesBG.push_back(BackgroundSpriteFor(static_cast<int>(i)));
    // Copied after the loop has filled the list; any earlier and the previews would be empty.
    config->spritesBGPreview = config->spritesBG;
    config->dailyToday = LoadCalendar(app);

    GameObject* loading = BuildLoadingPanel(engine.PersistentScene());
    loading->SetActive(false);
    config->panelLoading = loading;

    // Created under the still inactive object, so listTimer is set before TimerConfig becomes
    // active.
    GameObject* timers = GameObject::Create("TimerConfig", object);
    timers->AddComponent<TimerConfig>()->listTimer = LoadTimers(app);
    object->SetActive(true);
}

} // namespace scenes
