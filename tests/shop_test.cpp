// The shop tab through the home scene: buying, refusing, equipping, the tabs and the gift glow.
#include "ads/AdmobManager.h"
#include "audio/SoundController.h"
#include "boosters/GamePanel.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/render/RenderSystem.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "shop/DataSkinInfo.h"
#include "shop/PopupGiveSkin.h"
#include "shop/Shop.h"
#include "shop/ShopItems.h"
#include "state/DataManager.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "state/UserData.h"
#include "support/Harness.h"
#include "support/InputDriver.h"
#include "ui/Accessibility.h"
#include "ui/PanelHome.h"
#include "ui/PanelLoading.h"
#include "ui/UIHomeManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace platform;

namespace
{
// The tests operate the shop in the real home scene and compare what each action leaves in the
// item buttons, the saved data and the analytics sink. ShopTest::Open starts a new app, prepares
// the saves, loads the scene and walks to the shop tab; the pointers it hands out end with the
// next Open. The gift test starts in the game scene and follows the claimed set into the shop, and
// the last test compares the renderer's counters around the first opening. A null handle counts as
// not shown.
bool Shown(const Handle<GameObject>& o)
{
    return o && o->ActiveSelf();
}
// Looks at the owner's own flag and not at its parents, so a button on a closed page can still
// count as shown. A missing component counts as hidden, which means a check for hidden passes on
// it as well.
template <class T> bool Shown(const Handle<T>& c)
{
    return c && c->Owner()->ActiveSelf();
}
// Counts within the app that is running now. The purchase test relies on this when it expects 0 in
// its second case after the first case sent the same event.
size_t Events(const std::string& name)
{
    return sdk::SdkSystem::Current()->Sink().Count(sdk::RecordKind::Event, name);
}
int Coins()
{
    return DataManager::Ins()->user.coinUser();
}
// Reads the saved key, the prefix followed by the set's name, and not the state of the shop item.
// It therefore shows what another reader of the saves would find.
bool OwnsSkin(TYPEEMOJI set)
{
    return Saves().Load<bool>(std::string(UltillityString::SkinOwner) + TypeEmojiName(set), false);
}

class ShopTest : public ::testing::Test
{
protected:
    // The coins and flags are written once the harness exists but before the home scene loads, so
    // the scene starts with them. The caller's hook runs last of these and can override them.
    void Open(int coins, std::function<void()> before = {})
    {
        h.reset(); // one app at a time
        h = std::make_unique<test::Harness>(test::HarnessConfig{.game = true});
        Saves().Save<bool>(UltillityString::TutDone, true);
        DataManager::Ins()->user.coinUser(coins);
        GlobalConfig::Ins()->isDayNew(false);
        if (before) before();
        ASSERT_TRUE(h->Engine().LoadSceneNow(kSceneHome));
        h->RunFrames(2);
        // The ad consent step holds the game clock at 0 until it has an answer.
        ASSERT_TRUE(h->RunUntil([] { return Time::Scale() > 0.0f; }, 40.0));
        ASSERT_TRUE(test::ClickButton(*h, "btnShop"));
        // The tab may open some frames after the click, so this waits for the page itself.
        ASSERT_TRUE(h->RunUntil([] { return Shop::Ins() && Shop::Ins()->Owner()->ActiveSelf(); }, 40.0));
        // Lets the opening slide finish, so tests begin with the page at rest.
        h->RunSeconds(0.5);
        shop = Shop::Ins();
    }
    // The list is indexed by the enum's value, so the items in the scene have to stand in the
    // order of TYPEEMOJI.
    ItemSkinShop* Skin(TYPEEMOJI set) { return shop->skinShopList[static_cast<size_t>(set)].Get(); }
    ItemBgShop* Bg(int i) { return shop->itemBgShops[static_cast<size_t>(i)].Get(); }

    std::unique_ptr<test::Harness> h;
    Shop* shop = nullptr;
};
} // namespace

