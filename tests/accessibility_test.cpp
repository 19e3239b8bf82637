// Accessibility settings: the colour-blind palette's distinguishability under simulated colour
// vision deficiencies, the popup that sets them, and each setting stored and applied at once.
#include "core/DesignData.h"
#include "core/EmojiControl.h"
#include "core/ModeCoreControll.h"
#include "core/UIGameManager.h"
#include "platform/anim/Motion.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/app/App.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/render/SdlHost.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiBuild.h"
#include "shop/DataSkinInfo.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "support/ColourVision.h"
#include "support/Harness.h"
#include "support/InputDriver.h"
#include "support/LogCapture.h"
#include "ui/Accessibility.h"
#include "ui/PanelPaused.h"
#include "ui/PieceLook.h"
#include "ui/PopupAccessibility.h"
#include "ui/PopupSetting.h"

#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace platform;
namespace cv = test::colour;

namespace
{

// Measures the game's accessibility settings in two ways: as colour arithmetic on the palettes,
// and in a running game scene with its popups, pieces and engine switches. SpreadOf turns a
// palette into what one kind of vision sees and reduces the pairwise differences to a Spread,
// which the palette test holds to its margins. The scene tests share a fixture whose save
// directory outlasts each harness, so a second Start reads back what the first one stored. The
// engine switches are static, so the fixture puts them back after each test.
struct Spread
{
    // Starts far above any difference between two colours, so the first pair compared replaces it.
    double neighbours = 1e9; // smallest difference between levels n and n + 1
    double anyPair = 1e9;    // smallest difference between any two levels
    // Zero-based indices of the pair behind anyPair; the messages add 1 to print them as level
    // numbers. On a tie the first pair found stays.
    int closestA = 0, closestB = 0;
};

// Converts each colour once for the given vision, then compares every unordered pair. Twelve
// levels give 66 pairs, 11 of them neighbours.
Spread SpreadOf(const std::array<Color, kLevelCount>& palette, cv::Vision vision)
{
    std::array<cv::Lab, kLevelCount> seen;
    for (int l = 0; l < kLevelCount; ++l)
        seen[l] = cv::Seen(palette[l], vision);
    Spread s;
    for (int i = 0; i < kLevelCount; ++i)
        for (int j = i + 1; j < kLevelCount; ++j)
        {
            const double d = cv::DeltaE2000(seen[i], seen[j]);
            // A neighbouring pair also goes through the next line, so anyPair can never be larger
            // than neighbours.
            if (j == i + 1) s.neighbours = std::min(s.neighbours, d);
            // The comma operators keep all three assignments under the one condition, so the
            // distance and the pair it belongs to change together.
            if (d < s.anyPair) s.anyPair = d, s.closestA = i, s.closestB = j;
        }
    return s;
}

} // namespace

