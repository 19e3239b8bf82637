/*
 * Fills one target row from the ladder and sizes a popup's card to the number of rows shown. The
 * amount is the authored one, so it does not count down during play.
 */
#include "challenge/ElementUITargetChallenge.h"

#include "challenge/DataChallange.h"
#include "challenge/TargetChallenge.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>

#include <string>

void ElementUITargetChallenge::Setup(int lvl)
{
    const DataLevel& level = LadderLevel(lvl);
    // A row beyond the level's targets keeps its old content; the popups hide such rows.
    if (id < 0 || id >= static_cast<int>(level.requireChallenges.size())) return;
    const RequireChallenge& r = level.requireChallenges[static_cast<size_t>(id)];
    ShowPieceIcon(emoji.Get(), disc.Get(), r.typeEmoji);
    if (platform::Text* t = txtAmount.Get()) t->SetText("x" + std::to_string(r.amount));
}

void TargetRowsLayout::FitCard(int rows) const
{
    platform::RectTransform* r = card.Get();
    if (!r) return;
    // With 554 for the rest and rows of 96, two rows give 746; zero rows count as one and give
    // 650.
    const float height = heightWithoutRows + rowHeight * static_cast<float>(std::max(rows, 1));
    r->SetSizeDelta(platform::Vec2{r->SizeDelta().x, height});
}
