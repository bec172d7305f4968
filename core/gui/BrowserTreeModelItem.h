#ifndef BROWSERTREEMODELITEM_H
#define BROWSERTREEMODELITEM_H

#include "AbstractTreeModelItem.h"
#include "qvkavrio_export.h"

#include <QVariant>

class DataItem;

// One row of the project browser: what a cell of a project item shows (its
// path, kind, properties, a signal's live value), which cells can be
// checked, dragged and edited, and what an edit does. A value typed into a
// signal's value cell is written into the signal as if a port had produced
// it, so every consumer of the signal receives it.
class QVKAVRIO_EXPORT BrowserTreeModelItem : public AbstractTreeModelItem
{
public:
    // The role under which every cell answers the tree item itself.
    static const int ObjectPointerRole;

    explicit BrowserTreeModelItem(AbstractTreeItem* item);
    ~BrowserTreeModelItem() override;

    QVariant data(const AbstractTreeModel_Column* column, int role) const override;
    bool setData(const AbstractTreeModel_Column* column, int role, const QVariant& value) override;
    Qt::ItemFlags flags(const AbstractTreeModel_Column* column) const override;

    // Parses the text of the value by the signal's type ("0x" hexadecimal,
    // "0b" binary, else decimal; C-locale floats; any text for "char") and
    // writes it into the signal. Text that is no number of the type, or a
    // number the type cannot hold, is refused with a warning and nothing is
    // written: false. Groups and devices take nothing and answer true.
    static bool setDataItemValue(DataItem* signal, const QVariant& value);
};

#endif // BROWSERTREEMODELITEM_H
