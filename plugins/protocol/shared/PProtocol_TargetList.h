#ifndef PPROTOCOL_TARGETLIST_H
#define PPROTOCOL_TARGETLIST_H

#include "AbstractTreeItem.h"

#include <QList>
#include <QString>
#include <QtDebug>

// The targets of a protocol core in tree order, with the child-list
// operations the core forwards to it. The core owns the targets as its tree
// children; items of any other class are no targets.
template <class Target>
class PProtocol_TargetList : public QList<Target*>
{
public:
    AbstractTreeItem* childAt(int index) const
    {
        return index >= 0 && index < this->size() ? this->at(index) : nullptr;
    }

    int indexOfChild(AbstractTreeItem* child) const
    {
        auto* target = dynamic_cast<Target*>(child);
        return target ? this->indexOf(target) : -1;
    }

    // Inserts the target at the index (clamped to the list); anything else
    // is refused with a critical message naming the child and the core.
    bool insertChild(int index, AbstractTreeItem* child, const AbstractTreeItem* core)
    {
        auto* target = dynamic_cast<Target*>(child);
        if (!target) {
            qCritical().noquote() << QStringLiteral("Can't add '%1' to '%2'")
                                         .arg(child ? child->getTreeItemFullInfoPath() : QString(),
                                              core->getTreeItemFullInfoPath());
            return false;
        }
        this->insert(qBound(0, index, this->size()), target);
        return true;
    }

    void removeChild(AbstractTreeItem* child) { this->removeOne(dynamic_cast<Target*>(child)); }
};

#endif // PPROTOCOL_TARGETLIST_H
