/*
 * Copying a handle shares its anchor and, during a tree copy, lists the new handle for
 * retargeting.
 */
#include "platform/core/Object.h"

#include "platform/core/CloneScope.h"

namespace platform
{

namespace detail
{
thread_local CloneScope* t_cloneScope = nullptr;
}

HandleBase::HandleBase(const HandleBase& other) : m_anchor(other.m_anchor)
{
    if (detail::t_cloneScope) detail::t_cloneScope->handles.push_back(this);
}

} // namespace platform