// The palette margins below are only as good as the distance formula, so the formula itself is
// held to reference values here.
TEST(ColourVision, Ciede2000MatchesThePublishedTestPairs)
{
    // Sharma, Wu and Dalal (2005), pairs 1, 7, 13, 14, 16, 17, 19, 21, 25 and 34: the hue
    // wrap-around on both sides of its edge, zero chroma, the blue region's rotation term, large
    // differences and near-black.
    struct Case
    {
        cv::Lab x, y;
        double deltaE;
    };
    // The third and fourth rows differ by 0.0001 in a single coordinate, yet the result jumps from
    // 7.1792 to 7.2195, because the mean hue flips once the two hues are more than 180 degrees
    // apart. A wrong branch at that edge shows in one of the two rows.
    const Case kCases[] = {
        {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
        {{50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}, 2.3669},
        {{50.0, 2.49, -0.001}, {50.0, -2.49, 0.0010}, 7.1792},
        {{50.0, 2.49, -0.001}, {50.0, -2.49, 0.0011}, 7.2195},
        {{50.0, -0.001, 2.49}, {50.0, 0.0009, -2.49}, 4.8045},
        {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
        {{50.0, 2.5, 0.0}, {56.0, -27.0, -3.0}, 31.9030},
        {{50.0, 2.5, 0.0}, {50.0, 3.1736, 0.5854}, 1.0000},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    for (const Case& c : kCases)
    {
        // The rows have no names, so the expected value tells which one failed.
        SCOPED_TRACE(c.deltaE);
        EXPECT_NEAR(cv::DeltaE2000(c.x, c.y), c.deltaE, 1e-4);
        // SpreadOf passes each pair in one order only, so the result must not depend on which
        // colour comes first.
        EXPECT_NEAR(cv::DeltaE2000(c.y, c.x), c.deltaE, 1e-4) << "symmetric";
    }
}

TEST(ColourVision, SimulationsKeepGreysAndLoseTheirOwnAxis)
{
    // Every simulated vision sees white, black and greys as they are (a wrong matrix entry shows
    // here), and red against green (or blue against yellow-green for tritanopia) much closer.
    const Color greys[] = {Color::White(), Color::Black(), Color::Hex(0x808080)};
    for (cv::Vision v : cv::kVisions)
    {
        SCOPED_TRACE(cv::VisionName(v));
        // The limit of 0.5 leaves room for rounding in the conversions while staying below what an
        // eye can notice.
        for (Color g : greys)
            EXPECT_LT(cv::DeltaE2000(cv::Seen(g, v), cv::Seen(g, cv::Vision::Normal)), 0.5);
    }
    // Both colours go through the same vision, so the result is how far apart one viewer sees
    // them.
    auto apart = [](Color a, Color b, cv::Vision v)
    { return cv::DeltaE2000(cv::Seen(a, v), cv::Seen(b, v)); };
    const Color red = Color::Hex(0xD03030), green = Color::Hex(0x5A8A20);
    const Color blue = Color::Hex(0x3060D0), teal = Color::Hex(0x30A0A0);
    // The limit is a share of what normal vision sees, not a fixed number: a pair 60 apart for
    // normal vision has to come out below 30 here.
    EXPECT_LT(apart(red, green, cv::Vision::Protanopia), apart(red, green, cv::Vision::Normal) * 0.5);
    EXPECT_LT(apart(red, green, cv::Vision::Deuteranopia), apart(red, green, cv::Vision::Normal) * 0.5);
    // Tritanopia is held to a looser share: this pair has to lose only 30 percent of its normal
    // difference.
    EXPECT_LT(apart(blue, teal, cv::Vision::Tritanopia), apart(blue, teal, cv::Vision::Normal) * 0.7);
}

// Reads the palette from the game's own data directory, so an edit there that brings two levels
// too close together fails here.
TEST(ColourBlindPalette, KeepsTheTwelveLevelsApartUnderEachDeficiency)
{
    // Neighbouring levels are the ones that merge and stand side by side: they must read apart
    // clearly; any two levels apart at least as well as two clearly different shades.
    constexpr double kNeighbourMargin = 20.0; // CIEDE2000
    // Both limits are needed: two neighbouring levels 15 apart would pass this one and fail the
    // one above.
    constexpr double kAnyPairMargin = 10.0;
    std::string error;
    std::optional<DesignData> data = DesignData::Load(std::string(CATJAR_DATA_DIR) + "/data", &error);
    ASSERT_TRUE(data) << error;
    for (cv::Vision v : cv::kVisions)
    {
        SCOPED_TRACE(cv::VisionName(v));
        const Spread s = SpreadOf(data->colourBlindPalette, v);
        // Printed on success too, so the log shows how much room is left above the margins and
        // which pair is the tightest.
        std::printf("colour-blind palette, %s: neighbours >= %.1f, any two >= %.1f (levels %d and %d)\n",
                    cv::VisionName(v), s.neighbours, s.anyPair, s.closestA + 1, s.closestB + 1);
        EXPECT_GE(s.neighbours, kNeighbourMargin);
        EXPECT_GE(s.anyPair, kAnyPairMargin) << "levels " << s.closestA + 1 << " and " << s.closestB + 1;
    }
    // The skins' own disc colours, for the record: not held to the margins.
    std::set<std::vector<unsigned>> seen;
    // Skin sets with the same disc colours are measured once and printed under the name of the
    // first set that has them.
    for (const SkinSetData& set : data->skins)
    {
        std::array<Color, kLevelCount> colours;
        std::vector<unsigned> key;
        for (int l = 0; l < kLevelCount; ++l)
        {
            colours[l] = set.pieces[l].color;
            // Packs a colour into one number, eight bits a channel, so that whole palettes can be
            // compared as set keys: red 1, green 0, blue 1 gives 0xFF00FF.
            key.push_back(static_cast<unsigned>(colours[l].r * 255) << 16 |
                          static_cast<unsigned>(colours[l].g * 255) << 8 |
                          static_cast<unsigned>(colours[l].b * 255));
        }
        // The second member of insert's result is false when the key was already in the set.
        if (!seen.insert(key).second) continue;
        for (cv::Vision v : cv::kVisions)
        {
            const Spread s = SpreadOf(colours, v);
            std::printf("default discs (%s), %s: neighbours >= %.1f, any two >= %.1f (levels %d and %d)\n",
                        set.name.c_str(), cv::VisionName(v), s.neighbours, s.anyPair, s.closestA + 1,
                        s.closestB + 1);
        }
    }
}

// Spoils only the palette in an otherwise unchanged copy of the data, so a refused load points at
// the palette check.
TEST(ColourBlindPalette, EveryEntryIsCheckedAtLoad)
{
    test::TempDir dir;
    const std::string src = std::string(CATJAR_DATA_DIR) + "/data";
    for (const char* f : {"spawn.json", "physics.json", "backgrounds.json"})
        std::filesystem::copy_file(src + "/" + f, dir.Path() + "/" + f);
    std::ifstream in(src + "/skins.json");
    std::string skins((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = skins.find("\"colourBlindPalette\"");
    ASSERT_NE(at, std::string::npos);
    // The palette is a flat array of strings, so the first closing bracket after its key ends it.
    // A nested array or a bracket inside an entry would make this cut too early.
    const size_t end = skins.find(']', at);
    struct Case
    {
        const char* name;
        std::string palette;
        const char* error; // in the message
    };
    // The first row is one entry short. The second has the right count with the bad entry last, at
    // index 11, so a check that stops before the end of the list would let it through.
    const Case kCases[] = {
        {"eleven entries",
         R"("colourBlindPalette": ["#000000","#000000","#000000","#000000","#000000","#000000",)"
         R"("#000000","#000000","#000000","#000000","#000000"])",
         "colourBlindPalette"},
        {"not a colour",
         R"("colourBlindPalette": ["#000000","#000000","#000000","#000000","#000000","#000000",)"
         R"("#000000","#000000","#000000","#000000","#000000","blue"])",
         "item 11 (level TWELVE) expected #RRGGBB"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before Load reads it. The text resumes at end + 1 because each replacement brings its
        // own closing bracket.
        std::ofstream(dir.Path() + "/skins.json")
            << skins.substr(0, at) << c.palette << skins.substr(end + 1);
        std::string error;
        EXPECT_FALSE(DesignData::Load(dir.Path(), &error));
        // The message has to name the file as well as the faulty entry, so that whoever edits the
        // data can find it.
        EXPECT_NE(error.find("skins.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

namespace
{

// The game scene on a save dir that can be opened again, pieces falling from autoplay.
class AccessibilityGame : public ::testing::Test
{
protected:
    void SetUp() override { Start(); }
    void TearDown() override
    {
        // The game goes first, so nothing in it is left running that could change the switches
        // after they are reset.
        h.reset();
        // The engine layer's switches are process-wide: leave them as a fresh start has them.
        motion::SetReduced(false);
        Text::SetSizeScale(1.0f);
        App::SetPauseOnFocusLoss(true);
        // A test may end with a popup open and game time at 0, which would carry over into the
        // next test.
        Time::SetScale(1.0f);
    }

    // Can be called again within a test to play the next start on the same saves. Pointers into
    // the earlier scene are dead after that: ui is fetched anew here, while popups and pieces have
    // to be fetched again by the test.
    void Start(std::vector<std::string> args = {"--autoplay"})
    {
        // Without this line the new harness would be built while the old one still exists, because
        // make_unique runs before the assignment destroys the old object. Two games would then
        // share the save directory and the static engine state.
        h.reset();
        h = std::make_unique<test::Harness>(
            test::HarnessConfig{.game = true, .saveDir = dir.Path(), .args = std::move(args)});
        // Saved before the scene loads, so that the value is in the store when the scene starts.
        Saves().Save<bool>(UltillityString::TutDone, true);
        ASSERT_TRUE(h->Engine().LoadSceneNow(kSceneGame));
        h->RunFrames(2);
        // The tests begin only once game time runs; a scene that still stands after 40 s fails
        // here.
        ASSERT_TRUE(h->RunUntil([] { return Time::Scale() > 0.0f; }, 40.0));
        ui = Singleton<UIGameManager>::Find();
        ASSERT_NE(ui, nullptr);
    }

    // Settings, then its Accessibility button, as a player opens them.
    PopupAccessibility* OpenAccessibility()
    {
        ui->popupSetting->SetActive(true);
        h->RunSeconds(0.5);
        // An EXPECT, because ASSERT cannot be used in a function that returns a value. The caller
        // therefore has to check the returned pointer itself.
        EXPECT_TRUE(test::ClickButton(*h, "btnAccessibility"));
        h->RunSeconds(0.5);
        return PopupAccessibility::Ins();
    }

    // A snapshot of raw pointers that leaves out dead handles and inactive objects, and is empty
    // when there is no game. It holds only until more frames run, since a merge can take a piece
    // out of play, so the tests ask again after each run.
    std::vector<EmojiControl*> PiecesInPlay() const
    {
        std::vector<EmojiControl*> pieces;
        if (ModeCoreControll* game = Singleton<ModeCoreControll>::Find())
            for (const auto& handle : game->listEmojiActive)
                if (EmojiControl* p = handle.Get(); p && p->Owner()->ActiveInHierarchy()) pieces.push_back(p);
        return pieces;
    }

    // Declared before h, so it is destroyed after it and the directory outlasts the game that
    // writes there.
    test::TempDir dir;
    std::unique_ptr<test::Harness> h;
    // Points into the scene of the current h and is set again by each Start.
    UIGameManager* ui = nullptr;
};

// A missing child, or one without an Image, gives null, so comparing it with a real sprite fails
// as an ordinary mismatch.
SpriteRef SpriteOf(EmojiControl* piece, const char* child)
{
    GameObject* o = piece->Owner()->FindChild(child);
    Image* image = o ? o->GetComponent<Image>() : nullptr;
    return image ? image->GetSprite() : nullptr;
}

} // namespace

// Clicks through the popup, checking the effect, the stored value and the button's look for each
// setting, then starts again on the same store.
TEST_F(AccessibilityGame, EachSettingIsStoredAppliedAtOnceAndKeptForTheNextStart)
{
    // A fresh store: the defaults.
    EXPECT_FALSE(Accessibility::LevelNumbers());
    EXPECT_FALSE(Accessibility::ColourBlindPalette());
    EXPECT_FALSE(Accessibility::ReducedMotion());
    EXPECT_EQ(Accessibility::TextSize(), 100);
    EXPECT_TRUE(Accessibility::PauseOnFocusLoss());

    PopupAccessibility* popup = OpenAccessibility();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Time::Scale(), 0.0f) << "the game stays paused under it";
    struct Case
    {
        const char* button;
        std::function<bool()> applied; // the effect outside the store, at once
        const char* key;
        int stored;
    };
    // Each row begins at the default and moves away from it. Pausing on focus loss is on by
    // default, so its click stores 0 and its check is negated, unlike the other switches.
    const Case kCases[] = {
        {"btnLevelNumbers", [] { return Accessibility::ShowLevelNumbers(); }, Accessibility::kLevelNumbers,
         1},
        {"btnColourBlind", [] { return Accessibility::ColourBlindPalette(); },
         Accessibility::kColourBlindPalette, 1},
        {"btnReducedMotion", [] { return motion::Reduced(); }, Accessibility::kReducedMotion, 1},
        {"btnPauseOnFocusLoss", [] { return !App::PauseOnFocusLoss(); }, Accessibility::kPauseOnFocusLoss, 0},
        {"btnTextSize150", [] { return Text::SizeScale() == 1.5f; }, Accessibility::kTextSize, 150},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.button);
        // The effect must be absent before the click, or the check after it would prove nothing.
        ASSERT_FALSE(c.applied());
        ASSERT_TRUE(test::ClickButton(*h, c.button));
        EXPECT_TRUE(c.applied());
        // A key that was never written reads as -1, which matches none of the expected values.
        EXPECT_EQ(Settings().GetInt(c.key, -1), c.stored);
        EXPECT_FALSE(Settings().HasPendingWrites()) << "flushed to the file at once";
    }
    // Index 2 is the 150 % button that the table pressed last. Choosing it must also take the mark
    // off the others, which the button at index 0 stands for.
    Image* chosen = popup->btnTextSize[2]->Owner()->GetComponent<Image>();
    EXPECT_EQ(chosen->GetSprite(), popup->sizeOn);
    EXPECT_EQ(popup->btnTextSize[0]->Owner()->GetComponent<Image>()->GetSprite(), popup->sizeOff);
    // The switches have their own pair of sprites: UIBtn when on, UILockBtn when off.
    EXPECT_EQ(popup->btnReducedMotion->Owner()->GetComponent<Image>()->GetSprite(), popup->UIBtn);

    // Escape closes it (its close button) and leaves the settings popup open under it.
    test::PressKey(*h, Key::Escape);
    h->RunSeconds(0.5);
    EXPECT_FALSE(popup->Owner()->ActiveSelf());
    EXPECT_TRUE(ui->popupSetting->ActiveSelf());

    // The next start reads them all back and hands them to the engine layer before any frame.
    motion::SetReduced(false);
    Text::SetSizeScale(1.0f);
    App::SetPauseOnFocusLoss(true);
    // The static switches would survive a restart by themselves. They were just put back to their
    // defaults, so the values checked below can only come from the store.
    Start();
    EXPECT_TRUE(Accessibility::LevelNumbers());
    EXPECT_TRUE(Accessibility::ColourBlindPalette());
    EXPECT_TRUE(motion::Reduced());
    EXPECT_EQ(Text::SizeScale(), 1.5f);
    EXPECT_FALSE(App::PauseOnFocusLoss());
    // The earlier popup went away with its scene, so the pointer has to be replaced before it is
    // used again.
    popup = OpenAccessibility();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->btnLevelNumbers->Owner()->GetComponent<Image>()->GetSprite(), popup->UIBtn);
    EXPECT_EQ(popup->btnPauseOnFocusLoss->Owner()->GetComponent<Image>()->GetSprite(), popup->UILockBtn);
}

// Covers both ways in: the setter refuses a bad size without writing it, and the getter replaces a
// bad size that reached the store past the setter.
TEST_F(AccessibilityGame, BadTextSizesAreRefusedAndReadAsTheDefault)
{
    test::LogCapture log;
    Accessibility::SetTextSize(110);
    EXPECT_FALSE(Settings().HasKey(Accessibility::kTextSize));
    EXPECT_TRUE(log.Has(LogLevel::Warning, {"text size 110 % refused"})) << log.Text();
    Settings().SetInt(Accessibility::kTextSize, 137); // a hand-edited or older store
    EXPECT_EQ(Accessibility::TextSize(), 100);
    // Apply has to go through the same check as the getter; the raw value would give a scale of
    // 1.37.
    Accessibility::Apply();
    EXPECT_EQ(Text::SizeScale(), 1.0f);
}

TEST_F(AccessibilityGame, PaletteAndLevelNumbersChangeThePiecesInPlayAtOnce)
{
    // Waits for several pieces, so that the change is shown to reach all of them and not just one.
    ASSERT_TRUE(h->RunUntil([&] { return PiecesInPlay().size() >= 4; }, 60.0));
    const TYPEEMOJI skin = EquippedSkinSet();
    std::vector<EmojiControl*> pieces = PiecesInPlay();
    // Filled in step with pieces, so glyphs[i] belongs to pieces[i]. No frame runs until both have
    // been used, which keeps the pointers good.
    std::vector<SpriteRef> glyphs;
    for (EmojiControl* p : pieces)
    {
        PieceLook* look = p->Owner()->GetComponent<PieceLook>();
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(SpriteOf(p, "Disc"), look->skinDisc);
        EXPECT_FALSE(p->Owner()->FindChild("Level")->ActiveSelf());
        glyphs.push_back(SpriteOf(p, "Glyph"));
    }

    Accessibility::SetColourBlindPalette(true);
    Accessibility::SetLevelNumbers(true);
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        EmojiControl* p = pieces[i];
        SCOPED_TRACE(p->Owner()->name);
        PieceLook* look = p->Owner()->GetComponent<PieceLook>();
        EXPECT_EQ(SpriteOf(p, "Disc"), look->paletteDisc) << "at once, without a frame";
        // If both discs were the same sprite, the check above would pass without any change.
        EXPECT_NE(look->paletteDisc, look->skinDisc);
        GameObject* number = p->Owner()->FindChild("Level");
        EXPECT_TRUE(number->ActiveSelf());
        // The type counts from 0 and the label from 1, so a piece of type 0 shows "1".
        EXPECT_EQ(number->GetComponent<Text>()->GetText(),
                  std::to_string(static_cast<int>(p->type.typeInEmoji) + 1));
        EXPECT_EQ(SpriteOf(p, "Glyph"), glyphs[i]) << "the glyph stays";
    }
    EXPECT_EQ(EquippedSkinSet(), skin) << "the saved skin stays";

    // Pieces that come into play later (the pool, merges) come with the palette and numbers.
    h->RunSeconds(20.0);
    // A fresh list: after 20 s of play the earlier pointers may belong to pieces that have merged
    // or left play.
    for (EmojiControl* p : PiecesInPlay())
    {
        SCOPED_TRACE(p->Owner()->name);
        EXPECT_EQ(SpriteOf(p, "Disc"), p->Owner()->GetComponent<PieceLook>()->paletteDisc);
        EXPECT_TRUE(p->Owner()->FindChild("Level")->ActiveSelf());
    }

    // Switching off must work on the pieces already in play too, again without a frame in between.
    Accessibility::SetColourBlindPalette(false);
    Accessibility::SetLevelNumbers(false);
    for (EmojiControl* p : PiecesInPlay())
    {
        EXPECT_EQ(SpriteOf(p, "Disc"), p->Owner()->GetComponent<PieceLook>()->skinDisc);
        EXPECT_FALSE(p->Owner()->FindChild("Level")->ActiveSelf());
    }
}

TEST_F(AccessibilityGame, LevelNumbersOptionShowsThemForTheRunWithoutStoringIt)
{
    // SetUp has already started a game without the option, so this one replaces it. The list
    // replaces the default arguments, so --autoplay has to be given again.
    Start({"--autoplay", "--level-numbers"});
    ASSERT_TRUE(h->RunUntil([&] { return !PiecesInPlay().empty(); }, 60.0));
    // ShowLevelNumbers is what the pieces follow, while LevelNumbers is the stored choice. The
    // option changes only the first, so the next start without it is unaffected.
    EXPECT_TRUE(Accessibility::ShowLevelNumbers());
    EXPECT_FALSE(Accessibility::LevelNumbers());
    EXPECT_FALSE(Settings().HasKey(Accessibility::kLevelNumbers));
    for (EmojiControl* p : PiecesInPlay())
        EXPECT_TRUE(p->Owner()->FindChild("Level")->ActiveSelf());
}

// Sets up one example of each kind of motion on bare objects, so that each can be measured without
// the game's own animations.
TEST_F(AccessibilityGame, ReducedMotionStillsShakesAndLoopsThinsParticlesAndEndsCountsAtOnce)
{
    Accessibility::SetReducedMotion(true);
    GameObject* box = GameObject::Create("box");
    box->SetPosition(Vec3{1.0f, 2.0f, 0.0f});
    bool shaken = false;
    DoShakePosition(box, 0.5f, Vec3{32.0f, 0.0f, 0.0f}).OnComplete([&] { shaken = true; });
    GameObject* bob = GameObject::Create("bob");
    // Endless and going back and forth, so bob would leave its starting height of 0 if the loop
    // were running.
    DoMoveY(bob, 3.0f, 0.4f).SetLoops(-1, LoopType::Yoyo);
    GameObject* emitter = GameObject::Create("emitter");
    ParticleEffect* fx = emitter->AddComponent<ParticleEffect>();
    fx->playOnAwake = false;
    // Outlasts the time run below, so no particle has expired when they are counted.
    fx->startLifetime = 5.0f;
    fx->duration = 0.1f;
    fx->rateOverTime = 0.0f;
    // A burst of 10 is thinned to 3. A burst of 1 would come to 0.3 and is raised to 1, which
    // makes 4 in all.
    fx->bursts = {ParticleBurst{0.0f, 10}, ParticleBurst{0.0f, 1}};
    fx->Play();
    Text* score = platform::ui::CreateText("score", platform::ui::CreateCanvas("canvas", 0),
                                           platform::ui::Centered({}, {400, 100}), "0", 60);
    score->Owner()->AddComponent<PieceLook>(); // any component to run the count on
    score->Owner()->GetComponent<PieceLook>()->StartRoutine(
        GlobalConfig::Ins()->IEShowAnimRunTextCurrencyMulti(0, 500, score, nullptr));
    // No frame has run since StartRoutine, so the final number must be written in the routine's
    // first step.
    EXPECT_EQ(score->GetText(), "500") << "no steps";
    // Looks at each frame, because a shake ends where it began and a check at the end alone would
    // miss it.
    for (int f = 0; f < 30; ++f)
    {
        h->RunFrames(1);
        ASSERT_EQ(box->Position().x, 1.0f) << "frame " << f;
        ASSERT_EQ(bob->Position().y, 0.0f) << "frame " << f;
    }
    h->RunSeconds(0.1);
    EXPECT_TRUE(shaken) << "the shake keeps its time and completion";
    EXPECT_EQ(fx->ParticleCount(), 3u + 1u) << "30 % of a burst, never none";

    // Turned off, the loop swings again at once.
    Accessibility::SetReducedMotion(false);
    // The loop was held and not ended: the same tween has to move bob again without being started
    // anew.
    h->RunSeconds(0.2);
    EXPECT_GT(bob->Position().y, 0.5f);
}

TEST_F(AccessibilityGame, LosingTheFocusPausesOnlyWhenTheSettingSaysSo)
{
    // Sets up the pause on focus loss and returns the panel it shows, which the checks below read.
    PanelPaused* paused = InstallFocusPause();
    SdlHost host(nullptr);
    auto window = [&](Uint8 what)
    {
        // Zeroed first, so the fields that are not set here hold no stray values.
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        host.HandleEvent(h->Engine(), e);
    };
    struct Case
    {
        bool setting;
        bool paused;
    };
    // The off case comes first, so a pause seen there cannot be left over from the on case.
    for (const Case& c : {Case{false, false}, Case{true, true}})
    {
        SCOPED_TRACE(c.setting ? "on" : "off");
        Accessibility::SetPauseOnFocusLoss(c.setting);
        window(SDL_WINDOWEVENT_FOCUS_LOST);
        h->RunFrames(2);
        EXPECT_EQ(h->Engine().AppPaused(), c.paused);
        EXPECT_EQ(paused->IsShowing(), c.paused);
        window(SDL_WINDOWEVENT_FOCUS_GAINED);
        // Hides the panel and releases the hold on game time by hand, so nothing of this round
        // reaches the next one.
        paused->Hide();
        Engine::Current().SetGameTimeHold(FocusPause::kHold, false);
    }
    // Minimising is going to the background whatever the setting.
    Accessibility::SetPauseOnFocusLoss(false);
    window(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_TRUE(h->Engine().AppPaused());
    window(SDL_WINDOWEVENT_RESTORED);
    EXPECT_FALSE(h->Engine().AppPaused());
}

TEST_F(AccessibilityGame, KeysAloneOpenThePopupAndReachEveryControl)
{
    FocusSystem* focus = FocusSystem::Current();
    ASSERT_NE(focus, nullptr);
    // Gives an empty name when nothing has the focus, so the comparisons need no null check.
    auto focused = [&] { return focus->Focused() ? focus->Focused()->name : std::string(); };
    test::PressKey(*h, Key::Escape); // the pause menu
    h->RunSeconds(0.5);
    ASSERT_TRUE(ui->popupSetting->ActiveSelf());
    test::PressKey(*h, Key::Down); // the first key shows the focus
    // Bounded, so a button that Tab cannot reach ends in the failed check below and not in an
    // endless loop.
    for (int i = 0; i < 12 && focused() != "btnAccessibility"; ++i)
        test::PressKey(*h, Key::Tab);
    ASSERT_EQ(focused(), "btnAccessibility");
    test::PressKey(*h, Key::Enter);
    h->RunSeconds(0.5);
    PopupAccessibility* popup = PopupAccessibility::Ins();
    ASSERT_TRUE(popup && popup->Owner()->ActiveSelf());
    h->RunFrames(2);
    EXPECT_EQ(focused(), "btnLevelNumbers") << "focus starts at the top of the list";
    test::PressKey(*h, Key::Enter);
    h->RunFrames(2);
    EXPECT_TRUE(Accessibility::LevelNumbers()) << "Enter presses the focused switch";
    std::set<std::string> reached;
    // Asks the focus system for its whole list, so the check does not depend on the order in which
    // keys walk through the controls.
    for (GameObject* o : focus->Reachable())
        reached.insert(o->name);
    for (const char* name : {"btnLevelNumbers", "btnColourBlind", "btnReducedMotion", "btnPauseOnFocusLoss",
                             "btnTextSize100", "btnTextSize125", "btnTextSize150", "btnClosed"})
        EXPECT_TRUE(reached.count(name)) << name;
    EXPECT_FALSE(reached.count("btnResume")) << "the settings popup under it is out of reach";
    test::PressKey(*h, Key::Escape);
    h->RunSeconds(0.5);
    EXPECT_FALSE(popup->Owner()->ActiveSelf());
    EXPECT_TRUE(ui->popupSetting->ActiveSelf()) << "back on the settings popup";
}
