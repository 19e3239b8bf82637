// The home scene's guided tours: the shop tour that ends with a free background, and the tour of
// the Challenge tab. The steps are the scene's to drive; TutStore also drives them itself from
// what the player does (the shop opening, its background tab, the Challenge tab).
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "platform/ui/Graphic.h"

namespace platform
{
class Button;
class ScrollRect;
} // namespace platform

class Shop;

class TutStore : public platform::Component
{
public:
    platform::Handle<Shop> shop;
    platform::Handle<platform::Button> btnFree;
    platform::Handle<platform::Canvas> btnBgShop;
    platform::Handle<platform::Canvas> btnItemBgShop;
    platform::Handle<platform::Canvas> btnStore;
    platform::Handle<platform::GameObject> fakeLightBtnStore;
    platform::Handle<platform::GameObject> tut;
    platform::Handle<platform::GameObject> tut1;
    platform::Handle<platform::GameObject> tut2;
    platform::Handle<platform::GameObject> tut3;
    platform::Handle<platform::GameObject> handTut1;
    platform::Handle<platform::ScrollRect> scrollRectBG;
    platform::Handle<platform::GameObject> tutChallengePanel;
    platform::Handle<platform::GameObject> imageLightBtnChallenge;
    platform::Handle<platform::Canvas> canvasBtnChallenge;
    platform::Handle<platform::Canvas> canvasBtnLevel; // none while the level list has no buttons
    platform::Handle<platform::GameObject> handBtnChallenge;
    platform::Handle<platform::GameObject> handBtnLevel;
    platform::Handle<platform::ScrollRect> scrollRect;
    // The Challenge tour's bubbles: the tab's, and the first level's, which goes next to it.
    platform::Handle<platform::GameObject> noteChallenge;
    platform::Handle<platform::GameObject> noteLevel;
    static inline bool isTutChallenge = false;
    // Tests turn this on to run the tours in a headless app.
    static inline bool runHeadless = false;

    static TutStore* Ins();

    void ActiveTut1();
    void DeActiceTut1();
    void ActiveTut2();
    void ActiveTut3();
    void DoneTut();
    void OnClickedBtnFreeBG();
    void ActiveTutChallenge();
    void DoneTutChallenge0();
    void ActiveTutChallenge1();
    void DoneTutChallenge1();
    // The first level's button was tapped: the Challenge tour's last step is done.
    void OnLevelChosen();

    // Which tour this home screen runs (decided on its first frame).
    enum class Tour
    {
        None,
        Shop,
        Challenge,
    };
    Tour TourOfThisScreen() const { return m_tour; }
    int Step() const { return m_step; }

protected:
    void OnCreated() override;
    void OnStarted() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    Tour m_tour = Tour::None;
    int m_step = 0; // 0: waiting to start; then the tour's steps
};
