/*
 * Builds the popup clips as recipes: each public function captures its settings in a lambda, and
 * the clip is built only when that lambda is called with an object, because the rest scale or rest
 * position is read from the object at that moment. Two helpers build the one-shot clips, and
 * SetupPopupAnimator joins an intro and an outro of the same kind through one bool parameter.
 */
#include "platform/anim/PopupClips.h"

#include "platform/anim/Motion.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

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
    // Looked up while the clip is built, so a canvas group added afterwards is not faded by this
    // clip.
    if (o.GetComponent<CanvasGroup>())
        clip.Track(AnimationCurve::Tween(alphaFrom, alphaTo, def.seconds), track::CanvasGroupAlpha());
    clip.SetLength(def.seconds);
    if (!def.eventName.empty()) clip.EventAtEnd(def.eventName);
    return clip;
}
AnimationClip Slide(GameObject& o, const char* name, const PopupClipDef& def, float from, float to, Ease ease)
{
    AnimationClip clip(name);
    // Captured once as the place to slide to or from, so the page must stand at its rest position
    // when the clip is built. The y is read again on each write, so vertical moves made meanwhile
    // are kept.
    const float restX = o.Rect() ? o.Rect()->AnchoredPosition().x : 0.0f;
    clip.Track(AnimationCurve::Tween(from, to, def.seconds, ease),
               [restX](GameObject& g, float v)
               {
                   // In widths of the page, read as it moves (the window may be resized mid-slide);
                   // the motion setting is read as it moves too, as the player may change it any time.
                   if (motion::Reduced()) v = 0.0f;
                   // With restX 0 and a width of 1000, v = -1 puts the page at x = -1000 and v = 0
                   // puts it back at rest.
                   if (RectTransform* r = g.Rect())
                       r->SetAnchoredPosition({restX + v * r->Size().x, r->AnchoredPosition().y});
               });
    clip.SetLength(def.seconds);
    if (!def.eventName.empty()) clip.EventAtEnd(def.eventName);
    return clip;
}
} // namespace

ClipRecipe SlideIn(PopupClipDef def, float slideFrom)
{
    return [def, slideFrom](GameObject& o)
    { return Slide(o, "SlideIn", def, slideFrom, 0.0f, Ease::OutCubic); };
}

ClipRecipe SlideOut(PopupClipDef def, float slideFrom)
{
    return [def, slideFrom](GameObject& o)
    { return Slide(o, "SlideOut", def, 0.0f, slideFrom, Ease::InCubic); };
}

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
        // Read once per build, unlike in Slide, so a change of the setting shows when the clip is
        // next built.
        const float to = motion::Reduced() ? 1.0f : scale; // an idle loop holds still
        float half = period * 0.5f;
        // With 1.1 and 0.8 the keys are 1 at 0 s, 1.1 at 0.4 s and 1 at 0.8 s; equal end keys let
        // the loop repeat without a jump.
        clip.Track(AnimationCurve{{0.0f, 1.0f, Ease::InOutQuad}, {half, to, Ease::InOutQuad}, {period, 1.0f}},
                   track::UniformScale(o.LocalScale()));
        return clip;
    };
}

void SetupPopupAnimator(Animator& animator, const PopupAnimatorDef& def)
{
    animator.updateMode = def.unscaled ? AnimatorUpdateMode::UnscaledTime : AnimatorUpdateMode::Normal;
    const bool slide = def.slideFrom != 0.0f;
    animator.AddState("Intro", slide ? SlideIn(def.intro, def.slideFrom) : PopupIntro(def.intro));
    animator.AddState("Idle");
    animator.AddState("Outro", slide ? SlideOut(def.outro, def.slideFrom) : PopupOutro(def.outro));
    animator.SetEntryState("Intro");
    // This has no condition, so the end of the intro alone leads on to Idle.
    animator.AddTransition({"Intro", "Idle", {}, true});
    animator.AddTransition({"", "Outro", {{def.parameter, true}}, false});
    // Writes back the value already held, so a bool set before this call survives the set-up.
    animator.SetBool(def.parameter, animator.GetBool(def.parameter));
}

} // namespace platform
