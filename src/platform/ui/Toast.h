// The phone's toast: a short line of text in a dark pill near the bottom of the screen, above
// everything (ads included), that takes no taps and goes by itself. Messages shown while one is on
// screen wait their turn, as on a phone. Main thread only.
#pragma once

#include "platform/object/Component.h"

#include <deque>
#include <string>

namespace platform
{

class Image;
class Text;

class Toast : public Component
{
public:
    static constexpr int kSortingOrder = 32100; // above the sandbox's ad overlay
    static constexpr double kShort = 2.0;       // s of real time on screen
    static constexpr double kLong = 3.5;

    // Queues text for `seconds` of real time (game time may be held meanwhile). The view is made in
    // the persistent scene on first use, with or without a renderer, so tests can read it.
    static void Show(const std::string& text, double seconds = kShort);
    // The text on screen now; empty when none is.
    static std::string Current();
    // Messages waiting behind the one on screen.
    static size_t Pending();

protected:
    void OnFrame() override;
    void OnDestroyed() override;

private:
    struct Message
    {
        std::string text;
        double seconds;
    };
    static Toast* Get();
    void Begin(const Message& m);
    void SetAlpha(float a);

    std::deque<Message> m_queue;
    bool m_showing = false;
    double m_shownAt = 0.0;
    double m_seconds = 0.0;
    std::string m_text;
    Image* m_pill = nullptr; // children of this object: they live exactly as long
    Text* m_label = nullptr;
};

} // namespace platform
