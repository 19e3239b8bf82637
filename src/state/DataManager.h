// Single instance that gives the game the player's numbers as `user`.
#pragma once

#include "platform/object/Component.h"
#include "state/UserData.h"

class DataManager : public platform::Component
{
public:
    UserData user;

    static DataManager* Ins();
};
