/*
 * Draws sandbox ads as UI under one persistent root: a full-screen panel and a layer of boxes
 * found by key. ShowFullScreen, SetView and ViewLayer first go through Root, which hands back the
 * living tree or builds it whole, so the text and layer handles are filled before they are used.
 * Hiding deactivates the panel and keeps it for the next ad, while RemoveView destroys its box.
 * The enabled flag is tested before anything is created, so a disabled overlay never builds the
 * tree.
 */
#include "platform/sdk/SandboxOverlay.h"

#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace platform::sdk
{

namespace
{
// Anchors on opposite corners with a zero size delta make the object follow its parent's size with
// no margin. An existing rect is reused, so the call also works on objects that already have one.
RectTransform* Stretch(GameObject* o)
{
    RectTransform* rect = o->Rect() ? o->Rect() : o->AddComponent<RectTransform>();
    rect->SetAnchors({0, 0}, {1, 1});
    rect->SetSizeDelta({0, 0});
    rect->SetAnchoredPosition({0, 0});
    return rect;
}
} // namespace

// Box handles are dropped on a rebuild because the boxes lived under the old root. Each comes back
// at its next SetView call, under a new number, since m_viewCount keeps counting.
GameObject* SandboxOverlay::Root()
{
    if (GameObject* root = m_root.Get()) return root;
    // Lost with the engine's objects (or never made): start again.
    m_viewObjects.clear();
    GameObject* root = GameObject::CreateIn(Engine::Current().PersistentScene(), "SandboxAdOverlay");
    Canvas* canvas = root->AddComponent<Canvas>();
    canvas->SetSortingOrder(kSortingOrder);
    canvas->SetOverrideSorting(true);
    m_root = root;

    GameObject* views = GameObject::Create("Views", root);
    Stretch(views);
    m_views = views;

    GameObject* panel = GameObject::Create("FullScreenAd", root);
    Stretch(panel);
    Image* dim = panel->AddComponent<Image>();
    dim->SetColor({0.06f, 0.06f, 0.09f, 1.0f});
    dim->SetRaycastTarget(true); // nothing behind the ad takes taps
    m_title = AddText(panel, "Title", 260.0f, 110.0f);
    m_title->SetStyle(FontStyle::Bold);
    m_detail = AddText(panel, "Detail", 100.0f, 52.0f);
    m_status = AddText(panel, "Status", -120.0f, 72.0f);
    m_close = AddText(panel, "Close", 820.0f, 56.0f);
    m_close->SetRaycastTarget(true);
    // onCloseClicked is read at the click, not here, so it may be set or replaced after the tree
    // is built. The listener holds a plain this, so the overlay must outlive the button's clicks.
    m_close->Owner()->AddComponent<Button>()->onClick.AddListener(
        [this]
        {
            if (onCloseClicked) onCloseClicked();
        });
    Text* footer = AddText(panel, "Footer", -820.0f, 38.0f);
    footer->SetText("Sandbox ad: nothing was requested from an ad network");
    footer->SetColor({0.7f, 0.7f, 0.75f, 1.0f});
    panel->SetActive(false);
    m_panel = panel;
    return root;
}

Text* SandboxOverlay::AddText(GameObject* parent, const char* name, float y, float size)
{
    GameObject* o = GameObject::Create(name, parent);
    RectTransform* rect = o->AddComponent<RectTransform>();
    rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    // The box height follows the font size: the title at 110 gets 242 units.
    rect->SetSizeDelta({980.0f, size * 2.2f});
    rect->SetAnchoredPosition({0.0f, y});
    Text* text = o->AddComponent<Text>();
    text->SetFontSize(size);
    text->SetColor(Color::White());
    return text;
}

void SandboxOverlay::ShowFullScreen(const std::string& title, const std::string& detail)
{
    if (!m_enabled) return;
    Root();
    m_title->SetText(title);
    m_detail->SetText(detail);
    // Clears what the previous ad left in the reused panel; the presenter fills both lines again
    // through SetFullScreenStatus.
    m_status->SetText("");
    m_close->SetText("");
    m_panel->SetAsLastSibling();
    m_panel->SetActive(true);
}

void SandboxOverlay::SetFullScreenStatus(const std::string& status, const std::string& closeLabel)
{
    // Does not call Root: a status with no panel to show it is dropped instead of building the UI.
    if (!m_enabled || !m_panel) return;
    m_status->SetText(status);
    m_close->SetText(closeLabel);
}

void SandboxOverlay::HideFullScreen()
{
    if (GameObject* panel = m_panel.Get()) panel->SetActive(false);
}

std::vector<std::string> SandboxOverlay::FullScreenTexts() const
{
    std::vector<std::string> out;
    GameObject* panel = m_panel.Get();
    if (!panel || !panel->ActiveSelf()) return out;
    // The list order is the order of the result. The footer is left out and empty texts are
    // skipped, so straight after ShowFullScreen only the title and detail can appear.
    for (const Handle<Text>* t : {&m_title, &m_detail, &m_status, &m_close})
        if (Text* text = t->Get(); text && !text->GetText().empty()) out.push_back(text->GetText());
    return out;
}

void SandboxOverlay::SetView(const std::string& key, const Rect& rectPx, const std::string& label,
                             bool visible)
{
    if (!m_enabled) return;
    Root();
    GameObject* box = nullptr;
    // An entry can outlive its box; the handle then gives null and the box is made again under the
    // same key.
    if (auto it = m_viewObjects.find(key); it != m_viewObjects.end()) box = it->second.Get();
    if (!box)
    {
        // Named by number: unit ids never end up in object names.
        box = GameObject::Create(Str("AdView", ++m_viewCount), m_views.Get());
        RectTransform* rect = box->AddComponent<RectTransform>();
        // Anchor and pivot both sit in the parent's top-left corner, so the position set below is
        // an offset from that corner.
        rect->SetAnchors({0, 1}, {0, 1});
        rect->SetPivot({0, 1});
        Image* image = box->AddComponent<Image>();
        image->SetColor({0.18f, 0.2f, 0.26f, 1.0f});
        GameObject* textObject = GameObject::Create("Label", box);
        Stretch(textObject);
        Text* text = textObject->AddComponent<Text>();
        text->SetFontSize(36.0f);
        text->SetColor({0.9f, 0.9f, 0.95f, 1.0f});
        m_viewObjects[key] = box;
    }
    // Scales device pixels to canvas units on each axis separately: a rect half as wide as the
    // device becomes half of kReferenceWidth. The y offset is negated below because rectPx counts
    // downwards and the canvas upwards.
    const float sx = Canvas::kReferenceWidth / m_device.widthPx;
    const float sy = Canvas::kReferenceHeight / m_device.heightPx;
    box->Rect()->SetAnchoredPosition({rectPx.x * sx, -rectPx.y * sy});
    box->Rect()->SetSizeDelta({rectPx.width * sx, rectPx.height * sy});
    if (GameObject* labelObject = box->FindChild("Label")) labelObject->GetComponent<Text>()->SetText(label);
    box->SetActive(visible);
}

GameObject* SandboxOverlay::ViewLayer()
{
    if (!m_enabled) return nullptr;
    Root();
    return m_views.Get();
}

void SandboxOverlay::RemoveView(const std::string& key)
{
    // An unknown key is ignored, and the entry is erased even when its box is already gone.
    auto it = m_viewObjects.find(key);
    if (it == m_viewObjects.end()) return;
    if (GameObject* box = it->second.Get()) Destroy(box);
    m_viewObjects.erase(it);
}

} // namespace platform::sdk
