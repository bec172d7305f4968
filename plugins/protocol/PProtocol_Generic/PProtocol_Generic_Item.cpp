/*
 * Gives items below a core their default wiring: connecting does nothing, while disconnecting also
 * reaches into the core.
 */
#include "PProtocol_Generic_Item.h"

#include "PProtocol_Generic_Core.h"

PProtocol_Generic_Item::PProtocol_Generic_Item(const QString& tag, bool acceptsChildren)
    : AbstractTreeItemQObject(tag, tag, acceptsChildren)
{
}

PProtocol_Generic_Item::~PProtocol_Generic_Item() = default;

void PProtocol_Generic_Item::connectToAll()
{
}

void PProtocol_Generic_Item::disconnectFromAll()
{
    // Must precede the disconnect below, which removes this signal's receivers.
    emit stopEditProperty(this);
    if (core)
        core->disconnectAllPorts();
    QObject::disconnect(this, nullptr, nullptr, nullptr);
}
