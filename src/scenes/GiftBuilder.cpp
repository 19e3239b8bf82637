/*
 * Builds the gift popup's widgets on a shared popup frame, then hands them to the PopupGiveSkin
 * component on the frame's root. The preview and the name label start blank, and two lists filled
 * from the design data give the component a picture and a name for each skin set.
 */
#include "scenes/GiftBuilder.h"

#include "core/DesignData.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiBuild.h"
#include "shop/PopupGiveSkin.h"
#include "ui/PopupBuild.h"

using namespace platform;
using platform::ui::Centered;

namespace scenes
{

GameObject* BuildPopupGiveSkin(GameObject* root)
{
    using namespace popupui;
    // Above canvas y 0: the MREC it carries covers the lower half.
    PopupFrame f =
        BeginPopup("popupGiveSkin", root, 58, Vec2{0.0f, 430.0f}, Vec2{820.0f, 800.0f}, "A gift for you!");
    PopupGiveSkin* popup = f.root->AddComponent<PopupGiveSkin>();
    Attach(f, *popup);
    ui::CreateImage("Well", f.card, Centered({0, 70}, {640, 380}), Sprite::RoundedRect(look::kWell, 36))
        ->SetRaycastTarget(false);
    Image* preview = ui::CreateImage("skinPreview", f.card, Centered({0, 110}, {260, 260}));
    preview->SetPreserveAspect(true);
    preview->SetRaycastTarget(false);
    Text* name = Label("txtName", f.card, Centered({0, -80}, {600, 80}), "", 60, look::kInk, true);
    Label("Hint", f.card, Centered({0, -170}, {700, 70}), "Watch an ad to own and use this set", 40,
          look::kSoftInk);
    Button* claim = MainButton("btnClaim", f.card, Centered({0, -270}, {460, 120}), "Claim",
                               ButtonLook::Primary, 60, true);
    AdMark("AdMark", claim);
    Button* close = CloseButton("btnClose", f.card);

    popup->btnClaim = claim;
    popup->btnClose = close;
    popup->skinPreview = preview;
    popup->txtName = name;
    // The close button fills both fields, so the popup's own close and its general dismissal are
    // one control.
    popup->btnDismiss = close;
    for (const SkinSetData& set : DesignData::Get().skins)
    {
        // Both lists grow in the same pass, so index i is the same set in each, in design data
        // order. The size matches the 260-unit preview.
        popup->setPictures.push_back(Sprite::Emoji(set.icon, 260));
        popup->setNames.push_back(set.displayName);
    }
    return f.root;
}

} // namespace scenes