TEST_F(ShopTest, BuyingAtOrAboveTheBalance)
{
    struct Case
    {
        const char* what;
        int extra; // coins beyond the price
        bool bought;
    };
    // The two sides of the limit: at a price of 100, a balance of 100 buys and leaves 0, while 99
    // is refused and stays 99.
    const Case cases[] = {
        {"balance equal to the price: bought, the counter runs down to 0", 0, true},
        {"price one above the balance: refused, nothing stored", -1, false},
    };
    for (const Case& c : cases)
    {
        ItemSkinShop* item = nullptr;
        // Opened without coins because the price is known only once the item exists; the balance
        // is set from it afterwards.
        Open(0);
        item = Skin(TYPEEMOJI::Animals);
        const int price = item->price;
        // A price of 0 would make the second case start with a balance of -1.
        ASSERT_GT(price, 0);
        DataManager::Ins()->user.coinUser(price + c.extra);
        // The balance was changed behind the shop's back, so its label has to be brought up to
        // date before the purchase starts counting from it.
        shop->UpdateCoinShop(Coins());
        const float scale = shop->txtCoin->Owner()->LocalScale().x;
        const TYPEEMOJI equipped = EquippedSkinSet();
        item->OnClickedBtnBuy();
        h->RunFrames(12); // about 0.2 s into the count or the flash
        EXPECT_EQ(OwnsSkin(TYPEEMOJI::Animals), c.bought) << c.what;
        EXPECT_EQ(Coins(), c.bought ? 0 : price + c.extra) << c.what;
        // Buying does not equip: the item offers its equip button and the set worn before stays
        // on.
        EXPECT_EQ(EquippedSkinSet(), equipped) << c.what;
        EXPECT_EQ(Shown(item->btnBuy), !c.bought) << c.what;
        EXPECT_EQ(Shown(item->btnEquip), c.bought) << c.what;
        EXPECT_FALSE(Shown(item->btnEquiped)) << c.what;
        EXPECT_EQ(Events("Click_BG_Animals"), c.bought ? 1u : 0u) << c.what;
        if (c.bought)
        {
            EXPECT_EQ(shop->txtCoin->GetColor(), Color::Red()) << "the count runs down in red";
        }
        else
        {
            // Red over 0.3 s, held 0.5 s, then white: on both texts side by side.
            h->RunSeconds(0.2);
            EXPECT_GT(shop->txtCoin->GetColor().r, 0.99f);
            EXPECT_LT(shop->txtCoin->GetColor().g, 0.05f);
            EXPECT_LT(item->txtprice->GetColor().g, 0.05f);
            h->RunSeconds(0.5);
            EXPECT_EQ(shop->txtCoin->GetColor(), Color::White());
            EXPECT_EQ(item->txtprice->GetColor(), Color::White());
        }
        h->RunSeconds(1.5);
        EXPECT_EQ(shop->txtCoin->GetText(), std::to_string(Coins())) << c.what;
        EXPECT_NEAR(shop->txtCoin->Owner()->LocalScale().x, scale, 1e-4f)
            << c.what << ": the count ends at its size";
    }
}

// The exception stands for a process that dies in the middle of a purchase. Neither half may be
// kept: coins without the item would be a loss to the player, and the item without the debit would
// be a gift.
TEST_F(ShopTest, AWriterKilledBetweenDebitAndOwnershipLeavesNeither)
{
    Open(5000);
    ItemBgShop* item = Bg(3);
    // The label hook runs inside the purchase, after the debit and before the ownership.
    UserData::shopCoinLabelAnim = [](int, int) { throw std::runtime_error("killed"); };
    EXPECT_THROW(item->OnClickedBtnBuy(), std::runtime_error);
    EXPECT_EQ(Coins(), 5000);
    EXPECT_FALSE(Saves().Load<bool>(std::string(UltillityString::BGOwner) + "3", false));
    // The hook is static and outlives this app, so it has to be removed before another purchase
    // runs. The checks above do not end the test early, so this line is reached when they fail.
    UserData::shopCoinLabelAnim = nullptr;
}

