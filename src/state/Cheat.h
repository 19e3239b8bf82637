// The developer build's two tool panels: in the game, pick the next piece and switch the arrange
// mode; on the home screen, hide interface parts for screen captures.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform
{
class Button;
class CanvasGroup;
class GameObject;
class IntInputField;
class Text;
} // namespace platform

class ObjectMovement;

class Cheat : public platform::Component
{
public:
    platform::Handle<platform::GameObject> popupCheat;
    platform::Handle<platform::GameObject> contentCheat;
    platform::Handle<platform::GameObject> uiGo;
    platform::Handle<ObjectMovement> objectMovement;
    platform::Handle<platform::Button> btnSortEmoji;
    platform::Handle<platform::Button> btnHideShowCheat;
    platform::Handle<platform::Button> btnOnOffShow;
    platform::Handle<platform::CanvasGroup> popupCanvas;
    platform::Handle<platform::IntInputField> inputField;
    platform::Handle<platform::Button> btnOnOffObjectNext;
    platform::Handle<platform::Button> btnGetObjectNext;
    platform::Handle<platform::GameObject> objGetObjectNext;
    platform::Handle<platform::Text> txtObjectSelected;

    // Read by the dropper when it picks the next piece.
    static inline bool IsOnCheatSelectObject = false;
    static inline std::int32_t ObjectSelectedNext = 0;

    // Decimal digits only; anything else (signs included) is not a number here. Never throws.
    static std::optional<std::int32_t> ParseLevel(const std::string& text);

    void ValidateInput(const std::string& value);
    void OnClickedBtnSortEmoji();
    void OnClickBtnOnOffShow();
    void OnClickBtnOnOffShowUI();
    void OnClicekBtnSelectObjectNext();
    void OnClickBtnOnOffSelectObjectNext();

protected:
    void OnCreated() override;
    void OnStarted() override;
};

class HomeCheat : public platform::Component
{
public:
    platform::Handle<platform::Button> btnOnOffUIHome;
    platform::Handle<platform::Button> btnOnOffBtnPlay;
    platform::Handle<platform::Button> btnHideCheat;
    bool isShow = true;
    platform::Handle<platform::CanvasGroup> btnPlayCanvas;
    platform::Handle<platform::CanvasGroup> canvasBtnHideCheat;
    std::vector<platform::Handle<platform::CanvasGroup>> canvasGroups;

    void OnClickedBtnHideShowBtnPlay();
    void OnClickBtnOnOffUIHome();
    void OnClickedBtnHideCheat();

protected:
    void OnCreated() override;
};
