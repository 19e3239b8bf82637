/*
 * Builds the opening scene's canvas with its art and slider, and hands the slider to a FlashScene
 * component. The first build after registration can also switch on the loading panel that
 * GlobalConfig refers to, so CreateRunObjects has to run before it for the panel to appear. A
 * file-level flag limits that to one build, and registering the scene resets it.
 */
#include "scenes/SplashScene.h"

#include "platform/app/App.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiBuild.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "ui/FlashScene.h"
#include "ui/PanelLoading.h"

using namespace platform;
using platform::ui::Centered;
using platform::ui::Stretch;

namespace scenes
{

namespace
{
// The loading panel's first start belongs to the app's first scene only.
bool g_firstStartClaimed = false;
} // namespace

void BuildSplashScene(Scene&)
{
    Canvas* canvas = ui::CreateCanvas("Canvas", 0);
    GameObject* root = canvas->Owner();
    ui::CreateImage("Backdrop", root, Stretch(),
                    Sprite::VerticalGradient(Color::Hex(0xFFD9A8), Color::Hex(0xFF9F8E)));
    Text* title =
        ui::CreateText("Title", root, Centered({0, 420}, {1000, 220}), "CatJar", 190, Color::Hex(0x5A2E4A));
    title->SetStyle(FontStyle::Bold);
    title->SetOutline(Color::White(), 8);
    ui::CreateImage("Cat", root, Centered({0, 60}, {360, 360}), Sprite::Emoji("🐱", 360))
        ->SetRaycastTarget(false);
    Slider* slider = ui::CreateSlider("slider", root, Centered({0, -400}, {760, 40}), Color{1, 1, 1, 0.55f},
                                      Color::Hex(0xFF6F91));
    FlashScene* flash = root->AddComponent<FlashScene>();
    flash->slider = slider;

    App* app = App::Current();
    // With a startScene of 0 or more the flag stays unclaimed and the panel is left alone.
    if (!g_firstStartClaimed && app && app->GetOptions().startScene < 0)
    {
        // Claimed before the lookups, so a missing config or panel uses up the first start too.
        g_firstStartClaimed = true;
        if (GlobalConfig* config = GlobalConfig::Ins())
            if (GameObject* loading = config->panelLoading.Get())
            {
                // Set while the panel is still inactive, so the flag is in place when activation
                // starts the panel.
                if (PanelLoading* panel = loading->GetComponent<PanelLoading>()) panel->runFirstStart = true;
                loading->SetActive(true);
            }
    }
}

void RegisterSplashScene(App& app)
{
    g_firstStartClaimed = false;
    app.GetEngine().RegisterScene(kSceneSplash, "Splash", BuildSplashScene);
}

} // namespace scenes