TEST_F(ShopTest, OwnershipAndEquipAsTheItemsShowThem)
{
    Open(0);
    // A fresh install: Brainrot equipped, Emojis owned, background 0 owned and equipped.
    EXPECT_TRUE(Shown(Skin(TYPEEMOJI::Brainrot)->btnEquiped));
    EXPECT_TRUE(Shown(Skin(TYPEEMOJI::Emojis)->btnEquip));
    for (int set = 0; set < kSkinSetCount; ++set)
    {
        ItemSkinShop* item = Skin(static_cast<TYPEEMOJI>(set));
        // Only sets that are not owned are checked here, whichever they are, so the loop holds for
        // any number of sets.
        if (!OwnsSkin(item->skinEmoji))
        {
            EXPECT_TRUE(Shown(item->btnBuy)) << set;
            EXPECT_FALSE(Shown(item->btnEquip) || Shown(item->btnEquiped)) << "unowned set " << set;
        }
    }
    shop->ShopBG(); // the background items refresh when their page first opens
    EXPECT_TRUE(Saves().Load<bool>(std::string(UltillityString::BGOwner) + "0", false));
    EXPECT_TRUE(Shown(Bg(0)->btnEquiped));
    EXPECT_TRUE(Shown(Bg(1)->btnBuy));

    Skin(TYPEEMOJI::Emojis)->OnClickedBtnEquip();
    ASSERT_TRUE(h->RunUntil([] { return EquippedSkinSet() == TYPEEMOJI::Emojis; }, 40.0));
    EXPECT_TRUE(Shown(Skin(TYPEEMOJI::Emojis)->btnEquiped));
    // The set worn before goes back to offering its equip button, so the two items do not both
    // claim to be equipped.
    EXPECT_TRUE(Shown(Skin(TYPEEMOJI::Brainrot)->btnEquip));
    // The handler is called directly because the button of an unowned set is hidden. The refusal
    // therefore has to sit in the handler and not only in what is shown.
    Skin(TYPEEMOJI::Fruits)->OnClickedBtnEquip(); // not owned: nothing
    h->RunSeconds(0.5);
    EXPECT_EQ(EquippedSkinSet(), TYPEEMOJI::Emojis);
}

TEST_F(ShopTest, TheOpenTabAsksForNoAdAndPlaysNoSoundAndTheOtherDoesBoth)
{
    Open(0, [] { Settings().SetInt("RateManager_IsCallShowRate", 1); });
    EXPECT_EQ(shop->typeCurr, TypeShop::ShopSkill);
    AudioSource* ui = SoundController::Ins()->soundSource.Get();
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(h->RunUntil([&] { return !ui->IsPlaying(); }, 10.0)) << "the opening sounds end";
    // Opening the shop may already have logged this event, so the checks below compare with this
    // count and not with zero.
    const size_t before = Events("inters_call_show");
    ASSERT_TRUE(test::ClickButton(*h, "btnSkin"));
    // Checked at once and again after two frames, which covers a sound started by the click and
    // one started by a later update.
    EXPECT_FALSE(ui->IsPlaying());
    h->RunFrames(2);
    EXPECT_EQ(Events("inters_call_show"), before);
    EXPECT_FALSE(ui->IsPlaying());
    ASSERT_TRUE(test::ClickButton(*h, "btnBG"));
    ASSERT_TRUE(h->RunUntil([&] { return shop->typeCurr == TypeShop::ShopBG; }, 40.0));
    // Exactly one more: the switch of tabs asks for an ad once, however many frames it took.
    EXPECT_EQ(Events("inters_call_show"), before + 1);
    EXPECT_TRUE(ui->IsPlaying()) << "the page that opens clicks";
    EXPECT_TRUE(Shown(shop->panelBg));
    EXPECT_FALSE(Shown(shop->panelSkin));
    EXPECT_TRUE(Shown(shop->btnSkinHide));
}

TEST_F(ShopTest, AGiftedSetGlowsAtTheNextSkinTabOpeningOnly)
{
    // Sets up what a claimed gift leaves behind: the set is owned and equipped, and the flag for
    // the glow is raised. The hook runs before the scene loads, so the first skin tab finds it.
    Open(0,
         []
         {
             Saves().Save<bool>(std::string(UltillityString::SkinOwner) + "Animals", true);
             Saves().Save<TYPEEMOJI>(UltillityString::SkinEquiped, TYPEEMOJI::Animals);
             GlobalConfig::Ins()->isClaimedNewSkin(true);
         });
    Animator* glow = Skin(TYPEEMOJI::Animals)->anim.Get();
    EXPECT_TRUE(glow->GetBool("ClaimedSkinFree"));
    // Opening the tab uses the flag up, which is why the return to the tab further down cannot
    // start the glow again.
    EXPECT_FALSE(GlobalConfig::Ins()->isClaimedNewSkin());
    // Long enough for the glow to end by itself, without a change of tab.
    h->RunSeconds(5.0);
    EXPECT_FALSE(glow->GetBool("ClaimedSkinFree"));

    shop->ShopBG();
    shop->ShopSkill();
    h->RunSeconds(0.5);
    EXPECT_FALSE(glow->GetBool("ClaimedSkinFree"));
}

