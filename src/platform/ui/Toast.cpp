/*
 * Shows short messages one at a time in a fading pill. Show() builds the view on first use, then
 * either starts the message with Begin() or queues it behind the current one. OnFrame() drives the
 * rest from real time: it fades the pill, hides it when the time is up and begins the next queued
 * message. s_toast is the shared instance and is cleared when that component is destroyed.
 */
#include "platform/ui/Toast.h"

#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/time/Time.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBuild.h"

#include <algorithm>

namespace platform
{

namespace
{
Toast* s_toast = nullptr;
constexpr double kFade = 0.2;       // s in and out
constexpr float kMaxWidth = 900.0f; // canvas units
constexpr float kFontSize = 40.0f;
constexpr float kLineHeight = 54.0f;
constexpr float kCharWidth = 20.0f; // rough average at kFontSize, for sizing the pill
constexpr float kBottom = 260.0f;   // pill centre above the bottom edge
const Color kPill{0.12f, 0.12f, 0.14f, 0.92f};
} // namespace

Toast* Toast::Get()
{
    if (s_toast) return s_toast;
    Canvas* canvas = ui::CreateCanvasIn(Engine::Current().PersistentScene(), "Toast", kSortingOrder);
    canvas->SetOverrideSorting(true);
    Toast* toast = canvas->Owner()->AddComponent<Toast>();
    toast->m_pill = ui::CreateImage("Pill", canvas, ui::Anchored({0.5f, 0.0f}, {0, kBottom}, {kMaxWidth, 90}),
                                    Sprite::RoundedRect(Color::White(), 45.0f), kPill);
    // Lets taps near the bottom of the screen pass through the pill to what lies under it.
    toast->m_pill->SetRaycastTarget(false);
    toast->m_label = ui::CreateText("Label", toast->m_pill, ui::Stretch(24.0f), "", kFontSize);
    toast->m_label->SetWrap(true);
    toast->m_pill->Owner()->SetActive(false);
    s_toast = toast;
    return toast;
}

void Toast::Show(const std::string& text, double seconds)
{
    if (text.empty()) return;
    LogDebug(Str("TOAST: ", text));
    Toast* toast = Get();
    // At least 0.5 s leaves room for both 0.2 s fades, with 0.1 s at full strength between them.
    Message m{text, std::max(seconds, 0.5)};
    if (toast->m_showing)
        toast->m_queue.push_back(std::move(m));
    else
        toast->Begin(m);
}

std::string Toast::Current()
{
    return s_toast && s_toast->m_showing ? s_toast->m_text : std::string();
}

size_t Toast::Pending()
{
    return s_toast ? s_toast->m_queue.size() : 0;
}

void Toast::Begin(const Message& m)
{
    m_showing = true;
    m_text = m.text;
    m_seconds = m.seconds;
    m_shownAt = -1.0; // the clock starts at the first frame drawn, so a toast of the boot is seen whole
    // One line when it fits, else wrapped at the widest pill.
    float width = std::min(kMaxWidth, 48.0f + kCharWidth * static_cast<float>(m.text.size()));
    // For 60 characters, 1200 / 852 truncates to 1, plus 1 gives 2 lines: a pill 900 wide and 36 +
    // 108 = 144 high. For 20 characters it is 448 wide and 90 high.
    int lines = static_cast<int>(kCharWidth * static_cast<float>(m.text.size()) / (kMaxWidth - 48.0f)) + 1;
    m_pill->Owner()->Rect()->SetSizeDelta({width, 36.0f + kLineHeight * static_cast<float>(lines)});
    m_label->SetText(m.text);
    m_pill->Owner()->SetActive(true);
    SetAlpha(0.0f);
}

void Toast::SetAlpha(float a)
{
    Color pill = kPill;
    // Scales the pill's own 0.92 alpha, so it stays slightly see-through even at full strength.
    pill.a *= a;
    m_pill->SetColor(pill);
    m_label->SetColor({1.0f, 1.0f, 1.0f, a});
}

void Toast::OnFrame()
{
    if (!m_showing) return;
    // Begin() left a negative time, so the first frame sets the start and sees t = 0.
    if (m_shownAt < 0.0) m_shownAt = Time::RealTime();
    double t = Time::RealTime() - m_shownAt;
    if (t >= m_seconds)
    {
        m_showing = false;
        m_text.clear();
        // Hides the pill child alone; this component's object stays active, ready for the next
        // message.
        m_pill->Owner()->SetActive(false);
        if (!m_queue.empty())
        {
            // Moved out first, because pop_front() destroys the element that Begin() would
            // otherwise be reading.
            Message next = std::move(m_queue.front());
            m_queue.pop_front();
            Begin(next);
        }
        return;
    }
    // The smallest term wins: with 2 s to show, t = 0.1 gives 0.5, the middle gives 1, and t = 1.9
    // gives 0.5 again.
    double fade = std::min({t / kFade, (m_seconds - t) / kFade, 1.0});
    SetAlpha(static_cast<float>(fade));
}

void Toast::OnDestroyed()
{
    // After this, Current() and Pending() report nothing and the next Show() builds a new view.
    // Messages still queued go with the component.
    if (s_toast == this) s_toast = nullptr;
}

} // namespace platform
