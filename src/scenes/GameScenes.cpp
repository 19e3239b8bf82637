#include "scenes/GameScenes.h"

#include "platform/app/App.h"
#include "scenes/GameScene.h"
#include "scenes/HomeScene.h"
#include "scenes/ServicesTemplate.h"
#include "scenes/SplashScene.h"
#include "scenes/StartUp.h"
#include "ui/Accessibility.h"
#include "ui/MenuFocus.h"
#include "ui/PanelPaused.h"

namespace scenes
{

void RegisterGame(platform::App& app)
{
    // The run's objects come first: every scene reads GlobalConfig from its first frame.
    CreateRunObjects(app);
    Accessibility::Apply(); // the player's motion, text size and focus choices, before any frame
    RegisterSplashScene(app);
    RegisterHomeScene(app);
    RegisterGameScene(app);
    RegisterServices(app);
    app.AddStartHook([](platform::App&) { menufocus::Install(); });
    // With a window the app can lose the focus; headless runs are driven by their own clock.
    if (app.WindowPlay() || app.GetOptions().openPopup == "paused")
        app.AddStartHook(
            [](platform::App& a)
            {
                PanelPaused* paused = InstallFocusPause();
                if (a.GetOptions().openPopup == "paused") paused->Show({});
            });
}

} // namespace scenes
