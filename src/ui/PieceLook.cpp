/*
 * Picks a piece's disc and its number's visibility from the accessibility settings in Refresh,
 * which runs on enable and again through a subscription held until the piece is disabled or
 * destroyed.
 */
#include "ui/PieceLook.h"

#include "platform/object/GameObject.h"
#include "platform/ui/Graphic.h"
#include "ui/Accessibility.h"

using namespace platform;

// m_listener is left out so that a copy starts at 0 and takes its own subscription in OnEnabled.
PieceLook::PieceLook(const PieceLook& other)
    : Component(other), disc(other.disc), number(other.number), skinDisc(other.skinDisc),
      paletteDisc(other.paletteDisc)
{
}

void PieceLook::Refresh()
{
    if (Image* image = disc.Get())
    {
        // A piece without a palette disc keeps the skin's; with neither, the image stays as it is.
        const SpriteRef& want = Accessibility::ColourBlindPalette() && paletteDisc ? paletteDisc : skinDisc;
        if (want && image->GetSprite() != want) image->SetSprite(want);
    }
    if (GameObject* n = number.Get())
    {
        const bool show = Accessibility::ShowLevelNumbers();
        if (n->ActiveSelf() != show) n->SetActive(show);
    }
}

void PieceLook::OnEnabled()
{
    Refresh();
    // A handle, not this: a scene torn down at once may skip the disable.
    if (m_listener == 0)
        m_listener = Accessibility::Subscribe(
            [self = Handle<PieceLook>(this)]
            {
                if (PieceLook* look = self.Get()) look->Refresh();
            });
}

void PieceLook::OnDisabled()
{
    Accessibility::Unsubscribe(m_listener);
    m_listener = 0;
}

void PieceLook::OnDestroyed()
{
    OnDisabled();
}
