// What the sandbox ads look like in a window: a full-screen test ad and boxes where banners and
// MRECs sit, drawn as UI on a canvas above everything else in the persistent scene.
#pragma once

#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/sdk/SandboxConfig.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform
{
class GameObject;
class Text;
} // namespace platform

namespace platform::sdk
{

// Disabled (no renderer) it creates nothing and every call is a no-op. Objects are made on first use
// and kept, inactive, when nothing is on screen.
class SandboxOverlay
{
public:
    static constexpr int kSortingOrder = 32000;

    SandboxOverlay(bool enabled, DeviceBehaviour device) : m_enabled(enabled), m_device(device) {}
    bool Enabled() const { return m_enabled; }

    // --- the full-screen test ad: a title, a line saying what it is, a countdown or status line, and
    // the close label.
    void ShowFullScreen(const std::string& title, const std::string& detail);
    void SetFullScreenStatus(const std::string& status, const std::string& closeLabel);
    void HideFullScreen();
    // Runs when the player clicks or taps the close label (the presenter decides whether it closes).
    std::function<void()> onCloseClicked;
    // The texts on screen now, top to bottom (empty when hidden).
    std::vector<std::string> FullScreenTexts() const;

    // --- banner and MREC boxes; `rectPx` is in device pixels from the top-left corner.
    void SetView(const std::string& key, const Rect& rectPx, const std::string& label, bool visible);
    void RemoveView(const std::string& key);
    // The layer the boxes sit in (a stretched rect on the overlay canvas), for views that draw
    // themselves; null when disabled.
    GameObject* ViewLayer();
    const DeviceBehaviour& Device() const { return m_device; }

private:
    GameObject* Root();
    Text* AddText(GameObject* parent, const char* name, float y, float size);

    bool m_enabled;
    DeviceBehaviour m_device;
    Handle<GameObject> m_root;
    Handle<GameObject> m_views;
    Handle<GameObject> m_panel;
    Handle<Text> m_title;
    Handle<Text> m_detail;
    Handle<Text> m_status;
    Handle<Text> m_close;
    std::map<std::string, Handle<GameObject>> m_viewObjects;
    int m_viewCount = 0;
};

} // namespace platform::sdk
