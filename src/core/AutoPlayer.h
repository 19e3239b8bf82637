// Plays the game by itself (--autoplay): about every dropInterval game seconds it aims and drops
// with a finger on the screen, as a player would. It aims at a piece of the ready piece's level
// that is open from above and within the cat's reach, else at a random x.
#pragma once

#include "platform/math/Math.h"
#include "platform/object/Component.h"

#include <functional>
#include <random>

class EmojiControl;

class AutoPlayer : public platform::Component
{
public:
    float dropInterval = 0.7f; // game seconds between drops
    float pressY = 0.0f;       // world y of the simulated finger (over the jar, clear of buttons)
    // When set, chooses the world x of each drop instead of ChooseTarget (the simulator's bots).
    std::function<float()> aim;
    // When set, runs every frame the finger is up, before a drop is considered, popups open or not
    // (the simulator's booster bot); true when it used the frame, and no drop comes in it.
    std::function<bool()> act;

    // The world x the next drop aims at, for the current board.
    float ChooseTarget() const;
    // The piece ChooseTarget aims at: the highest one of the ready piece's level that is open from
    // above and within reach; null when there is none.
    EmojiControl* TargetPiece() const;
    // A finger down at world, up a few frames later; ignored while the finger is down.
    void Tap(platform::Vec2 world);

protected:
    void OnCreated() override;
    void OnFrame() override;

private:
    // The rating prompt waits for an answer: five stars a second after it came up.
    bool AnswerRating();
    double m_ratingSince = -1.0;
    enum class Phase
    {
        Idle,
        Pressed,
        Released,
    };
    void Press(platform::Vec2 world);
    void Release();
    bool CanPlay() const;

    Phase m_phase = Phase::Idle;
    int m_heldFrames = 0;
    double m_nextDrop = 1.0;
    platform::Vec2 m_pointer;
    // Its own source for the random x, so the game's random numbers are the same with or without
    // it (a replay plays the recorded touches without the autoplayer).
    mutable std::mt19937_64 m_rng;
};
