// The ranking popup: the five best Core scores, read from the store each time it opens.
#pragma once

#include "platform/ui/Graphic.h"
#include "ui/PopupUI.h"

namespace platform
{
class Button;
}

// One row of the ranking: which slot of the rank table it shows.
class ItemRankPlayer : public platform::Component
{
public:
    int rank = 0; // 0..4, 0 the best
    platform::Handle<platform::Text> txtScore;

    void SetupInfoRank();

protected:
    void OnEnabled() override { SetupInfoRank(); }
};

class PopupRank : public PopupUI<PopupRank>
{
public:
    platform::Handle<platform::Button> btnOkay;

    PopupRank();

    void OnClickedBtnOkay();

protected:
    void OnCreated() override;
};
