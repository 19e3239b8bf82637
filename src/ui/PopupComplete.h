// The result popup of a Core game: score, coins, the pieces made per level, a crown for a new
// best, and a multiplier bar whose arrow sets the coin bonus. Claiming multiplies the coins (free
// the first time ever, afterwards for a rewarded ad); Skip keeps them as they are. The coins are
// added once when it closes (or when the app quits with it open); then the home screen loads, or
// first the skin gift.
#pragma once

#include "platform/math/Math.h"
#include "platform/ui/Sprite.h"
#include "ui/PopupUI.h"

#include <array>
#include <vector>

namespace platform
{
class Button;
class CanvasGroup;
class ParticleEffect;
class RectTransform;
class Text;
} // namespace platform

// One row of the result: a piece level's picture and how many were made.
class ItemResult : public platform::Component
{
public:
    platform::Handle<platform::Image> icon;
    platform::Handle<platform::Text> txtAmount;

    void SetUpItem(platform::SpriteRef sprite, int amount);
};

class PopupComplete : public PopupUI<PopupComplete>
{
public:
    static constexpr const char* kResultFirstFree = "ResultFirstFree";
    static constexpr float kArrowTravel = 420.0f; // |anchored x| at the bar's ends
    // The bar's bands by the arrow's anchored x (CalXCoin), end to end, and what each pays.
    static constexpr std::array<float, 9> kBandEdges{-420, -272, -170, -62, 57, 159, 267, 367, 420};
    static constexpr std::array<int, 8> kBandMultipliers{2, 3, 4, 5, 4, 3, 2, 1};
    // The bands as drawn are at least this wide, for their labels (the x1 band is 53 units of the
    // sweep); the others give up the room in proportion, so the bar keeps its length.
    static constexpr float kBandMinWidth = 90.0f;
    static std::array<float, 9> DrawnBandEdges();
    // Where the arrow is drawn for its anchored x: in the drawn band of the multiplier it pays, at
    // the same fraction of it.
    static float DrawnArrowX(float anchoredX);
    // The card without Skip (the first, free claim) is this much shorter: no empty band under Claim.
    static constexpr float kNoSkipShorter = 120.0f;
    static constexpr float kArrowSweep = 1.5f; // game seconds from one end to the other
    static constexpr int kMaxMultiplier = 5;
    // The claim button's amount: its size, and the digits its place holds at that size while the
    // count pulses it to 1.3 times.
    static constexpr float kBtnCoinSize = 60.0f;
    static constexpr int kBtnCoinDigits = 4;

    std::vector<platform::Handle<ItemResult>> items; // index = piece level
    platform::Handle<platform::Button> btnXCoin;
    platform::Handle<platform::GameObject> iconAdsBtnXcoin;
    platform::Handle<platform::Button> btnSkip;
    platform::Handle<platform::Text> txtScore;
    platform::Handle<platform::Text> txtCoin;
    platform::Handle<platform::Text> txtBtnCoin;
    platform::Handle<platform::RectTransform> arrow;
    int coinCurr = 0;
    platform::Handle<platform::CanvasGroup> btnHideXCoin;
    platform::Handle<platform::GameObject> highestIcon;
    platform::Handle<platform::ParticleEffect> effectHigh;
    platform::Handle<platform::RectTransform> window; // the card; its parts hang from its top
    bool isClaimed = false;
    platform::Color colorTxtCoin = platform::Color::White();
    int coinXcoin = 0;

    PopupComplete();

    void OnClickedBtnSkip();
    void OnClickBtnXCoin();
    void OnXCoin();
    void GetXCoin();
    // The multiplier under the arrow, by its anchored x (each band holds its lower bound).
    static int CalXCoin(float anchoredX);
    int CalXCoin(const platform::RectTransform* posx) const;
    void Setup();
    void ActiveHighScore();
    void SetupDataScoreRankPlayer();
    void AddScore();
    void AddCoin();
    void UpdateCoin() { AddCoin(); }
    void UpdateCoinBonusFollowArrow();
    // Sizes the claim button's amount for the most it can show, largest coins: smaller past
    // kBtnCoinDigits digits, set once so that the size does not jump while the amount moves.
    void FitBtnCoin(long long largest);

    void AfterIntroPopup() override;
    void BeforeOuttro() override;
    void AfterOuttroPopup() override;
    platform::Button* AutoplayAnswer() override;

    // Coins this popup added (0 until it closes); for the headless summary.
    int CoinsAdded() const { return m_coinsAdded ? coinCurr : 0; }
    // Result popups closed and coins they added in this run.
    static int GamesClosed() { return s_games; }
    static long long CoinsWon() { return s_coins; }
    // A new registration of the game scene (a new run) starts both again.
    static void ResetRunCounts() { s_games = 0, s_coins = 0; }

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnFrame() override;
    void OnAppQuit() override;

private:
    void AddCoinsOnce();
    bool FirstNewSkin() const;

    bool m_coinsAdded = false;
    static inline int s_games = 0;
    static inline long long s_coins = 0;
};
