#include "ui/PopupAutoAnswer.h"

#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "ui/PopupBase.h"

#include <cstdio>

using namespace platform;

void PopupAutoAnswer::OnFrame()
{
    PopupBase* top = PopupBase::Topmost();
    if (!top) return;
    if (top == m_answered && top->OpenedAt() == m_answeredOpening) return;
    if (Time::RealTime() - top->OpenedAt() < kAnswerDelay || !top->AcceptsTaps()) return;
    m_answered = top;
    m_answeredOpening = top->OpenedAt();
    Button* answer = top->AutoplayAnswer();
    if (!answer || !answer->Owner()->ActiveInHierarchy()) return;
    char at[32];
    std::snprintf(at, sizeof at, "%.2f", Time::RealTime());
    LogDebug(Str("Autoplay: ", top->PopupName(), " -> ", answer->Owner()->name, " at ", at, " s"));
    ++m_answers;
    answer->onClick.Invoke();
}
