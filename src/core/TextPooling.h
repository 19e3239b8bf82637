// Hands out reusable score texts: the first inactive one, or a new copy of the template.
#pragma once

#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/object/Component.h"

#include <vector>

class TextScore;

class TextPooling : public platform::Component
{
public:
    platform::Handle<TextScore> txtPrefab;
    std::vector<platform::Handle<TextScore>> listTxtPrefab;

    static TextPooling* Ins();

    // pos: world position.
    TextScore* SpawnText(platform::Vec3 pos);

protected:
    void OnCreated() override;
    void OnDestroyed() override;
};
