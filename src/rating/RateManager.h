// The rating prompt: five stars slide up; five send the player to the store's review, fewer open a
// feedback step. Whether it was ever called unlocks interstitials, the MREC zone and the ad break.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "platform/routine/Routine.h"
#include "platform/sdk/StoreReviewSdk.h"
#include "platform/tween/Tween.h"
#include "platform/ui/PointerEvents.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform
{
class Button;
class Canvas;
class CanvasGroup;
class GameObject;
class RectTransform;
} // namespace platform

// The store's pages: "market://details?id=" and the app-details web page (data/rating.json),
// both followed by the application id. A desktop opens the web page for either.
struct StoreLinks
{
    static std::string DetailsPage(); // the web page's address before the id
    static std::string ApplicationId();
    // "market://details?id=X" becomes the web page for X; anything else is opened as it is.
    static std::string ForDesktop(const std::string& url);
    static bool Open(const std::string& url);
};

namespace Zeph::Rate
{

class RateManager : public platform::Component
{
public:
    static constexpr const char* kIsCallShowRate = "RateManager_IsCallShowRate";
    static constexpr const char* kIsRated = "RateManager_IsRated";

    static inline std::function<void()> CallBackHide; // run once when hiding ends, then cleared
    static inline bool IsShowing = false;             // set by the caller while the popup is up

    std::vector<platform::Handle<platform::GameObject>> starsOn;
    platform::Handle<platform::RectTransform> starRow;
    platform::Handle<platform::GameObject> feedbackObj;
    platform::Handle<platform::GameObject> titleObject;
    platform::Handle<platform::RectTransform> container;
    platform::Handle<platform::RectTransform> topPoint;
    platform::Handle<platform::Canvas> canvas;
    platform::Handle<platform::CanvasGroup> canvasGroup;
    platform::Handle<platform::Button> btnBackdrop;
    platform::Handle<platform::Button> btnClose; // hides it as a tap beside the card does
    platform::Handle<platform::GameObject> objSubmitGray;
    platform::Handle<platform::GameObject> objSubmitGreen;
    float effectTime = 0.2f; // s, every slide, fade and move
    platform::Sequence sequence1;
    platform::Sequence sequence2;
    bool showFB = false;
    float panelHeight = 852.0f; // canvas units the panel slides
    bool isShowingMrec = false;
    std::optional<platform::sdk::PlayReviewInfo> _playReviewInfo;

    // Settings store, true when not 0; writing flushes at once.
    static bool IsCallShowRate();
    static void IsCallShowRate(bool value);
    static bool IsRated();
    static void IsRated(bool value);

    void ShowPopup();
    void HidePopup();
    void OnStarClick(int value);
    void ShowFeedback();
    void Submit();
    void RateAndReview();
    bool ShowPopupWithLevelCondition(int curLevel, int intervalLevelShow);
    void DirectlyOpen();
    // From HidePopup until the next ShowPopup: taps do nothing.
    bool IsHiding() const { return m_hiding; }
    // The panel has risen into place (keys press its buttons only from then on).
    bool IsRisen() const { return m_risen; }

protected:
    void OnCreated() override;
    void OnStarted() override;
    void OnDestroyed() override;

private:
    platform::Routine InitReview(bool force);
    platform::Routine LaunchReview();
    void EndHide();
    void ResumeAfterShow();

    platform::RoutineId m_preparation = 0;
    bool m_preparing = false;
    bool m_preparationFailed = false;
    bool m_hiding = false;
    bool m_risen = false;
    platform::Vec2 m_starRowRest; // the star row's place on the first step
};

// Creates a rating popup on demand from its template.
class ZephRate : public platform::Component
{
public:
    platform::Handle<platform::GameObject> ratePrefab;
    platform::Handle<platform::GameObject> canvasTrans;
    RateManager* CallRatePopup();
};

// Presses grow the button to _scaleValue.y and releases bring it back to x, in real time.
class ButtonScale : public platform::Component,
                    public platform::IPointerDownHandler,
                    public platform::IPointerUpHandler,
                    public platform::IPointerEnterHandler,
                    public platform::IPointerExitHandler
{
public:
    platform::Handle<platform::GameObject> _tfTarget;
    platform::Vec2 _scaleValue{1.0f, 1.1f};
    float _scaleSpeed = 1.0f; // scale units per second
    bool _playSound = true;
    bool _isDown = false;

    void ScaleUp();
    void ScaleDown();
    void OnPointerDown(platform::PointerEventData& data) override;
    void OnPointerUp(platform::PointerEventData& data) override;
    void OnPointerEnter(platform::PointerEventData& data) override;
    void OnPointerExit(platform::PointerEventData& data) override;

protected:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    void ScaleTo(float to);
    platform::Tween _tween;
};

} // namespace Zeph::Rate
