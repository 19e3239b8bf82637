// The help popup: how to play, and the twelve levels of the equipped skin set in order.
#pragma once

#include "ui/PopupUI.h"

#include <vector>

namespace platform
{
class Button;
class Image;
} // namespace platform

class PopupDocs : public PopupUI<PopupDocs>
{
public:
    platform::Handle<platform::Button> btnClose;
    platform::Handle<platform::Button> btnOkay;
    std::vector<platform::Handle<platform::Image>> listsEmoji; // index = piece level

    PopupDocs();

    void Setup();
    void OnClickedBtnClose();
    void OnClickedBtnOkay();

protected:
    void OnCreated() override;
    void OnEnabled() override;
};
