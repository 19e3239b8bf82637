/*
 * Builds UI objects in code, from bare rects up to whole widgets. The RectDef helpers describe a
 * placement, CreateRect() applies it to a new object, and the image, text and widget builders add
 * their components on top of that. Composite widgets create their children first and then point
 * the widget's handles at them. The returned pointer is the component the caller is most likely to
 * adjust, and its Owner() gives the object.
 */
#include "platform/ui/UiBuild.h"

#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/IntInputField.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"

namespace platform::ui
{

// A null component gives a null parent, which CreateCanvas() takes as a request for a root canvas.
Parent::Parent(const Component* c) : object(c ? c->Owner() : nullptr) {}

// Relies on RectDef's defaults, which put the anchors and the pivot at the centre.
RectDef Centered(Vec2 position, Vec2 size)
{
    RectDef d;
    d.anchoredPosition = position;
    d.sizeDelta = size;
    return d;
}

RectDef Anchored(Vec2 anchor, Vec2 position, Vec2 size)
{
    // The anchor doubles as the pivot, so an object anchored to an edge or corner lies inside the
    // parent at position zero.
    return Anchored(anchor, position, size, anchor);
}

RectDef Anchored(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivot)
{
    RectDef d;
    // With both anchors on one point there is no span, so sizeDelta is the actual size.
    d.anchorMin = d.anchorMax = anchor;
    d.anchoredPosition = position;
    d.sizeDelta = size;
    d.pivot = pivot;
    return d;
}

RectDef Stretch(float inset)
{
    RectDef d;
    d.anchorMin = {0, 0};
    d.anchorMax = {1, 1};
    // Doubled because the inset is taken from both sides: Stretch(24) in a 300 x 100 parent gives
    // 252 x 52. The default centre pivot and zero position keep the margins equal.
    d.sizeDelta = {-2.0f * inset, -2.0f * inset};
    return d;
}

namespace
{
// Shared by both ways of making a root canvas, so they differ only in the scene or parent given to
// the object.
Canvas* MakeRootCanvas(GameObject* o, int sortingOrder)
{
    Canvas* canvas = o->AddComponent<Canvas>();
    canvas->SetSortingOrder(sortingOrder);
    canvas->SetUpRootRect();
    return canvas;
}
} // namespace

Canvas* CreateCanvasIn(Scene& scene, const std::string& name, int sortingOrder)
{
    return MakeRootCanvas(GameObject::CreateIn(scene, name), sortingOrder);
}

Canvas* CreateCanvas(const std::string& name, int sortingOrder, Parent parent)
{
    // Without a parent there is nothing to stretch over, so the canvas sets up its own root rect
    // instead.
    if (!parent.object) return MakeRootCanvas(GameObject::Create(name, nullptr), sortingOrder);
    RectTransform* rect = CreateRect(name, parent, Stretch());
    Canvas* canvas = rect->Owner()->AddComponent<Canvas>();
    canvas->SetSortingOrder(sortingOrder);
    // Gives the nested canvas its own place in the drawing order, using the sortingOrder set
    // above.
    canvas->SetOverrideSorting(true);
    return canvas;
}

// The other builders for images, texts and widgets get their object from here, so a change to how
// a RectDef is applied reaches them too.
RectTransform* CreateRect(const std::string& name, Parent parent, const RectDef& def)
{
    GameObject* o = GameObject::Create(name, parent.object);
    RectTransform* rect = o->AddComponent<RectTransform>();
    rect->SetPivot(def.pivot);
    rect->SetAnchors(def.anchorMin, def.anchorMax);
    rect->SetSizeDelta(def.sizeDelta);
    rect->SetAnchoredPosition(def.anchoredPosition);
    return rect;
}

RectTransform* CreateRect(const std::string& name, Parent parent, Vec2 anchorMin, Vec2 anchorMax,
                          Vec2 anchoredPosition, Vec2 sizeDelta, Vec2 pivot)
{
    return CreateRect(name, parent, RectDef{anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot});
}

Image* CreateImage(const std::string& name, Parent parent, const RectDef& def, SpriteRef sprite, Color color)
{
    RectTransform* rect = CreateRect(name, parent, def);
    Image* image = rect->Owner()->AddComponent<Image>();
    image->SetSprite(std::move(sprite));
    image->SetColor(color);
    return image;
}

Text* CreateText(const std::string& name, Parent parent, const RectDef& def, const std::string& text,
                 float fontSize, Color color, TextAlign align)
{
    RectTransform* rect = CreateRect(name, parent, def);
    Text* label = rect->Owner()->AddComponent<Text>();
    label->SetText(text);
    label->SetFontSize(fontSize);
    label->SetColor(color);
    label->SetAlignment(align);
    return label;
}

Button* CreateButton(const std::string& name, Parent parent, const RectDef& def, SpriteRef sprite,
                     Color color, const std::string& label, float labelSize, Color labelColor)
{
    // The image and the button share one object, so the area that is drawn is also the area that
    // takes the press.
    Image* image = CreateImage(name, parent, def, std::move(sprite), color);
    Button* button = image->Owner()->AddComponent<Button>();
    button->targetGraphic = Handle<Graphic>(image);
    // An empty label creates no child at all, so code that looks for "Label" must allow for its
    // absence.
    if (!label.empty()) CreateText("Label", image->Owner(), Stretch(), label, labelSize, labelColor);
    return button;
}

ScrollRect* CreateScrollView(const std::string& name, Parent parent, const RectDef& def, bool vertical)
{
    RectTransform* root = CreateRect(name, parent, def);
    // The image is invisible but still a raycast target, which lets a drag begin in the gaps
    // between items.
    Image* viewport = CreateImage("Viewport", root->Owner(), Stretch(), nullptr, Color::Clear());
    viewport->Owner()->AddComponent<RectMask2D>();
    RectDef contentDef;
    if (vertical)
    {
        // Anchored along the top edge with the pivot there too: the width follows the viewport,
        // and added height grows downwards.
        contentDef.anchorMin = {0, 1};
        contentDef.anchorMax = {1, 1};
        contentDef.pivot = {0.5f, 1};
    }
    else
    {
        // Anchored along the left edge: the height follows the viewport, and added width grows to
        // the right.
        contentDef.anchorMin = {0, 0};
        contentDef.anchorMax = {0, 1};
        contentDef.pivot = {0, 0.5f};
    }
    // Replaces the RectDef default of 100 x 100, which would make the content 100 units larger
    // than the viewport across the scroll direction.
    contentDef.sizeDelta = {0, 0};
    RectTransform* content = CreateRect("Content", viewport->Owner(), contentDef);
    ScrollRect* scroll = root->Owner()->AddComponent<ScrollRect>();
    scroll->viewport = Handle<RectTransform>(viewport->Owner()->Rect());
    scroll->content = Handle<RectTransform>(content);
    scroll->vertical = vertical;
    // Exactly one axis scrolls, matching the edge the content was anchored to.
    scroll->horizontal = !vertical;
    return scroll;
}

Slider* CreateSlider(const std::string& name, Parent parent, const RectDef& def, Color background, Color fill)
{
    Image* back = CreateImage(name, parent, def, nullptr, background);
    RectTransform* area = CreateRect("Fill Area", back->Owner(), Stretch());
    Image* fillImage = CreateImage("Fill", area->Owner(), Stretch(), nullptr, fill);
    // Keeps the fill from catching presses, so they land on the background, whose object carries
    // the Slider.
    fillImage->SetRaycastTarget(false);
    Slider* slider = back->Owner()->AddComponent<Slider>();
    slider->fillRect = Handle<RectTransform>(fillImage->Owner()->Rect());
    // The fill is assigned after the component is added, so the current value is applied again
    // here, through the form that raises no onValueChanged.
    slider->SetValueWithoutNotify(slider->Value());
    return slider;
}

IntInputField* CreateIntInputField(const std::string& name, Parent parent, const RectDef& def,
                                   SpriteRef sprite, Color color, float fontSize,
                                   const std::string& placeholder)
{
    Image* back = CreateImage(name, parent, def, std::move(sprite), color);
    Text* text =
        CreateText("Text", back->Owner(), Stretch(10.0f), "", fontSize, Color::Black(), TextAlign::Left);
    // Has the same inset and alignment as the value text, so the hint stands exactly where the
    // typed number will appear.
    Text* hint = CreateText("Placeholder", back->Owner(), Stretch(10.0f), placeholder, fontSize,
                            Color{0.5f, 0.5f, 0.5f, 1.0f}, TextAlign::Left);
    IntInputField* field = back->Owner()->AddComponent<IntInputField>();
    field->textComponent = Handle<Text>(text);
    field->placeholder = Handle<Graphic>(hint);
    return field;
}

} // namespace platform::ui
