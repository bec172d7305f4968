#ifndef TOOLBOX_H
#define TOOLBOX_H

#include "qvkavrio_export.h"

#include <QDockWidget>

#include <memory>

class QLabel;
class QMimeData;
class QVBoxLayout;

// The palette of GUI item kinds that the user drags onto the panel in edit
// mode, and the place where panel items are dropped to delete them. Each
// entry is a label that keeps the kind's template as text; the palette holds
// no template object after the constructor.
class QVKAVRIO_EXPORT ToolBox : public QDockWidget
{
    Q_OBJECT

public:
    explicit ToolBox(QWidget* parent);
    ~ToolBox() override;

    // What dragging the entry carries: its template text as one QVariant
    // under "application/kavrio-init". Null for a label that is no entry.
    static std::unique_ptr<QMimeData> createDragData(const QLabel* entry);

protected:
    // A press on an entry drags its kind out as a copy; anywhere else it
    // starts nothing.
    void mousePressEvent(QMouseEvent* event) override;
    // Panel items are taken as moves, so that the dragged item deletes
    // itself when its drag ends; everything else is refused.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QVBoxLayout* listLayout = nullptr;
    QWidget* listWidget = nullptr;
};

#endif // TOOLBOX_H
