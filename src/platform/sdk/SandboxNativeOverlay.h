// The native ad overlay plug-in as its test mode behaves: loads with the secondary network's native
// fill and latency, draws the ad in the bottom zone while shown with its zone view on, pays at each
// impression, and reports clicks on the drawn ad.
#pragma once

#include "platform/core/Object.h"
#include "platform/sdk/NativeOverlayPlugin.h"
#include "platform/sdk/SandboxConfig.h"

#include <string>
#include <vector>

namespace platform
{
class GameObject;
}

namespace platform::sdk
{

class SandboxNativeOverlay : public NativeOverlayPlugin
{
public:
    explicit SandboxNativeOverlay(SandboxContext& context) : m_context(context) {}
    ~SandboxNativeOverlay() override;

    void Call(const std::string& method, const std::vector<PluginArg>& args = {}) override;

    // --- sandbox side (tests and tools)
    struct CallRecord
    {
        std::string method;
        std::vector<PluginArg> args;
    };
    const std::vector<CallRecord>& Calls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }
    // The viewer taps the ad (only when it is on screen): "AdClicked" at the next update.
    bool Click();
    // Sends any text as an event, as a faulty plug-in might.
    void SendRaw(const std::string& json);
    bool Shown() const { return m_shown; }
    bool ZoneActive() const { return m_zoneActive; }
    int ZoneHeightPx() const { return m_zonePx; }
    bool Loaded() const { return m_loaded; }
    // On screen: shown, zone view on, an ad loaded.
    bool Visible() const { return m_shown && m_zoneActive && m_loaded && m_setUp; }
    void Shutdown();

private:
    void Send(const std::string& json);
    void Update();

    SandboxContext& m_context;
    std::vector<CallRecord> m_calls;
    bool m_setUp = false;
    bool m_shown = false;
    bool m_zoneActive = false;
    int m_zonePx = 0;
    bool m_loaded = false;
    bool m_impressed = false;
    std::string m_headline;
    TimerId m_loadTimer = 0;
    Handle<GameObject> m_view;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace platform::sdk