// The page slides in from the left and back out, never faded: a fade would paint the home screen
// and the page both in each frame. With reduced motion it is there at once.
TEST_F(ShopTest, ThePageSlidesInFromTheLeftAndOutOpaque)
{
    for (bool reduced : {false, true})
    {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        // The motion setting goes in through the hook so that the first opening already follows
        // it.
        Open(0, [&] { Accessibility::SetReducedMotion(reduced); });
        GameObject* page = shop->Owner()->FindChild("window");
        ASSERT_NE(page, nullptr);
        // Zero is the resting place and negative values lie to the left, so the outro may only
        // lower x and the intro may only raise it.
        auto x = [&] { return page->Rect()->AnchoredPosition().x; };
        auto opaque = [&]
        {
            // A page without a CanvasGroup has nothing to fade it and counts as opaque.
            CanvasGroup* group = page->GetComponent<CanvasGroup>();
            return !group || group->Alpha() == 1.0f;
        };
        EXPECT_EQ(x(), 0.0f) << "at rest after the intro";

        ASSERT_TRUE(test::ClickButton(*h, "btnHome"));
        float last = 0.0f;
        bool moved = false;
        // The limit of 600 frames makes an outro that never ends fail at the check below instead
        // of hanging the test.
        for (int i = 0; i < 600 && shop->Owner()->ActiveSelf(); ++i)
        {
            h->RunFrames(1);
            // The frame that hides the page is not compared. If the page were put back to 0 there,
            // it would look like a move to the right.
            if (!shop->Owner()->ActiveSelf()) break;
            EXPECT_LE(x(), last) << "the outro goes left only";
            EXPECT_TRUE(opaque());
            moved |= x() < 0.0f;
            last = x();
        }
        EXPECT_FALSE(shop->Owner()->ActiveSelf());
        EXPECT_EQ(moved, !reduced);

        ASSERT_TRUE(test::ClickButton(*h, "btnShop"));
        ASSERT_TRUE(h->RunUntil([&] { return shop->Owner()->ActiveSelf(); }, 40.0));
        const float width = page->Rect()->Size().x;
        EXPECT_GT(width, 0.0f);
        // With motion, less than half of the page may be in view at first: at a width of 1000, x
        // must be below -500. With reduced motion the page stands at 0 from the start.
        if (reduced)
            EXPECT_EQ(x(), 0.0f);
        else
            EXPECT_LT(x(), -0.5f * width) << "the first frame shows the page's right edge coming in";
        last = x();
        // Thirty frames are about half a second, by which time the intro has to be over.
        for (int i = 0; i < 30; ++i)
        {
            h->RunFrames(1);
            EXPECT_GE(x(), last) << "the intro goes right only";
            EXPECT_TRUE(opaque());
            last = x();
        }
        EXPECT_EQ(x(), 0.0f) << "the intro ends at rest";
    }
    // The setting is static, so it is put back for the tests that follow.
    Accessibility::SetReducedMotion(false);
}

// --- the skin gift after a Core game

