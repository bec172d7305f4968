#ifndef TEXTEDITKEYFILTER_H
#define TEXTEDITKEYFILTER_H

#include "qvkavrio_export.h"

#include <QObject>

class QEvent;
class TreeItemWidgetItem;

// The key filter of a multi-line text row: Return or Enter hands the text to
// the row to commit, Alt+Return or Alt+Enter starts a new line. The row owns
// its filter, so the filter never outlives the row it serves.
class QVKAVRIO_EXPORT TextEditKeyFilter : public QObject
{
    Q_OBJECT

public:
    explicit TextEditKeyFilter(TreeItemWidgetItem* row);
    ~TextEditKeyFilter() override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    TreeItemWidgetItem* row;
};

#endif // TEXTEDITKEYFILTER_H
