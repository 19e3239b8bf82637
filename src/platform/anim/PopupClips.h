// The popup opening and closing clips and the "isOut" animator set-up most popups share.
#pragma once

#include "platform/anim/Animator.h"

#include <string>

namespace platform
{

struct PopupClipDef
{
    float seconds = 0.3f;    // length of the clip
    float smallScale = 0.6f; // the scale it grows from (intro) or shrinks to (outro), x the rest scale
    std::string eventName;   // raised at the clip's end; empty: none
};

// Grows from smallScale to the rest scale with OutBack and fades the object's canvas group (if it
// has one) from 0 to 1.
ClipRecipe PopupIntro(PopupClipDef def = {0.3f, 0.6f, "AfterIntroPopup"});
// Shrinks from the rest scale to smallScale with InBack and fades the canvas group to 0.
ClipRecipe PopupOutro(PopupClipDef def = {0.25f, 0.6f, "AfterOuttroPopup"});
// A page sliding in from the side by slideFrom x its own width (negative: from the left) with OutCubic,
// and back out with InCubic; opaque throughout, so nothing under it is painted twice. With reduced
// motion it holds still (the page is there at once; the clip still ends after def.seconds).
ClipRecipe SlideIn(PopupClipDef def, float slideFrom);
ClipRecipe SlideOut(PopupClipDef def, float slideFrom);
// A looping pulse of the scale between 1 and `scale` x the rest scale, `period` seconds a cycle
// (highlights such as a newly claimed shop item).
ClipRecipe Pulse(float scale = 1.1f, float period = 0.8f);

struct PopupAnimatorDef
{
    std::string parameter = "isOut";
    PopupClipDef intro{0.3f, 0.6f, "AfterIntroPopup"};
    PopupClipDef outro{0.25f, 0.6f, "AfterOuttroPopup"};
    bool unscaled = true; // popups open over a paused game
    // Nonzero: a full-screen page that slides in from this many widths to the side (SlideIn) instead
    // of growing and fading.
    float slideFrom = 0.0f;
};

// States "Intro" (entry, played on every activation), "Idle" (after the intro) and "Outro"
// (when the parameter becomes true, from any state; it holds its last pose until the popup
// deactivates itself).
void SetupPopupAnimator(Animator& animator, const PopupAnimatorDef& def = {});

} // namespace platform
