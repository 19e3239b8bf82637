// The Controls popup, opened from the settings popup: the keys of each game action (two per
// action), rebound by pressing a key cell and then the new key, a reset to the default keys,
// and what the gamepad does. Escape while a cell waits for a key cancels the wait only.
#pragma once

#include "platform/ui/Graphic.h"
#include "state/KeyBindings.h"
#include "ui/PopupUI.h"

#include <array>

namespace platform
{
class Button;
}

class PopupControls : public PopupUI<PopupControls>
{
public:
    // cells[action][slot]: the key buttons; their "Label" child shows the key.
    std::array<std::array<platform::Handle<platform::Button>, kKeysPerAction>, kControlActionCount> cells;
    platform::Handle<platform::Button> btnReset;
    platform::Handle<platform::Button> btnDone;
    platform::Handle<platform::Button> btnClosed;
    platform::Handle<platform::Text> txtStatus; // what waits or what the last binding did

    PopupControls();

    // Waits for the next key for that cell.
    void BeginListening(ControlAction action, int slot);
    bool IsListening() const { return m_listening != ControlAction::Count; }
    void CancelListening();
    void OnClickedBtnReset();
    void Refresh();

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnFrame() override;
    void OnDisabled() override;

private:
    void SetStatus(const std::string& text, platform::Color color);

    ControlAction m_listening = ControlAction::Count;
    int m_listeningSlot = 0;
};

namespace popupui
{
// The Controls popup under parent, drawn at sortingOrder (over the settings popup); inactive.
platform::GameObject* BuildControls(platform::GameObject* parent, int sortingOrder);
} // namespace popupui
