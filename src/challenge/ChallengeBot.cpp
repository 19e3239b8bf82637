#include "challenge/ChallengeBot.h"

#include "core/ModeCoreControll.h"
#include "core/UIGameManager.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "ui/PopupBase.h"

#include <sstream>

using namespace platform;

ChallengeRecord& ChallengeRecord::Get()
{
    static ChallengeRecord record;
    return record;
}

void ChallengeRecord::Reset()
{
    *this = ChallengeRecord{};
}

std::string ChallengeRecord::Json() const
{
    if (!active) return {};
    std::ostringstream out;
    out << "\"challenge\":{\"startLevel\":" << startLevel + 1 << ",\"currentLevel\":" << currentLevel + 1
        << ",\"cleared\":" << cleared.size() << ",\"clearSeconds\":[";
    for (size_t i = 0; i < clearSeconds.size(); ++i)
        out << (i ? "," : "") << Str(clearSeconds[i]);
    out << "],\"targetsLeft\":" << targetsLeft << ",\"lost\":" << (lost ? "true" : "false") << "}";
    return out.str();
}

namespace
{
// Clicks the named button of an open popup once the popup takes taps; true when clicked.
bool Answer(const Handle<GameObject>& popup, const char* button)
{
    GameObject* root = popup.Get();
    if (!root || !root->ActiveInHierarchy()) return false;
    PopupBase* base = root->GetComponent<PopupBase>();
    if (base && !base->AcceptsTaps()) return false;
    GameObject* found = root->FindChild(button);
    Button* b = found ? found->GetComponent<Button>() : nullptr;
    if (!b || !found->ActiveInHierarchy()) return false;
    b->onClick.Invoke();
    return true;
}
} // namespace

void ChallengeBot::OnFrame()
{
    ModeCoreControll* game = ModeCoreControll::Ins();
    UIGameManager* ui = game->uIManager.Get();
    if (!ui) return;
    ChallengeRecord& record = ChallengeRecord::Get();
    if (stopAfterClears > 0 && static_cast<int>(record.cleared.size()) >= stopAfterClears)
    {
        Engine::Current().RequestQuit();
        return;
    }
    if (record.lost && quitWhenLost)
    {
        Engine::Current().RequestQuit();
        return;
    }
    // A popup is read for a second before it is answered, as a player would.
    bool open = false;
    for (const auto* popup : {&ui->levelChallengeComplete, &ui->popupConfirmChallange, &ui->popupWarning})
        if (GameObject* o = popup->Get(); o && o->ActiveInHierarchy()) open = true;
    if (!open)
    {
        m_waitFrames = 60;
        return;
    }
    if (m_waitFrames > 0)
    {
        --m_waitFrames;
        return;
    }
    if (Answer(ui->levelChallengeComplete, "btnNextLevel") ||
        Answer(ui->popupConfirmChallange, "btnGiveup") || Answer(ui->popupWarning, "btnGiveup"))
        m_waitFrames = 60;
}
