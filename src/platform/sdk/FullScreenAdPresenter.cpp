/*
 * Runs an ad as a small state machine driven by Update. Begin stores the request and pauses the
 * app, the viewer controls only record a wish in m_pending, and Update measures the time and
 * decides whether that wish, the simulated viewer or the clock ends the ad. Those endings go
 * through Finish, which resets the state, resumes the app and reports the result. Abandon is the
 * exception and neither resumes nor reports.
 */
#include "platform/sdk/FullScreenAdPresenter.h"

#include "platform/core/Engine.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <cmath>

namespace platform::sdk
{

bool FullScreenAdPresenter::Begin(const FullScreenAdRequest& request, std::function<void(AdEnd)> onEnd)
{
    if (m_showing) return false;
    m_showing = true;
    m_started = false;
    m_request = request;
    m_onEnd = std::move(onEnd);
    m_elapsed = 0.0;
    m_pending = Pending::None;
    m_overlay.ShowFullScreen(request.title, request.detail);
    Draw();
    // A phone's ad covers the game's activity: the app goes to the background.
    m_pausedApp = !m_engine.AppPaused();
    // Finish undoes only a pause made here, so an app that was already in the background stays
    // there after the ad.
    if (m_pausedApp) m_engine.SetAppPaused(true);
    return true;
}

void FullScreenAdPresenter::Update(double now)
{
    if (!m_showing) return;
    if (!m_started)
    {
        // The clock starts at the first update after Begin, so an ad never loses its first frame.
        m_started = true;
        m_start = now;
    }
    m_elapsed = now - m_start;
    // The small tolerance keeps rounding in the subtraction from delaying the end by one update.
    const bool reachedEnd = m_elapsed >= m_request.duration - 1e-9;
    const bool closable = reachedEnd || m_elapsed >= m_request.closableAfter - 1e-9;

    switch (m_pending)
    {
    case Pending::CloseEarly:
        return Finish(reachedEnd ? AdEnd::RanToEnd : AdEnd::ClosedEarly);
    case Pending::Complete:
        return Finish(AdEnd::RanToEnd);
    case Pending::Close:
        // A press that comes before closing is allowed is dropped, not remembered for later.
        m_pending = Pending::None;
        if (closable) return Finish(reachedEnd ? AdEnd::RanToEnd : AdEnd::ClosedEarly);
        break;
    case Pending::None:
        break;
    }

    if (m_request.viewerClosesEarly && closable && !reachedEnd) return Finish(AdEnd::ClosedEarly);
    // With a duration of 6 and a linger of 2 the ad closes by itself at 8 s in a window and at 6 s
    // without an overlay.
    const double linger = m_overlay.Enabled() ? m_linger : 0.0;
    if (m_autoClose && m_elapsed >= m_request.duration + linger - 1e-9) return Finish(AdEnd::RanToEnd);
    Draw();
}

void FullScreenAdPresenter::Draw()
{
    if (!m_overlay.Enabled()) return;
    // Rounding up makes the countdown reach its end only with the ad: at 0.8 s of 6 the remaining
    // 5.2 shows as 6. The tolerance stops a remainder a hair above 5 from showing as 6.
    const double remaining = std::max(0.0, m_request.duration - m_elapsed);
    const bool reachedEnd = remaining <= 1e-9;
    std::string status;
    if (reachedEnd)
        status = m_request.rewarded ? "Reward granted" : "Ad finished";
    else
        status = Str(m_request.rewarded ? "Reward in " : "Ad ends in ",
                     static_cast<int>(std::ceil(remaining - 1e-9)));
    std::string close;
    if (reachedEnd || m_elapsed >= m_request.closableAfter - 1e-9)
        close = m_request.rewarded && !reachedEnd ? "\xC3\x97 Close (no reward)" : "\xC3\x97 Close";
    else
        close = Str("Close in ", static_cast<int>(std::ceil(m_request.closableAfter - m_elapsed - 1e-9)));
    m_overlay.SetFullScreenStatus(status, close);
}

void FullScreenAdPresenter::CloseEarly()
{
    if (m_showing) m_pending = Pending::CloseEarly;
}

void FullScreenAdPresenter::CompleteNow()
{
    if (m_showing) m_pending = Pending::Complete;
}

void FullScreenAdPresenter::Close()
{
    // Does not replace a scripted CloseEarly or CompleteNow still waiting for Update; those two do
    // overwrite what is pending.
    if (m_showing && m_pending == Pending::None) m_pending = Pending::Close;
}

void FullScreenAdPresenter::Finish(AdEnd end)
{
    m_showing = false;
    m_pending = Pending::None;
    m_overlay.HideFullScreen();
    // The callback is moved out and the state reset before it runs, so it can begin the next ad at
    // once without being refused or having its new callback wiped.
    auto onEnd = std::move(m_onEnd);
    m_onEnd = nullptr;
    // Back from the background first: the game sees the ad's end after its resume, as on a phone.
    if (m_pausedApp) m_engine.SetAppPaused(false);
    m_pausedApp = false;
    if (onEnd) onEnd(end);
}

void FullScreenAdPresenter::Abandon()
{
    m_showing = false;
    m_pausedApp = false;
    m_onEnd = nullptr;
    m_overlay.HideFullScreen();
}

} // namespace platform::sdk
