/*
 * Default Name throws NotSupported naming the class ID; Parent resolves the weak parent link or
 * throws NotFound.
 */
#include "lns/Object.h"

namespace lns {

QString Object::Name() const
{
    throw LnsError(
        Err::NotSupported, QStringLiteral("Objects of class %1 have no name").arg(ClassId()));
}

std::shared_ptr<Object> Object::Parent() const
{
    // The link is empty when no parent was given or the parent was released.
    std::shared_ptr<Object> parent = m_parent.lock();
    if (!parent)
        throw LnsError(Err::NotFound,
            QStringLiteral("Objects of class %1 have no parent here").arg(ClassId()));
    return parent;
}

} // namespace lns
