/*
 * Starts and stops a preview's particle effect and its selection animation, either on request from
 * a shop item or, when isUseAnimOnStart is set, the animation alone as soon as the object is
 * enabled.
 */
#include "shop/SkinPreview.h"

#include "platform/anim/Animator.h"
#include "platform/anim/ParticleEffect.h"

using namespace platform;

void SkinPreview::OnEnabled()
{
    if (isUseAnimOnStart) OnRunAnim();
}

void SkinPreview::OnRunAnim()
{
    if (Animator* a = anim.Get()) a->SetBool("isOnSelect", true);
    isRunAnim = true;
}

void SkinPreview::OnSelect()
{
    if (ParticleEffect* e = effect.Get()) e->Play();
    if (Animator* a = anim.Get()) a->SetBool("isOnSelect", true);
    isRunAnim = true;
}

void SkinPreview::OffSelect()
{
    if (ParticleEffect* e = effect.Get()) e->Stop();
    // Nothing to reset on the animator until OnRunAnim or OnSelect has run once.
    if (isRunAnim)
        if (Animator* a = anim.Get()) a->SetBool("isOnSelect", false);
}
