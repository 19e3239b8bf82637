// One target row of a level (the level info and the result popups): the piece asked for and its
// authored amount.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"

namespace platform
{
class Image;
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
