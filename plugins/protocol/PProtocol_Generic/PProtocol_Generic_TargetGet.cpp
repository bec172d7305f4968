/*
 * Gives the shared send-template item its identity as "get"; the fixed unique id goes with a
 * target accepting at most one get child.
 */
#include "PProtocol_Generic_TargetGet.h"

PProtocol_Generic_TargetGet::PProtocol_Generic_TargetGet()
    : PProtocol_Generic_TargetSend(QStringLiteral("get"))
{
}

PProtocol_Generic_TargetGet::~PProtocol_Generic_TargetGet() = default;

AbstractTreeItem* PProtocol_Generic_TargetGet::createInstance()
{
    return new PProtocol_Generic_TargetGet();
}

QString PProtocol_Generic_TargetGet::getTreeItemUniqueId() const
{
    return QStringLiteral("targetGet");
}

QString PProtocol_Generic_TargetGet::getObjectGroup()
{
    return QStringLiteral("Get");
}
