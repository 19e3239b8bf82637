// Keeps a piece's disc colour and level number as the accessibility settings say: set each time
// the piece comes into play and changed at once while it is in play. The glyph is never touched.
#pragma once

#include "core/EmojiTypes.h"
#include "platform/object/Component.h"
#include "platform/ui/Sprite.h"

namespace platform
{
class GameObject;
class Image;
} // namespace platform

class PieceLook : public platform::Component
{
public:
    platform::Handle<platform::Image> disc;        // the tinted disc under the glyph
    platform::Handle<platform::GameObject> number; // the level number, shown or hidden
    platform::SpriteRef skinDisc;                  // the skin set's own colour
    platform::SpriteRef paletteDisc;               // the colour-blind palette's colour for the level

    PieceLook() = default;
    PieceLook(const PieceLook& other);

    void Refresh();

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    int m_listener = 0;
};
