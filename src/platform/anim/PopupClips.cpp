#include "platform/anim/PopupClips.h"

#include "platform/anim/Motion.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Graphic.h"

namespace platform
{

namespace
{
AnimationClip ScaleAndFade(GameObject& o, const char* name, const PopupClipDef& def, float scaleFrom,
                           float scaleTo, Ease ease, float alphaFrom, float alphaTo)
{
    AnimationClip clip(name);
    clip.Track(AnimationCurve::Tween(scaleFrom, scaleTo, def.seconds, ease),
               track::UniformScale(o.LocalScale()));
    if (o.GetComponent<CanvasGroup>())
        clip.Track(AnimationCurve::Tween(alphaFrom, alphaTo, def.seconds), track::CanvasGroupAlpha());
    clip.SetLength(def.seconds);
    if (!def.eventName.empty()) clip.EventAtEnd(def.eventName);
    return clip;
}
} // namespace

ClipRecipe PopupIntro(PopupClipDef def)
{
    return [def](GameObject& o)
    { return ScaleAndFade(o, "PopupIntro", def, def.smallScale, 1.0f, Ease::OutBack, 0.0f, 1.0f); };
}

ClipRecipe PopupOutro(PopupClipDef def)
{
    return [def](GameObject& o)
    { return ScaleAndFade(o, "PopupOutro", def, 1.0f, def.smallScale, Ease::InBack, 1.0f, 0.0f); };
}

ClipRecipe Pulse(float scale, float period)
{
    return [scale, period](GameObject& o)
    {
        AnimationClip clip("Pulse", true);
        const float to = motion::Reduced() ? 1.0f : scale; // an idle loop holds still
        float half = period * 0.5f;
        clip.Track(AnimationCurve{{0.0f, 1.0f, Ease::InOutQuad}, {half, to, Ease::InOutQuad}, {period, 1.0f}},
                   track::UniformScale(o.LocalScale()));
        return clip;
    };
}

void SetupPopupAnimator(Animator& animator, const PopupAnimatorDef& def)
{
    animator.updateMode = def.unscaled ? AnimatorUpdateMode::UnscaledTime : AnimatorUpdateMode::Normal;
    animator.AddState("Intro", PopupIntro(def.intro));
    animator.AddState("Idle");
    animator.AddState("Outro", PopupOutro(def.outro));
    animator.SetEntryState("Intro");
    animator.AddTransition({"Intro", "Idle", {}, true});
    animator.AddTransition({"", "Outro", {{def.parameter, true}}, false});
    animator.SetBool(def.parameter, animator.GetBool(def.parameter));
}

} // namespace platform