TEST(SkinGift, DecliningUsesTheOfferUpAndClaimingEquipsTheSetAndArmsTheShopGlow)
{
    // Each round builds its own app, so the offer used up by declining is open again when the
    // claim is tried.
    for (bool claim : {false, true})
    {
        // Every ad fills and is watched to its end: the popup stops game time, in which the ads'
        // reloads after an ad closed early would wait.
        test::Harness h(test::HarnessConfig{
            .game = true,
            .args = {"--ads", "fill=1,latency=0.5,duration=3,skip_after=2,early_close=0,display_failure=0"}});
        Saves().Save<bool>(UltillityString::TutDone, true);
        GlobalConfig::Ins()->skinGift = static_cast<int>(TYPEEMOJI::Animals);
        ASSERT_TRUE(h.Engine().LoadSceneNow(kSceneGame));
        ASSERT_TRUE(h.RunUntil([] { return Time::Scale() > 0.0f; }, 40.0));
        // The gift comes after a game: the ads have started and made their first loads by then
        // (their reloads wait in game time, which the popup stops).
        ASSERT_TRUE(h.RunUntil(
            [] { return AdmobManager::Instance && AdmobManager::Instance->_isInitialized; }, 10.0));
        h.RunSeconds(2.0);
        EXPECT_FALSE(Saves().Load<bool>("FirstNewSkin", false));
        int calls = 0;
        // Counts how often the popup leads on. Both ways out of it must do so exactly once.
        GamePanel::Ins()->SetActivePopupGiveSkin(true, [&] { ++calls; });
        h.RunSeconds(0.5);
        PopupGiveSkin* popup = h.Get<PopupGiveSkin>();
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(popup->Owner()->ActiveSelf());
        EXPECT_TRUE(Saves().Load<bool>("FirstNewSkin", false)) << "used up when created";
        EXPECT_EQ(Time::Scale(), 0.0f);
        EXPECT_EQ(GlobalConfig::Ins()->popupOpening, PopupOpening::Docs);
        if (!claim)
        {
            ASSERT_TRUE(test::ClickButton(h, "btnClose"));
            // Called directly because the first tap may already have hidden the button.
            popup->OnClickedBtnClose(); // a second tap leads on no further
            EXPECT_EQ(calls, 1);
            EXPECT_FALSE(OwnsSkin(TYPEEMOJI::Animals));
            EXPECT_EQ(EquippedSkinSet(), TYPEEMOJI::Brainrot);
            continue;
        }
        // The reward comes only with a watched ad: ask until the sandbox has one loaded.
        ASSERT_TRUE(h.RunUntil(
            [&]
            {
                // Asks again every 120 frames, about two seconds apart, and stops once the
                // callback has come. Frames are counted because game time stands still while the
                // popup is open.
                if (calls == 0 && Time::FrameCount() % 120 == 0) popup->OnClickedBtnClaim();
                return calls > 0;
            },
            120.0));
        h.RunSeconds(1.0);
        // Several claims may have been made while no ad was ready; together they still give one
        // callback.
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(OwnsSkin(TYPEEMOJI::Animals));
        EXPECT_EQ(EquippedSkinSet(), TYPEEMOJI::Animals);
        EXPECT_TRUE(GlobalConfig::Ins()->isClaimedNewSkin());

        // The shop's first skin tab glows the gift.
        GlobalConfig::Ins()->isDayNew(false);
        // The home scene is loaded in the same app, so the flag raised by the claim reaches the
        // shop the way it would for a player.
        ASSERT_TRUE(h.Engine().LoadSceneNow(kSceneHome));
        h.RunFrames(2);
        ASSERT_TRUE(test::ClickButton(h, "btnShop"));
        ASSERT_TRUE(h.RunUntil([] { return Shop::Ins() && Shop::Ins()->Owner()->ActiveSelf(); }, 40.0));
        h.RunSeconds(0.3);
        ItemSkinShop* item = Shop::Ins()->skinShopList[static_cast<size_t>(TYPEEMOJI::Animals)].Get();
        EXPECT_TRUE(item->anim->GetBool("ClaimedSkinFree"));
        EXPECT_TRUE(Shown(item->btnEquiped));
    }
}

// After the loading bar and a moment of the home screen, the shop's first opening finds every
// label, glyph and shape it shows already made (built, its first frames stall).
TEST(ShopLook, TheFirstOpeningAfterTheBarBuildsNothing)
{
    test::HarnessConfig config{.game = true};
    config.args = {"--renderer", "software"};
    test::Harness h(config);
    Saves().Save<bool>(UltillityString::TutDone, true);
    GlobalConfig::Ins()->isDayNew(false);
    GameObject* loading = GlobalConfig::Ins()->panelLoading.Get();
    ASSERT_TRUE(loading);
    loading->SetActive(true);
    const size_t warm = loading->GetComponent<PanelLoading>()->warmGlyphs.size();
    // The condition is never true, so this simply runs for the given time. That is half a second
    // plus one frame for every eight glyphs at 60 frames a second: 480 glyphs take 60 frames, 1.5
    // s in all.
    h.RunUntil([] { return false; }, 0.5 + static_cast<double>(warm) / 8.0 / 60.0);
    loading->SetActive(false);
    h.Engine().LoadSceneNow(kSceneHome);
    h.RunFrames(120);

    auto* render = h.Engine().GetSystem<RenderSystem>();
    // A copy of the counters, taken right before the opening. They are compared for equality, so
    // anything built earlier does not matter.
    const RenderStats before = render->Stats();
    // Shown directly and not through the button, so the frames measured hold the shop's opening
    // and no click handling.
    UIHomeManager::Ins()->shop->Owner()->SetActive(true);
    h.RunFrames(20); // the intro and the frames after it
    const RenderStats after = render->Stats();
    EXPECT_EQ(after.text.created, before.text.created) << "labels";
    EXPECT_EQ(after.sprites.created, before.sprites.created) << "glyphs and shapes";
    EXPECT_EQ(after.glyphs.created, before.glyphs.created) << "glyph atlases";
}
