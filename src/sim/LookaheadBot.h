// A bot that looks one drop ahead on a cheap model of the jar: pieces are discs, a dropped disc
// falls straight down, rolls off what it lands on until it rests between two discs, a wall or on
// the floor, and merges with the first equal disc it touches (chains included). It tries a row of
// candidate x for the ready piece and, on each resulting board, the best x for the next piece, and
// keeps the x with the best score: points made, minus how high the pile gets, minus small pieces
// buried beside big ones.
#pragma once

#include "sim/SimBot.h"

#include <vector>

class LookaheadBot : public SimBot
{
public:
    struct Disc
    {
        float x = 0.0f, y = 0.0f; // world units
        int level = 0;            // 0..11
    };
    // The jar the model plays in, in world units; levels give radius and merge points.
    struct Jar
    {
        float floorY = -8.0f;
        float wallLeft = -4.5f, wallRight = 4.5f;
        float left = -3.7f, right = 3.7f; // reach of the cat
        float lineY = 2.8f;               // the overflow line
        std::vector<float> radius;        // by level
        std::vector<int> score;           // points a merge into this level makes
    };

    int candidates = 25;         // evenly spaced x tried for each drop, besides the equal pieces
    float nextWeight = 0.6f;     // how much the next piece's best outcome counts
    float heightWeight = 6.0f;   // points per world unit the dropped piece rests above the floor
    float dangerWeight = 400.0f; // points per world unit a piece rests above the line minus a margin
    float buryWeight = 2.0f;     // points per level a resting piece is smaller than a neighbour

    float ChooseX(AutoPlayer& player) override;

    // The model on its own, for tests: the best x for `ready` then `next` on this board.
    float Choose(const Jar& jar, const std::vector<Disc>& board, int ready, int next) const;
    // Drops a disc of `level` at x onto board (changed in place); returns the points its merges make
    // and sets restY to the height the dropped (or last merged) disc ends at.
    static int Drop(const Jar& jar, std::vector<Disc>& board, int level, float x, float* restY);

private:
    float Evaluate(const Jar& jar, const std::vector<Disc>& board, int level, float x,
                   std::vector<Disc>* after) const;
    std::vector<float> Candidates(const Jar& jar, const std::vector<Disc>& board, int level) const;
};
