#include "challenge/ElementUITargetChallenge.h"

#include "challenge/DataChallange.h"
#include "challenge/TargetChallenge.h"
#include "platform/ui/Graphic.h"

#include <string>

void ElementUITargetChallenge::Setup(int lvl)
{
    const DataLevel& level = LadderLevel(lvl);
    if (id < 0 || id >= static_cast<int>(level.requireChallenges.size())) return;
    const RequireChallenge& r = level.requireChallenges[static_cast<size_t>(id)];
    ShowPieceIcon(emoji.Get(), disc.Get(), r.typeEmoji);
    if (platform::Text* t = txtAmount.Get()) t->SetText("x" + std::to_string(r.amount));
}
