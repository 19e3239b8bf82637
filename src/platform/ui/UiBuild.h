// Helpers for scene builders: canvases, rects, images, texts and widgets in one call each.
// Everything is laid out at once, so a builder can place children (and read their world
// corners) before any callback runs.
#pragma once

#include "platform/math/Math.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

#include <cstddef>
#include <string>

namespace platform
{

class Button;
class Component;
class GameObject;
class IntInputField;
class RectTransform;
class Scene;
class ScrollRect;
class Slider;

namespace ui
{

// Where a new object goes: an object, or the object of a component (a canvas, a rect...).
struct Parent
{
    GameObject* object = nullptr;
    Parent(GameObject* o) : object(o) {}
    Parent(const Component* c);
    Parent(std::nullptr_t) {}
};

// Rect transform values in canvas units. sizeDelta is the size when the anchors meet, and what
// is added to the anchors' span when they stretch (0 fills it, negative insets it).
struct RectDef
{
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100.0f, 100.0f};
    Vec2 pivot{0.5f, 0.5f};
};

// A size at a position from the parent's centre.
RectDef Centered(Vec2 position, Vec2 size);
// Anchored to one point of the parent (0..1 each way), with the pivot on the same point unless
// given: Anchored({0.5f, 1}, {0, -40}, {400, 80}) hangs 40 units below the top edge.
RectDef Anchored(Vec2 anchor, Vec2 position, Vec2 size);
RectDef Anchored(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivot);
// Fills the parent, inset by this much on every side.
RectDef Stretch(float inset = 0.0f);

// A root canvas (no parent): the 1080 x 1920 reference screen at the world origin, scale 0.01.
// With a parent: a nested canvas filling it, drawn at its own sorting order (override on).
Canvas* CreateCanvas(const std::string& name, int sortingOrder, Parent parent = nullptr);
// A root canvas in a given scene (the prefab scene, for templates that are whole screens).
Canvas* CreateCanvasIn(Scene& scene, const std::string& name, int sortingOrder);

RectTransform* CreateRect(const std::string& name, Parent parent, const RectDef& def);
RectTransform* CreateRect(const std::string& name, Parent parent, Vec2 anchorMin, Vec2 anchorMax,
                          Vec2 anchoredPosition, Vec2 sizeDelta, Vec2 pivot = {0.5f, 0.5f});

Image* CreateImage(const std::string& name, Parent parent, const RectDef& def, SpriteRef sprite = nullptr,
                   Color color = Color::White());

Text* CreateText(const std::string& name, Parent parent, const RectDef& def, const std::string& text,
                 float fontSize = 48.0f, Color color = Color::White(), TextAlign align = TextAlign::Center);

// An image that takes taps, with a Button tinting it and, when label is not empty, a Text
// child named "Label" over the whole button.
Button* CreateButton(const std::string& name, Parent parent, const RectDef& def, SpriteRef sprite,
                     Color color = Color::White(), const std::string& label = "", float labelSize = 48.0f,
                     Color labelColor = Color::Black());

// A scroll view: the object (ScrollRect) holds "Viewport" (stretched, clipped by a RectMask2D,
// a clear image that takes drags between items) and "Viewport/Content", which starts at the
// top (vertical) or left (horizontal), as wide (high) as the viewport and 0 long: size it, or
// let a GridLayoutGroup on it fit it.
ScrollRect* CreateScrollView(const std::string& name, Parent parent, const RectDef& def,
                             bool vertical = true);

// A left-to-right slider: a background image on the object, "Fill Area/Fill" filling to the
// value. No handle; add one under a stretched child and set handleRect for a draggable knob.
Slider* CreateSlider(const std::string& name, Parent parent, const RectDef& def, Color background,
                     Color fill);

// A field image with a "Text" child for the value and a "Placeholder" text shown while empty.
IntInputField* CreateIntInputField(const std::string& name, Parent parent, const RectDef& def,
                                   SpriteRef sprite, Color color, float fontSize = 48.0f,
                                   const std::string& placeholder = "");

} // namespace ui
} // namespace platform
