// Plays one full-screen sandbox ad at a time for either ad network: its clock, the simulated viewer,
// the app going to the background and back, and the test ad on screen.
#pragma once

#include "platform/sdk/SandboxOverlay.h"

#include <functional>
#include <string>

namespace platform
{
class Engine;
}

namespace platform::sdk
{

enum class AdEnd
{
    RanToEnd,    // watched to its end: a rewarded ad grants its reward
    ClosedEarly, // closed before its end: no reward
};

struct FullScreenAdRequest
{
    std::string title;  // "Test interstitial", "Test rewarded ad", ...
    std::string detail; // network and format
    bool rewarded = false;
    double duration = 6.0;          // s of real time the ad plays
    double closableAfter = 5.0;     // s before the viewer may close it
    bool viewerClosesEarly = false; // the simulated viewer closes as soon as allowed
};

// Time is real time. When the ad begins the app goes to the background (unless it already is); when
// it ends the app comes back, then onEnd runs. Scripted controls take effect at the next Update, never
// inside the call. Headless (no overlay) an ad that reached its end closes at once; in a window it
// stays `linger` seconds with its close label.
class FullScreenAdPresenter
{
public:
    FullScreenAdPresenter(Engine& engine, SandboxOverlay& overlay, double linger)
        : m_engine(engine), m_overlay(overlay), m_linger(linger)
    {
    }

    bool Showing() const { return m_showing; }
    // False (and nothing happens) while another ad is showing.
    bool Begin(const FullScreenAdRequest& request, std::function<void(AdEnd)> onEnd);
    void Update(double now);

    // --- scripted viewer (tests) and the close button
    // Closes now; without reward unless the ad had already reached its end.
    void CloseEarly();
    // Ends as if watched to the end.
    void CompleteNow();
    // The close button: acts only once closing is allowed.
    void Close();
    // Off: an ad that reached its end waits for Close/CloseEarly/CompleteNow (headless scripts).
    void SetAutoClose(bool on) { m_autoClose = on; }
    // Seconds since the ad began (0 when none shows).
    double Elapsed() const { return m_showing ? m_elapsed : 0.0; }
    const FullScreenAdRequest* Current() const { return m_showing ? &m_request : nullptr; }
    // At shutdown: forget the ad without callbacks.
    void Abandon();

private:
    enum class Pending
    {
        None,
        CloseEarly,
        Complete,
        Close,
    };
    void Finish(AdEnd end);
    void Draw();

    Engine& m_engine;
    SandboxOverlay& m_overlay;
    double m_linger;
    bool m_autoClose = true;
    bool m_showing = false;
    bool m_pausedApp = false;
    bool m_started = false;
    FullScreenAdRequest m_request;
    std::function<void(AdEnd)> m_onEnd;
    double m_start = 0.0;
    double m_elapsed = 0.0;
    Pending m_pending = Pending::None;
};

} // namespace platform::sdk
