/*
 * A text field that accepts only an integer's characters. While focused, each frame's typing is
 * applied to a copy of the text, filtered and stored, and listeners hear of it only if the result
 * differs. Focus passes through the event system when there is one, and the select and deselect
 * handlers ignore repeats, so they can also be called directly.
 */
#include "platform/ui/IntInputField.h"

#include "platform/input/Input.h"
#include "platform/object/GameObject.h"
#include "platform/time/Time.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace platform
{

namespace
{
constexpr double kCaretBlinkSeconds = 0.53;
} // namespace

// Keeps digits and a minus that comes before them: "a-1b-2" becomes "-12". The minus counts
// towards characterLimit, and a limit of zero or less means no limit.
std::string IntInputField::Filter(const std::string& text) const
{
    std::string out;
    for (char ch : text)
    {
        if (ch >= '0' && ch <= '9')
            out += ch;
        else if (ch == '-' && out.empty())
            out += ch;
        if (characterLimit > 0 && static_cast<int>(out.size()) >= characterLimit) break;
    }
    return out;
}

void IntInputField::SetText(const std::string& text)
{
    Set(text, true);
}

void IntInputField::SetTextWithoutNotify(const std::string& text)
{
    Set(text, false);
}

void IntInputField::Set(const std::string& text, bool notify)
{
    std::string clean = Filter(text);
    if (clean == m_text)
    {
        // Unchanged text still refreshes, which is what makes the caret blink while nothing is
        // typed.
        Refresh();
        return;
    }
    m_text = clean;
    Refresh();
    if (notify) onValueChanged.Invoke(m_text);
}

// Fails on an empty text, a lone minus or a number beyond 32 bits such as 2147483648, and then
// leaves out untouched.
bool IntInputField::TryGetValue(int* out) const
{
    if (m_text.empty() || m_text == "-") return false;
    std::int32_t value = 0;
    const char* end = m_text.data() + m_text.size();
    auto [ptr, ec] = std::from_chars(m_text.data(), end, value);
    if (ec != std::errc() || ptr != end) return false;
    if (out) *out = value;
    return true;
}

void IntInputField::Focus()
{
    if (!IsActiveAndEnabled() || !m_interactable || !GroupsAllowInteraction(*Owner())) return;
    if (EventSystem* events = EventSystem::Current()) events->SetSelected(Owner());
    OnSelect(); // without an event system, or when it already had the field selected
}

void IntInputField::Unfocus()
{
    EventSystem* events = EventSystem::Current();
    if (events && events->Selected() == Owner()) events->SetSelected(nullptr);
    // Also when the event system could not reach the field (it is being disabled).
    OnDeselect();
}

void IntInputField::OnPointerDown(PointerEventData&)
{
    Focus();
}

void IntInputField::OnSelect()
{
    if (m_focused) return;
    m_focused = true;
    m_focusTime = Time::RealTime();
    Refresh();
}

void IntInputField::OnDeselect()
{
    if (!m_focused) return;
    // Cleared before the event, so a listener that calls Unfocus() does not end the edit twice.
    m_focused = false;
    Refresh();
    onEndEdit.Invoke(m_text);
}

void IntInputField::OnEnabled()
{
    Refresh();
}

void IntInputField::OnFrame()
{
    if (!m_focused) return;
    // Both keys keep the text as it stands; Escape does not restore the earlier value.
    if (Input::GetKeyDown(Key::Enter) || Input::GetKeyDown(Key::Escape))
    {
        Unfocus();
        return;
    }
    std::string text = m_text;
    if (Input::GetKeyDownOrRepeat(Key::Backspace) && !text.empty()) text.pop_back();
    text += Input::TextInput();
    Set(text, true);
}

void IntInputField::OnDisabled()
{
    // Disabling ends the edit too, so onEndEdit still fires.
    if (m_focused) Unfocus();
}

void IntInputField::Refresh()
{
    if (Text* t = textComponent.Get())
    {
        // Timed from the moment of focus, so the caret starts visible. It is added only to the
        // label, never to m_text.
        bool caret = m_focused &&
                     std::fmod(Time::RealTime() - m_focusTime, 2.0 * kCaretBlinkSeconds) < kCaretBlinkSeconds;
        t->SetText(caret ? m_text + "|" : m_text);
    }
    if (Graphic* p = placeholder.Get()) p->SetEnabled(m_text.empty() && !m_focused);
}

} // namespace platform
