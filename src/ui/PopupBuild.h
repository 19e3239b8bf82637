// Scene-builder helpers that give every popup the same finished look: an inactive root canvas,
// the dim backdrop, a rounded card that the intro/outro clips move, a title, buttons with press
// feedback, the close cross and the ad mark. See ui/PopupBase.h for how a popup is made.
#pragma once

#include "platform/math/Math.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiBuild.h"

#include <string>

namespace platform
{
class Animator;
class Button;
class GameObject;
class Image;
class Text;
} // namespace platform

class PopupBase;

namespace popupui
{

// The house palette of the popups.
namespace look
{
constexpr platform::Color kCard = platform::Color::Hex(0xFFF8EE);
constexpr platform::Color kCardBorder = platform::Color::Hex(0xE2B78A);
constexpr platform::Color kInk = platform::Color::Hex(0x5A3A22);
constexpr platform::Color kSoftInk = platform::Color::Hex(0x8A6A50);
constexpr platform::Color kTitle = platform::Color::Hex(0xD9480F);
constexpr platform::Color kWell = platform::Color::Hex(0xF3E3CF); // inset areas on the card
constexpr platform::Color kDim{0.06f, 0.03f, 0.10f, 1.0f};        // the backdrop, alpha from the popup
} // namespace look

enum class ButtonLook
{
    Primary,   // green: the main offer
    Secondary, // orange: a plain go-on
    Quiet,     // pale: decline, skip, close
    Danger,    // red: give up, leave
};

struct PopupFrame
{
    platform::GameObject* root = nullptr; // inactive; activate it to open the popup
    platform::Image* dim = nullptr;       // full-screen, takes every tap
    platform::GameObject* card = nullptr; // the window the clips scale and fade
    platform::Animator* animator = nullptr;
    platform::Text* title = nullptr; // null without a title
};

// An inactive popup under parent (the scene's root canvas), drawn at sortingOrder: the dim
// backdrop and a card of cardSize centred at cardCentre (canvas units), with the "isOut"
// animator on the card and the title across its top when not empty.
PopupFrame BeginPopup(const std::string& name, platform::ui::Parent parent, int sortingOrder,
                      platform::Vec2 cardCentre, platform::Vec2 cardSize, const std::string& title = "");

// Gives the popup its animator and backdrop from the frame.
void Attach(const PopupFrame& frame, PopupBase& popup);

// A rounded button with a bold label and ButtonEffect; floatButton for a popup's main offer.
platform::Button* MainButton(const std::string& name, platform::ui::Parent parent,
                             const platform::ui::RectDef& def, const std::string& label,
                             ButtonLook look = ButtonLook::Primary, float labelSize = 52.0f,
                             bool floatButton = false);
// The round cross at the card's top-right corner.
platform::Button* CloseButton(const std::string& name, platform::ui::Parent card);
// A small "AD" badge at the button's left end: the offer needs a rewarded ad while it shows.
platform::GameObject* AdMark(const std::string& name, platform::Button* button);
// Shows a switch (a button with a "Knob" and a "State" child) on or off: its sprite, the knob at
// the end that names the state, and "ON" or "OFF".
void ShowSwitch(platform::Button* button, bool on, const platform::SpriteRef& onSprite,
                const platform::SpriteRef& offSprite);
// A text with the house ink, bold when asked.
platform::Text* Label(const std::string& name, platform::ui::Parent parent, const platform::ui::RectDef& def,
                      const std::string& text, float size, platform::Color color = look::kInk,
                      bool bold = false);

} // namespace popupui
