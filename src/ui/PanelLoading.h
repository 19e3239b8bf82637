// The full-screen loading panel: on the app's first start it fills its bar while an app-open ad
// can load, shows the ad and loads the first screen; later it covers the app-open ad shown on a
// return from a long pause. Owned by GlobalConfig's run (persistent scene), drawn above scenes.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "platform/routine/Routine.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

#include <string>
#include <utility>
#include <vector>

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

    // Pictures a later screen draws (glyph, canvas size), built while the bar runs: warmImages
    // sit behind the panel's backdrop and take a few new glyphs every frame.
    std::vector<std::pair<platform::SpriteRef, float>> warmGlyphs; // size 0: keep the image's
    std::vector<platform::Handle<platform::Image>> warmImages;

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
    void OnFrame() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    void ResetBar();
    bool m_firstStartRunning = false;
    size_t m_warmNext = 0;
};
