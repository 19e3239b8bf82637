// The star panel: a simpler rating popup with its own keys. Four or five stars ask the store for
// its review and close; fewer open the feedback step. InAppReview asks the store for it.
#pragma once

#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/routine/Routine.h"
#include "platform/ui/Sprite.h"
#include "ui/PopupBase.h"

#include <functional>
#include <vector>

namespace platform
{
class Button;
class GameObject;
class Image;
} // namespace platform

class PanelRating : public PopupBase
{
public:
    static constexpr const char* kIsCalledShowRate = "PanelRating_IsCallShowRate";
    static constexpr const char* kIsCalledShowRateFirst = "IsCalledShowRateFirst";
    static constexpr const char* kIsRated = "PanelRating_IsRated";

    bool _isForceRateWhenSelect5Star = true;
    platform::Handle<platform::GameObject> _step1;             // the stars
    platform::Handle<platform::GameObject> _step2;             // the feedback step
    std::vector<platform::Handle<platform::Button>> _btnArray; // the five stars, 0-4
    platform::SpriteRef _goldStar;
    platform::SpriteRef _silverStar;
    platform::Handle<platform::Button> _btnRate;
    platform::Handle<platform::Button> _btnLater;
    platform::Handle<platform::Button> _btnNever;
    platform::Handle<platform::Button> _btnClose;
    platform::Handle<platform::Button> _btnNoThanks;
    platform::Handle<platform::Button> _btnGiveFeedback;
    std::function<void()> callLater; // run once the panel has closed
    int _rateCount = 0;              // the chosen star, 0-4
    // The star images' colour for each look: the gold picture as it is, the silver one as a soft
    // silhouette of the same star.
    platform::Color goldColor = platform::Color::White();
    platform::Color silverColor{0.16f, 0.12f, 0.22f, 0.22f};

    PanelRating();

    // Save store, default false.
    static bool IsCalledShowRate();
    static void IsCalledShowRate(bool value);
    static bool IsCalledShowRateFirst();
    static void IsCalledShowRateFirst(bool value);
    bool IsRated() const;
    void IsRated(bool value);

    bool ShowIfSatisfiedCondition(int level, bool isShowImmediate);
    bool ShowIfSatisfiedCondition(bool isShowImmediate);
    void Show();
    void OnShow();
    void OnChooseStar(int star);
    void RateForUs(int rateCount);
    void Hide() { BeforeOuttro(); }
    // Whether star i shows the gold picture.
    bool IsGold(int star) const;

    void AfterOuttroPopup() override;

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    platform::Routine ChooseStar();
    platform::Routine Rate(int rateCount);
    void SetStar(int star, bool gold);
    void RunRate(int rateCount);

    platform::RoutineId m_choose = 0;
    std::vector<bool> m_gold; // per star: the gold look is on
    bool m_reviewing = false; // a review was asked for and the panel is about to close
};

// Asks the store for its in-app review; a failure opens the store's page instead.
class InAppReview : public platform::Component
{
public:
    static inline platform::Handle<InAppReview> Instance; // set when created

    void StartRequestReview();
    // Requests started so far in this run (each may end in the store page).
    int Requests() const { return m_requests; }

protected:
    void OnCreated() override;

private:
    platform::Routine RequestReview();
    int m_requests = 0;
};
