// A text field that takes an integer: typed digits (and a leading minus) while it is focused.
#pragma once

#include "platform/object/Component.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/UiEvent.h"

#include <string>

namespace platform
{

class Graphic;
class Text;

// A press on the field focuses it (it becomes the event system's selection); a press anywhere
// else, Enter or Escape ends the editing and raises onEndEdit. While focused it reads the
// frame's typed text (Input::TextInput: SDL text events, or Input::InjectText headless) and
// Backspace. Any other character, typed or set, is dropped. The text component shows the text
// and a blinking caret while focused; the placeholder shows while the text is empty.
class IntInputField : public Component,
                      public IPointerDownHandler,
                      public ISelectHandler,
                      public IDeselectHandler
{
public:
    Handle<Text> textComponent;
    Handle<Graphic> placeholder;
    int characterLimit = 0;                     // 0: none
    UiEvent<const std::string&> onValueChanged; // after every change of the text
    UiEvent<const std::string&> onEndEdit;

    const std::string& GetText() const { return m_text; }
    // Keeps only what an integer may hold; raises onValueChanged when the text changes.
    void SetText(const std::string& text);
    void SetTextWithoutNotify(const std::string& text);
    // The text as a 32-bit integer; false when it is empty, a lone minus or out of range.
    bool TryGetValue(int* out) const;

    bool Interactable() const { return m_interactable; }
    void SetInteractable(bool on) { m_interactable = on; }
    bool IsFocused() const { return m_focused; }
    void Focus();
    void Unfocus();

    void OnPointerDown(PointerEventData& data) override;
    void OnSelect() override;
    void OnDeselect() override;

protected:
    void OnEnabled() override;
    void OnFrame() override;
    void OnDisabled() override;

private:
    std::string Filter(const std::string& text) const;
    void Set(const std::string& text, bool notify);
    void Refresh();

    std::string m_text;
    bool m_interactable = true;
    bool m_focused = false;
    double m_focusTime = 0.0;
};

} // namespace platform
