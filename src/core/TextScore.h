// One score text: "+" and the points in Core mode, a praise word for a combo in Challenge mode.
// Pops up, shrinks away and hides, which hands it back to the TextPooling.
#pragma once

#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/ui/Graphic.h"

#include <string>
#include <vector>

class TextScore : public platform::Component
{
public:
    platform::Handle<platform::Text> txtScore;
    std::vector<platform::Color> colors; // at least 7, see the two tables below

    // The combo word of a depth (empty for depth 1 or less) and its colour index (-1: unchanged).
    static const char* ComboWord(int combo);
    static int ComboWordColorIndex(int combo);
    // Colour index of the points text for a depth (-1: unchanged).
    static int ScoreColorIndex(int combo);

    void SetUp(int combo);
    void SetUpScore(int score, int combo);
    void SetupTextFollowCombo(int combo);
    void SetupTextFollowComboScore(int combo);

protected:
    void OnDisabled() override;

private:
    void SetColorIndex(int index);
    void Pop(float peakScale);
};
