// The full-screen loading panel: on the app's first start it fills its bar while an app-open ad
// can load, shows the ad and loads the first screen; later it covers the app-open ad shown on a
// return from a long pause. Owned by GlobalConfig's run (persistent scene), drawn above scenes.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "platform/routine/Routine.h"
#include "platform/ui/Graphic.h"

namespace platform
{
class RectTransform;
}

class PanelLoading : public platform::Component
{
public:
    platform::Handle<platform::Image> _imgFillLoading;
    platform::Handle<platform::RectTransform> iconEmoji;
    bool isShowingMrec = false;
    bool isUnscaleTime = false;

    // Set before the panel's first frame by the start-up that owns the run's first screen.
    bool runFirstStart = false;

    static PanelLoading* Ins();

    void LoadingShowAoA();
    platform::Routine LoadGameIE();
    platform::Routine LoadGameShowAoA();

    // True from the first frame of the first start until it has asked for the first scene.
    bool IsFirstStartRunning() const { return m_firstStartRunning; }
    // The bar length in canvas units; the icon travels from -half to +half of it.
    float BarWidth() const;

protected:
    void OnCreated() override;
    void OnStarted() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    void ResetBar();
    bool m_firstStartRunning = false;
};
