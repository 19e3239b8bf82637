// The "Services" template (the long-lived service objects) and the start-up step that brings it
// to life before the first scene.
#pragma once

namespace platform
{
class App;
class GameObject;
} // namespace platform

namespace scenes
{

// Builds the template into the prefab scene (once per app), runs the static start-up step
// (Bootstrapper3rd) and points the game's ad hooks at the ad service. Call before any scene loads.
void RegisterServices(platform::App& app);

// The template in the prefab scene: RemoteConfigControl, FirebaseManager, AnalyticsManager,
// AppsFlyerManager, AdsManager with the fake-interstitial panel, and the ad consent controller
// (which freezes the game behind its form only when there is a screen to show it on).
platform::GameObject* BuildServicesTemplate(bool withScreen);

} // namespace scenes
