// One target row of a level (the level info and the result popups): the piece asked for and its
// authored amount.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"

namespace platform
{
class Image;
class RectTransform;
class Text;
} // namespace platform

class ElementUITargetChallenge : public platform::Component
{
public:
    int id = 0; // which target of the level this row shows
    platform::Handle<platform::Image> emoji;
    platform::Handle<platform::Text> txtName;
    platform::Handle<platform::Text> txtAmount;
    platform::Handle<platform::Image> disc; // the level's coloured disc behind the piece

    virtual void Setup(int lvl);
};

// A popup's target rows stacked down from its card's top, and the card as tall as the rows shown:
// the rows and what is above them hang from the card's top, what is below from its bottom.
struct TargetRowsLayout
{
    platform::Handle<platform::RectTransform> card;
    float firstRowY = 0.0f; // from the card's top down to the first row's centre
    float rowHeight = 96.0f;
    float heightWithoutRows = 0.0f;

    // Row i's anchored y under the card's top.
    float RowY(int i) const { return -(firstRowY + rowHeight * static_cast<float>(i)); }
    // Sizes the card for this many rows (one at the least: a card never folds onto its title).
    void FitCard(int rows) const;
};
