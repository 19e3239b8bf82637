#include "ui/GamePopups.h"

#include "core/UIGameManager.h"
#include "platform/app/App.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "ui/ButtonEffect.h"
#include "ui/PauseKey.h"
#include "ui/PopupBuild.h"
#include "ui/PopupRank.h"
#include "ui/PopupSetting.h"

#include <memory>

using namespace platform;
using platform::ui::Anchored;
using platform::ui::Centered;
using platform::ui::Stretch;

namespace popupui
{

namespace
{
// --open-popup NAME: opens that popup once the game has started, for layout checks.
class PopupOpener : public Component
{
public:
    std::string name;
    Handle<UIGameManager> registry;

protected:
    void OnFrame() override
    {
        if (++m_frames < 3) return;
        SetEnabled(false);
        UIGameManager* ui = registry.Get();
        if (!ui) return;
        const std::pair<const char*, Handle<GameObject>*> popups[] = {
            {"setting", &ui->popupSetting},
            {"rank", &ui->rank},
        };
        for (auto& [key, handle] : popups)
            if (name == key)
            {
                UIGameManager::Show(*handle, key);
                return;
            }
        LogWarning(Str("--open-popup: no game popup named \"", name, "\""));
    }

private:
    int m_frames = 0;
};

// Draw order of the game scene's popups: all over the in-game panel (10), settings over all.
constexpr int kOrderRank = 45;
constexpr int kOrderSetting = 60;

SpriteRef SwitchSprite(Color fill, Color border)
{
    auto sprite = std::make_shared<Sprite>(*Sprite::RoundedRect(fill, 46.0f, border, 5.0f));
    sprite->nativeSize = Vec2{190.0f, 92.0f};
    return sprite;
}

Image* Well(const std::string& name, ui::Parent parent, Vec2 centre, Vec2 size)
{
    Image* well =
        ui::CreateImage(name, parent, Centered(centre, size), Sprite::RoundedRect(look::kWell, 34.0f));
    well->SetRaycastTarget(false);
    return well;
}

Button* SwitchRow(GameObject* card, const std::string& name, float y, const std::string& glyph,
                  const std::string& label, const SpriteRef& on)
{
    Image* row = Well(name + "Row", card, Vec2{0.0f, y}, Vec2{700.0f, 124.0f});
    Image* icon =
        ui::CreateImage("Icon", row, Anchored(Vec2{0.0f, 0.5f}, Vec2{30.0f, 0.0f}, Vec2{84.0f, 84.0f}),
                        Sprite::Emoji(glyph, 84.0f));
    icon->SetRaycastTarget(false);
    Label("Label", row, Anchored(Vec2{0.0f, 0.5f}, Vec2{140.0f, 0.0f}, Vec2{300.0f, 90.0f}), label, 54.0f,
          look::kInk, true)
        ->SetAlignment(TextAlign::Left);
    Button* button =
        ui::CreateButton(name, row, Anchored(Vec2{1.0f, 0.5f}, Vec2{-26.0f, 0.0f}, on->nativeSize), on);
    Image* knob = ui::CreateImage("Knob", button->Owner(), Centered(Vec2{}, Vec2{74.0f, 74.0f}),
                                  Sprite::Circle(Color::White(), Color{0, 0, 0, 0.15f}, 3.0f));
    knob->SetRaycastTarget(false);
    Text* state = Label("State", button->Owner(), Centered(Vec2{}, Vec2{90.0f, 60.0f}), "ON", 34.0f,
                        Color::White(), true);
    (void)state;
    button->Owner()->AddComponent<ButtonEffect>();
    return button;
}

} // namespace

// The home screen's settings have no Resume, Retry and Home: a shorter card.
GameObject* BuildSetting(GameObject* parent, bool inGame)
{
    PopupFrame f = BeginPopup("popupSetting", parent, kOrderSetting, Vec2{0.0f, inGame ? 40.0f : 140.0f},
                              Vec2{820.0f, inGame ? 1000.0f : 640.0f}, "Settings");
    PopupSetting* popup = f.root->AddComponent<PopupSetting>();
    Attach(f, *popup);
    popup->window = f.card;
    popup->UIBtn = SwitchSprite(Color::Hex(0x5CC46A), Color::Hex(0x2F8A3C));
    popup->UILockBtn = SwitchSprite(Color::Hex(0xB9AFA6), Color::Hex(0x8C8178));
    const float lift = inGame ? 0.0f : -170.0f;
    popup->btnMussic = SwitchRow(f.card, "btnMussic", 260.0f + lift, "🎵", "Music", popup->UIBtn);
    popup->btnSound = SwitchRow(f.card, "btnSound", 120.0f + lift, "🔊", "Sound", popup->UIBtn);
    popup->btnHaptic = SwitchRow(f.card, "btnHaptic", -20.0f + lift, "📳", "Vibration", popup->UIBtn);
    popup->btnClosed = CloseButton("btnClosed", f.card);
    if (!inGame) return f.root;
    popup->btnResume = MainButton("btnResume", f.card, Centered(Vec2{0.0f, -185.0f}, Vec2{560.0f, 130.0f}),
                                  "Resume", ButtonLook::Primary, 60.0f);
    popup->btnRetry = MainButton("btnRetry", f.card, Centered(Vec2{-148.0f, -350.0f}, Vec2{264.0f, 118.0f}),
                                 "Retry", ButtonLook::Secondary, 50.0f);
    popup->btnExitMode =
        MainButton("btnExitMode", f.card, Centered(Vec2{148.0f, -350.0f}, Vec2{264.0f, 118.0f}), "Home",
                   ButtonLook::Quiet, 50.0f);
    return f.root;
}

namespace
{
GameObject* BuildRank(GameObject* parent)
{
    PopupFrame f =
        BeginPopup("rank", parent, kOrderRank, Vec2{0.0f, 40.0f}, Vec2{800.0f, 1080.0f}, "Best scores");
    PopupRank* popup = f.root->AddComponent<PopupRank>();
    Attach(f, *popup);
    popup->window = f.card;
    const char* medals[] = {"🥇", "🥈", "🥉", "", ""};
    for (int i = 0; i < 5; ++i)
    {
        const float y = 300.0f - i * 136.0f;
        Image* row = Well("ItemRankPlayer" + std::to_string(i), f.card, Vec2{0.0f, y}, Vec2{680.0f, 118.0f});
        if (*medals[i])
        {
            ui::CreateImage("Medal", row, Anchored(Vec2{0.0f, 0.5f}, Vec2{28.0f, 0.0f}, Vec2{84.0f, 84.0f}),
                            Sprite::Emoji(medals[i], 84.0f))
                ->SetRaycastTarget(false);
        }
        else
        {
            Image* disc = ui::CreateImage("Medal", row,
                                          Anchored(Vec2{0.0f, 0.5f}, Vec2{34.0f, 0.0f}, Vec2{72.0f, 72.0f}),
                                          Sprite::Circle(Color::Hex(0xD8C2A6)));
            disc->SetRaycastTarget(false);
            Label("Place", disc, Stretch(), std::to_string(i + 1), 42.0f, Color::White(), true);
        }
        Text* score =
            Label("txtScore", row, Anchored(Vec2{1.0f, 0.5f}, Vec2{-36.0f, 0.0f}, Vec2{420.0f, 90.0f}), "0",
                  60.0f, look::kInk, true);
        score->SetAlignment(TextAlign::Right);
        ItemRankPlayer* item = row->Owner()->AddComponent<ItemRankPlayer>();
        item->rank = i;
        item->txtScore = score;
    }
    popup->btnOkay = MainButton("btnOkay", f.card, Centered(Vec2{0.0f, -420.0f}, Vec2{440.0f, 130.0f}),
                                "Okay", ButtonLook::Primary, 60.0f);
    return f.root;
}
} // namespace

void BuildGamePopups(GameObject* canvasRoot, UIGameManager& registry)
{
    RectTransform* popups = ui::CreateRect("Popups", canvasRoot, Stretch());
    popups->Owner()->AddComponent<PauseKey>();
    registry.popupSetting = BuildSetting(popups->Owner(), true);
    registry.rank = BuildRank(popups->Owner());
    if (App* app = App::Current(); app && !app->GetOptions().openPopup.empty())
    {
        PopupOpener* opener = popups->Owner()->AddComponent<PopupOpener>();
        opener->name = app->GetOptions().openPopup;
        opener->registry = &registry;
    }
}

} // namespace popupui
