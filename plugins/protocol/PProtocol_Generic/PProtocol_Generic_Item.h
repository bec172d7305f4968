#ifndef PPROTOCOL_GENERIC_ITEM_H
#define PPROTOCOL_GENERIC_ITEM_H

#include "AbstractTreeItemQObject.h"

#include <QString>

class PProtocol_Generic_Core;

// What the items below a Generic core (targets and their get, set and data
// children) share: the core they belong to, which the core sets when it
// configures them, and their way out of the core's wiring.
class PProtocol_Generic_Item : public AbstractTreeItemQObject
{
    Q_OBJECT

public:
    // The tag is the item's XML element and object type.
    PProtocol_Generic_Item(const QString& tag, bool acceptsChildren);
    ~PProtocol_Generic_Item() override;

    void connectToAll() override;
    // Ends a property edit, has the core disconnect its ports and drops the
    // item's Qt connections.
    void disconnectFromAll() override;

    void setCore(PProtocol_Generic_Core* newCore) { core = newCore; }
    PProtocol_Generic_Core* getCore() const { return core; }

protected:
    PProtocol_Generic_Core* core = nullptr;
};

#endif // PPROTOCOL_GENERIC_ITEM_H
