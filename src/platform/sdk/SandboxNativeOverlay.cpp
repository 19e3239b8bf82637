/*
 * Simulates a native-ad plug-in that is driven by method names and answers with JSON text on
 * onAdEvent. Call records and decodes each request into flags, and loadNativeAd settles on a timer
 * using the secondary network's config. Update turns the flags into a paid event and a drawn card,
 * which is built once and then resized, shown or hidden. The m_alive token ties posted work to
 * this object, so callbacks left over after Shutdown do nothing.
 */
#include "platform/sdk/SandboxNativeOverlay.h"

#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/sdk/SandboxOverlay.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBuild.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace platform::sdk
{

namespace
{
// One is picked at random for each fill. The pick in loadNativeAd uses a literal 3, which must
// change together with the length of this list.
constexpr const char* kHeadlines[] = {"Merge Farm: match crops, build a ranch", "Word Trip: one clue a day",
                                      "Idle Bakery: cakes while you sleep"};

// Sends a tap on the drawn ad back to the plug-in.
class OverlayClick final : public Component, public IPointerClickHandler
{
public:
    std::function<void()> onClick;
    void OnPointerClick(PointerEventData&) override
    {
        if (onClick) onClick();
    }
};

// Accepts exactly one argument held as an int; a bool or string in the variant is refused, not
// converted. *out is written only on success.
bool IntArg(const std::vector<PluginArg>& args, int* out)
{
    if (args.size() != 1 || !std::holds_alternative<int>(args[0])) return false;
    *out = std::get<int>(args[0]);
    return true;
}
} // namespace

SandboxNativeOverlay::~SandboxNativeOverlay()
{
    // Pending callbacks capture this, so they have to be invalidated before the members go away.
    Shutdown();
}

void SandboxNativeOverlay::Shutdown()
{
    *m_alive = false;
    // Pending callbacks hold weak pointers to the old token, so replacing it makes their lock
    // fail. The fresh token lets loads and events work again if the object is used after Shutdown.
    m_alive = std::make_shared<bool>(true);
    if (m_loadTimer) m_context.dispatcher->Cancel(m_loadTimer);
    m_loadTimer = 0;
}

void SandboxNativeOverlay::Call(const std::string& method, const std::vector<PluginArg>& args)
{
    // Recorded before any check, so refused and unknown calls appear in the list as well.
    m_calls.push_back({method, args});
    if (method == "setupLayout")
        m_setUp = true;
    else if (method == "showNativeAd")
        m_shown = true;
    else if (method == "hideNativeAd")
        m_shown = false;
    else if (method == "setZone")
    {
        int px = 0;
        // A refused argument leaves the former zone height in place and skips Update. Zero is
        // accepted.
        if (!IntArg(args, &px) || px < 0)
        {
            LogWarning("NATIVE OVERLAY: setZone expects one non-negative int; ignored");
            return;
        }
        m_zonePx = px;
    }
    else if (method == "setZoneView")
    {
        if (args.size() != 1 || !std::holds_alternative<bool>(args[0]))
        {
            LogWarning("NATIVE OVERLAY: setZoneView expects one bool; ignored");
            return;
        }
        m_zoneActive = std::get<bool>(args[0]);
    }
    else if (method == "loadNativeAd")
    {
        if (args.size() != 1 || !std::holds_alternative<std::string>(args[0]))
        {
            LogWarning("NATIVE OVERLAY: loadNativeAd expects one string; ignored");
            return;
        }
        const std::string unit = std::get<std::string>(args[0]);
        std::weak_ptr<bool> alive = m_alive;
        // A new load replaces a pending one, which then gets no event; only the latest is
        // answered.
        if (m_loadTimer) m_context.dispatcher->Cancel(m_loadTimer);
        m_loadTimer = m_context.dispatcher->PostAfter(
            unit.empty() ? 0.0 : m_context.config.secondary.latency,
            [this, alive, unit]
            {
                if (!alive.lock() || !*alive.lock()) return;
                m_loadTimer = 0;
                const AdNetworkBehaviour& n = m_context.config.secondary;
                std::string error;
                // The first condition that applies gives the code, so an empty unit while offline
                // reports "1". The fill chance is drawn only when neither of the first two
                // applies.
                if (unit.empty())
                    error = "1";
                else if (m_context.config.offline)
                    error = "2";
                else if (!m_context.Chance(n.FillOf(n.native)))
                    error = "3";
                if (!error.empty())
                {
                    // A failed reload keeps the creative on screen, as the plug-in's view does.
                    Send(nlohmann::json{{"eventName", "AdFailedToLoad"},
                                        {"errorCode", error},
                                        {"message", error == "3" ? "No fill." : "Request failed."}}
                             .dump());
                    return;
                }
                m_loaded = true;
                // Each new creative can earn one paid event, so the mark is cleared before Update
                // runs below.
                m_impressed = false;
                m_headline = kHeadlines[static_cast<size_t>(m_context.Roll() * 3) % 3];
                // Posted ahead of Update, which may post PaidEvent, so the loaded event is queued
                // first.
                Send(nlohmann::json{{"eventName", "AdLoaded"}}.dump());
                Update();
            });
        // Skips the Update below, since the flags do not change until the timer fires.
        return;
    }
    else
    {
        LogWarning(Str("NATIVE OVERLAY: unknown call ", method, "; ignored"));
        return;
    }
    Update();
}

// Also the target of a tap on the drawn card. True means the event was posted, not that it has
// been delivered.
bool SandboxNativeOverlay::Click()
{
    if (!Visible()) return false;
    Send(nlohmann::json{{"eventName", "AdClicked"}}.dump());
    return true;
}

// The text is not parsed, so a test can send malformed or unusual events along the normal path.
void SandboxNativeOverlay::SendRaw(const std::string& json)
{
    Send(json);
}

void SandboxNativeOverlay::Send(const std::string& json)
{
    // The token is checked when the posted call runs, so an event still queued at Shutdown is
    // dropped.
    std::weak_ptr<bool> alive = m_alive;
    m_context.dispatcher->Post(
        [this, alive, json]
        {
            if (auto a = alive.lock(); a && *a) onAdEvent.Emit(json);
        });
}

void SandboxNativeOverlay::Update()
{
    // Comes before the overlay checks, so the paid event is sent even where nothing is drawn.
    // Repeated updates of the same creative pay once.
    if (Visible() && !m_impressed)
    {
        m_impressed = true;
        const AdFormatBehaviour& f = m_context.config.secondary.native;
        // The event carries millionths: a revenue of 0.0042 becomes 4200. Rounding avoids losing
        // one when the product lands just below a whole number.
        Send(nlohmann::json{
            {"eventName", "PaidEvent"},
            {"valueMicros", static_cast<std::int64_t>(std::llround(f.revenue * 1e6))},
            {"currencyCode", "USD"},
            {"precisionType",
             1}}.dump());
    }
    SandboxOverlay* overlay = m_context.overlay;
    if (!overlay || !overlay->Enabled()) return;
    GameObject* view = m_view.Get();
    // Built when first visible and kept in m_view; later updates adjust the same object.
    if (!view && Visible())
    {
        GameObject* layer = overlay->ViewLayer();
        if (!layer) return;
        // White card on a light frame: icon, headline, advertiser line, call to action, "Ad" badge.
        view = GameObject::Create("NativeOverlay", layer);
        RectTransform* rect = view->AddComponent<RectTransform>();
        // Stretched along the bottom edge: the anchors give the width, so the size set later has 0
        // for width and varies the height alone.
        rect->SetAnchors({0, 0}, {1, 0});
        rect->SetPivot({0.5f, 0});
        Image* back = view->AddComponent<Image>();
        back->SetColor({0.93f, 0.94f, 0.96f, 1.0f});
        view->AddComponent<OverlayClick>()->onClick = [this] { Click(); };
        // The child names are lookup keys for place and the label loop below, so rename them
        // together. The sizes given here are overwritten by the same update.
        ui::CreateImage("Card", view, ui::Stretch(10.0f), Sprite::RoundedRect(Color::White(), 18.0f),
                        Color::White());
        ui::CreateImage("Icon", view, ui::Anchored({0, 0.5f}, {40, 0}, {150, 150}),
                        Sprite::RoundedRect(Color{1.0f, 0.78f, 0.3f, 1.0f}, 30.0f));
        ui::CreateText("IconGlyph", view, ui::Anchored({0, 0.5f}, {40, 0}, {150, 150}), "\xF0\x9F\x8C\xBE",
                       90.0f)
            ->SetFont("Emoji");
        Text* headline = ui::CreateText("Headline", view, ui::Anchored({0, 0.5f}, {215, 30}, {560, 70}), "",
                                        38.0f, Color{0.12f, 0.13f, 0.18f, 1.0f}, TextAlign::Left);
        headline->SetStyle(FontStyle::Bold);
        ui::CreateText("Advertiser", view, ui::Anchored({0, 0.5f}, {215, -35}, {560, 50}),
                       "Sandbox Games \xC2\xB7 sponsored", 30.0f, Color{0.45f, 0.47f, 0.55f, 1.0f},
                       TextAlign::Left);
        Image* cta = ui::CreateImage("Cta", view, ui::Anchored({1, 0.5f}, {-40, 0}, {220, 100}),
                                     Sprite::RoundedRect(Color{0.16f, 0.62f, 0.35f, 1.0f}, 50.0f));
        Text* ctaText = ui::CreateText("Label", cta, ui::Stretch(), "Install", 40.0f, Color::White());
        ctaText->SetStyle(FontStyle::Bold);
        Image* badge = ui::CreateImage("AdBadge", view, ui::Anchored({0, 1}, {18, -18}, {64, 38}),
                                       Sprite::RoundedRect(Color{0.98f, 0.75f, 0.15f, 1.0f}, 8.0f));
        ui::CreateText("Label", badge, ui::Stretch(), "Ad", 26.0f, Color{0.2f, 0.15f, 0.05f, 1.0f})
            ->SetStyle(FontStyle::Bold);
        m_view = view;
    }
    if (!view) return;
    // Converts device pixels to canvas units. If the reference height were 1920 on a 2400-pixel
    // screen, sy would be 0.8, a 250-pixel zone 200 units high, and k 200 / 230, about 0.87.
    const float sy = Canvas::kReferenceHeight / overlay->Device().heightPx;
    const float h = static_cast<float>(m_zonePx) * sy;
    view->Rect()->SetSizeDelta({0.0f, h});
    // The card is laid out for a 230-unit zone and scaled down to fit a lower one.
    const float k = std::clamp(h / 230.0f, 0.4f, 1.0f);
    // Scales from the base values on each update and not from the current ones, so repeated
    // updates do not shrink the card step by step. The font size is used only where the child has
    // a Text, so images pass 0.
    auto place = [&](const char* name, Vec2 at, Vec2 size, float fontSize)
    {
        GameObject* o = view->FindChild(name);
        if (!o) return;
        o->Rect()->SetAnchoredPosition(at * k);
        o->Rect()->SetSizeDelta(size * k);
        if (Text* t = o->GetComponent<Text>()) t->SetFontSize(fontSize * k);
    };
    place("Icon", {40, 0}, {150, 150}, 0);
    place("IconGlyph", {40, 0}, {150, 150}, 90);
    // The width is divided by k here and multiplied by k in place, so it stays 560 units while the
    // height and font shrink.
    place("Headline", {215, 30}, {560 / k, 70}, 38);
    place("Advertiser", {215, -35}, {560 / k, 50}, 30);
    place("Cta", {-40, 0}, {220, 100}, 0);
    place("AdBadge", {18, -18}, {64, 38}, 0);
    // These labels sit one level down, inside Cta and AdBadge, so they are scaled here. The first
    // letter of the parent picks the base font size, 40 for Cta and 26 for the badge.
    for (const char* parent : {"Cta", "AdBadge"})
        if (GameObject* o = view->FindChild(parent))
            if (GameObject* label = o->FindChild("Label"))
                label->GetComponent<Text>()->SetFontSize((parent[0] == 'C' ? 40.0f : 26.0f) * k);
    view->Rect()->SetAnchoredPosition({0, 0});
    // Set on each update, because a reload can change the headline while the card stays the same
    // object.
    if (GameObject* headline = view->FindChild("Headline"))
        headline->GetComponent<Text>()->SetText(m_headline);
    // Moves the card back to the end of its layer, since other views may have been added after it
    // was created.
    view->SetAsLastSibling();
    // Hiding deactivates the card and keeps it, so the next show reuses it.
    view->SetActive(Visible());
}

} // namespace platform::sdk
