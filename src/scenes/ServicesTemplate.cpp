#include "scenes/ServicesTemplate.h"

#include "ads/AdmobAOAManager.h"
#include "ads/AdmobBannerLoader.h"
#include "ads/AdmobManager.h"
#include "ads/AdsConsentController.h"
#include "ads/AdsManager.h"
#include "ads/MrecBannerController.h"
#include "ads/NativeBannerController.h"
#include "boosters/GamePanel.h"
#include "connectivity/PanelNoInternet.h"
#include "notifications/NotificationManager.h"
#include "platform/anim/Animator.h"
#include "platform/app/App.h"
#include "platform/core/Engine.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBuild.h"
#include "services/AnalyticsManager.h"
#include "services/AppsFlyerManager.h"
#include "services/Bootstrapper3rd.h"
#include "services/FirebaseManager.h"
#include "services/RemoteConfigControl.h"
#include "state/StoreNotice.h"
#include "ui/PopupBuild.h"

using namespace platform;
using platform::ui::Anchored;
using platform::ui::Stretch;

namespace scenes
{

namespace
{
// Above every screen and popup of the game.
constexpr int kIntersFakeSortingOrder = 500;

// The fake interstitial: a dark full-screen panel that swallows taps, the MREC drawn by the SDK in
// its middle, and a close button that appears after a delay.
void BuildIntersFake(GameObject* parent, AdsManager* ads)
{
    GameObject* canvasObject = GameObject::Create("IntersFake", parent);
    Canvas* canvas = canvasObject->AddComponent<Canvas>();
    canvas->SetSortingOrder(kIntersFakeSortingOrder);
    canvas->SetUpRootRect();

    Image* panel =
        ui::CreateImage("PanelIntersFake", canvas, Stretch(), nullptr, Color{0.05f, 0.05f, 0.08f, 0.92f});
    ui::CreateText("Label", panel, Anchored({0.5f, 1.0f}, {0, -260}, {900, 90}), "Advertisement", 44.0f,
                   Color{1, 1, 1, 0.7f});
    Button* close =
        ui::CreateButton("BtnCloseMrecFake", panel, Anchored({1.0f, 1.0f}, {-70, -70}, {110, 110}),
                         Sprite::Circle(Color::White(), Color{0, 0, 0, 0.3f}, 4.0f), Color::White(), "X",
                         56.0f, Color::Black());
    close->onClick.AddListener(ads, &AdsManager::CloseIntersFake_OnClick);
    close->Owner()->SetActive(false);
    panel->Owner()->SetActive(false);
    ads->_panelIntersFake = panel->Owner();
    ads->_btnCloseMrecFake = close->Owner();
}
// Below the popups (they carry MRECs over the zone) and above the screens.
constexpr int kBannerZoneSortingOrder = 90;

// The secondary network's objects: app-open ads, full-screen backfill with its collapsible banner,
// the native banner overlay with the zone it reserves, and the MREC banner zone.
void BuildSecondaryAds(GameObject* root)
{
    GameObject::Create("AdmobAOAManager", root)->AddComponent<AdmobAOAManager>();

    GameObject* admobObject = GameObject::Create("AdmobManager", root);
    AdmobManager* admob = admobObject->AddComponent<AdmobManager>();
    AdmobBannerLoader* collapsible =
        GameObject::Create("BannerCollapsible", admobObject)->AddComponent<AdmobBannerLoader>();
    collapsible->_isCollapsible = true;
    admob->_bannerCollapsible = collapsible;

    Canvas* zoneCanvas = GameObject::Create("BannerZoneCanvas", root)->AddComponent<Canvas>();
    zoneCanvas->SetSortingOrder(kBannerZoneSortingOrder);
    zoneCanvas->SetUpRootRect();

    GameObject* nativeObject = GameObject::Create("NativeBannerController", root);
    NativeBannerController* native = nativeObject->AddComponent<NativeBannerController>();
    GameObject* viewObject = GameObject::Create("NativeBannerAdView", nativeObject);
    native->_nativeAdsBannerView = viewObject->AddComponent<NativeBannerAdView>();
    viewObject->SetActive(false);
    // The strip the overlay covers; it swallows taps so nothing under the ad reacts to them.
    Image* zone = ui::CreateImage("NativeBannerZone", zoneCanvas,
                                  ui::RectDef{{0, 0}, {1, 0}, {0, 0}, {0, 230}, {0.5f, 0}}, nullptr,
                                  Color{0.08f, 0.08f, 0.11f, 1.0f});
    zone->SetRaycastTarget(true);
    zone->Owner()->SetActive(false);
    native->_nativeBannerZone = zone->Owner();

    GameObject* mrecObject = GameObject::Create("MrecBannerController", root);
    MrecBannerController* mrec = mrecObject->AddComponent<MrecBannerController>();
    Image* mrecZone = ui::CreateImage("MrecBannerZone", zoneCanvas,
                                      ui::RectDef{{0, 0}, {1, 0}, {0, 0}, {0, 750}, {0.5f, 0.5f}}, nullptr,
                                      Color{0.08f, 0.08f, 0.11f, 0.96f});
    mrecZone->SetRaycastTarget(true);
    mrecZone->Owner()->SetActive(false);
    mrec->_mrecBannerZone = mrecZone->Owner();
    mrec->_nativeBannerRect = mrecZone->Owner()->Rect();
    mrec->_canvasRect = zoneCanvas->Owner()->Rect();
}
// Above every screen and popup of the game, under the sandbox's test ads.
constexpr int kNoInternetSortingOrder = 1000;

void BuildNoInternet(GameObject* root)
{
    GameObject* holder = GameObject::Create("PanelNoInternet", root);
    Canvas* canvas = holder->AddComponent<Canvas>();
    canvas->SetSortingOrder(kNoInternetSortingOrder);
    canvas->SetUpRootRect();
    popupui::PopupFrame frame = popupui::BeginPopup("content", canvas, kNoInternetSortingOrder, {0, 40},
                                                    {860, 760}, "No internet connection");
    frame.dim->SetAlpha(0.78f);
    if (frame.title) frame.title->SetFontSize(62.0f); // one line on the card
    frame.dim->SetRaycastTarget(true);                // nothing behind it takes a tap
    ui::CreateText("Icon", frame.card, Anchored({0.5f, 1}, {0, -180}, {240, 200}), "\xF0\x9F\x93\xB6", 150.0f)
        ->SetFont("Emoji");
    ui::CreateText("Cross", frame.card, Anchored({0.5f, 1}, {70, -270}, {110, 110}), "\xE2\x9D\x8C", 70.0f)
        ->SetFont("Emoji");
    Text* line =
        popupui::Label("txtDes", frame.card, Anchored({0.5f, 1}, {0, -410}, {740, 130}),
                       "CatJar needs a connection to play. Check your Wi-Fi or network, and the game goes "
                       "on by itself.",
                       40.0f, popupui::look::kSoftInk);
    line->SetWrap(true);
    Button* ok = popupui::MainButton("btnOk", frame.card, Anchored({0.5f, 0}, {0, 60}, {560, 130}),
                                     "Wi-Fi settings", popupui::ButtonLook::Primary, 50.0f);
    PanelNoInternet* panel = holder->AddComponent<PanelNoInternet>();
    panel->_content = frame.root;
    panel->_btnOk = ok;
    panel->_anim = frame.animator;
}
} // namespace

GameObject* BuildServicesTemplate(bool withScreen)
{
    Scene& prefabs = Engine::Current().PrefabScene();
    if (GameObject* built = prefabs.Find(Bootstrapper3rd::kServicesResource)) return built;
    GameObject* root = GameObject::CreateIn(prefabs, Bootstrapper3rd::kServicesResource);
    GameObject::Create("RemoteConfigControl", root)->AddComponent<RemoteConfigControl>();
    GameObject::Create("FirebaseManager", root)->AddComponent<FirebaseManager>();
    GameObject::Create("AnalyticsManager", root)->AddComponent<AnalyticsManager>();
    GameObject::Create("AppsFlyerManager", root)->AddComponent<AppsFlyerManager>();

    GameObject* adsObject = GameObject::Create("AdsManager", root);
    AdsManager* ads = adsObject->AddComponent<AdsManager>();
    ads->_typeAds = TypeAds::Inters | TypeAds::Rewarded | TypeAds::Banner | TypeAds::Mrec;
    // A fake interstitial freezes the game behind an MREC for seconds: not worth the annoyance.
    ads->_isShowMRECWhenIntersFailed = false;
    ads->_isUseAdmobIntersBackFill = true;
    ads->_isUseAdmobRewardBackFill = true;
    BuildIntersFake(adsObject, ads);
    BuildSecondaryAds(root);
    BuildNoInternet(root);
    GameObject::Create("NotificationHelper", root)->AddComponent<NotificationHelper>();
    GameObject::Create("NotificationManager", root)->AddComponent<NotificationManager>();
    GameObject::Create("StoreWriteWatch", root)->AddComponent<StoreWriteWatch>();

    // After the ad service: it starts the ads, and the ad service must be there by then.
    AdsConsentController* consent =
        GameObject::Create("AdsConsentController", root)->AddComponent<AdsConsentController>();
    consent->freezeGame = withScreen;
    return root;
}

void RegisterServices(App& app)
{
    BuildServicesTemplate(app.WindowPlay());
    Bootstrapper3rd::Execute();
    // The stores have logged what went wrong; the player hears it once, on screen.
    if (std::string notice = StoreLossNotice(); !notice.empty())
        if (AdsManager* ads = AdsManager::Instance.Get()) ads->ShowMessage(notice);
    GamePanel::showInterstitial =
        [](std::function<void()> done, const std::string& placement, bool ignoreCapping)
    {
        if (AdsManager* ads = AdsManager::Instance.Get())
            ads->ShowInterstitial(std::move(done), placement, ignoreCapping);
        else if (done)
            done();
    };
}

} // namespace scenes
