/*
 * Gathers the level and position of the listed pieces and passes them to the store as one board.
 * Pieces are entered with AddSave, so SaveStats writes what the list holds at that moment, and
 * ClearSave empties the list without touching the store. ElementSave links a piece to its save and
 * can also write or delete that piece's keys alone.
 */
#include "core/SystemSave.h"

#include "core/EmojiControl.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/store/Stores.h"

using namespace platform;

// ---------------------------------------------------------------------------------------------
// ElementSave

void ElementSave::OnCreated()
{
    EmojiControl* own = Owner()->GetComponent<EmojiControl>();
    // The piece on this object wins over a handle set earlier; without one the earlier handle
    // stays.
    if (own && emojiControl.Get() != own) emojiControl = own;
    if (own) own->save = this;
}

void ElementSave::Save(int id)
{
    EmojiControl* piece = emojiControl.Get();
    if (!piece) return;
    SaveStore& saves = Saves();
    saves.Save<int>(SystemSave::TypeKey(id), piece->Level());
    saves.Save<Vec3>(SystemSave::PosKey(id), piece->Owner()->Position());
}

void ElementSave::DeleteKey(int id)
{
    SaveStore& saves = Saves();
    saves.DeleteKey(SystemSave::TypeKey(id));
    saves.DeleteKey(SystemSave::PosKey(id));
}

// ---------------------------------------------------------------------------------------------
// SystemSave

SystemSave* SystemSave::Ins()
{
    return Singleton<SystemSave>::Ins();
}

void SystemSave::OnCreated()
{
    Singleton<SystemSave>::Register(this);
}

void SystemSave::OnDestroyed()
{
    Singleton<SystemSave>::Unregister(this);
}

void SystemSave::AddSave(ElementSave* e)
{
    if (e) elements.emplace_back(e);
}

void SystemSave::ClearSave()
{
    elements.clear();
}

void SystemSave::SaveStats()
{
    std::vector<SavedEmoji> board;
    // Destroyed pieces drop out here, so the board can be shorter than the list: three handles
    // with the middle one dead give two entries.
    for (auto& handle : elements)
        if (ElementSave* e = handle.Get())
            if (EmojiControl* piece = e->emojiControl.Get())
                board.push_back(SavedEmoji{piece->Level(), piece->Owner()->Position()});
    WriteBoard(Saves(), board);
}

void SystemSave::DeleteAllSave()
{
    // Passes the list's present size, so calling ClearSave first makes it 0.
    DeleteBoard(Saves(), static_cast<int>(elements.size()));
}

std::vector<SavedEmoji> SystemSave::ReadBoard()
{
    return ReadBoard(Saves(), boundsMin, boundsMax);
}
