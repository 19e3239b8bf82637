// Internal: collects handles copied during Instantiate so they can be pointed at the copies.
#pragma once

#include "platform/core/Object.h"

#include <unordered_map>
#include <vector>

namespace platform::detail
{

struct CloneScope
{
    std::vector<HandleBase*> handles;
    std::unordered_map<const Object*, Object*> remap; // original -> copy

    CloneScope() : m_previous(t_cloneScope) { t_cloneScope = this; }
    ~CloneScope() { t_cloneScope = m_previous; }
    CloneScope(const CloneScope&) = delete;
    CloneScope& operator=(const CloneScope&) = delete;

    // Stops collecting; handles copied after this (by callbacks) are ordinary copies.
    void Close() { t_cloneScope = m_previous; }

    void Apply()
    {
        for (HandleBase* h : handles)
            if (auto it = remap.find(h->GetObject()); it != remap.end()) h->Retarget(it->second);
    }

private:
    CloneScope* m_previous;
};

} // namespace platform::detail
