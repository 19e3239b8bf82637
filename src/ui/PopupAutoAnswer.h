// With --autoplay: answers the popup on top 1 s (real time) after it opened, as its
// AutoplayAnswer() says (free offers taken, paid ones declined, give up, claim when free or
// skip), and logs each answer with its real time. Lives for the whole run.
#pragma once

#include "platform/object/Component.h"

class PopupBase;

class PopupAutoAnswer : public platform::Component
{
public:
    static constexpr double kAnswerDelay = 1.0; // real seconds

    int Answers() const { return m_answers; }

protected:
    void OnFrame() override;

private:
    const PopupBase* m_answered = nullptr; // the popup opening already answered
    double m_answeredOpening = -1.0;
    int m_answers = 0;
};
