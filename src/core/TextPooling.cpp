/*
 * Looks for an idle text in its list before it copies the template. No call hands a text back: it
 * becomes idle again when its own pop ends and deactivates its object.
 */
#include "core/TextPooling.h"

#include "core/TextScore.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"

using namespace platform;

TextPooling* TextPooling::Ins()
{
    return Singleton<TextPooling>::Ins();
}

void TextPooling::OnCreated()
{
    Singleton<TextPooling>::Register(this);
}

void TextPooling::OnDestroyed()
{
    Singleton<TextPooling>::Unregister(this);
}

TextScore* TextPooling::SpawnText(Vec3 pos)
{
    for (auto& handle : listTxtPrefab)
    {
        TextScore* text = handle.Get();
        if (text && !text->Owner()->ActiveSelf())
        {
            text->Owner()->SetActive(true);
            text->Owner()->SetPosition(pos);
            return text;
        }
    }
    TextScore* prefab = txtPrefab.Get();
    if (!prefab) return nullptr;
    GameObject* copy = Instantiate(*prefab->Owner(), pos, Owner());
    copy->SetLocalEuler(Vec3{});
    copy->SetActive(true);
    TextScore* text = copy->GetComponent<TextScore>();
    // Listed from birth, so a later scan finds the copy once it has hidden itself.
    listTxtPrefab.emplace_back(text);
    return text;
}
