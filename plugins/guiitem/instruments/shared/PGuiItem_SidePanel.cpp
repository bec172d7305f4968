#include "PGuiItem_SidePanel.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGroupBox>
#include <QScrollBar>

PGuiItem_SidePanel::PGuiItem_SidePanel(QGroupBox* panel, QWidget* canvas, QBoxLayout* row, QWidget* parent)
    : QScrollArea(parent), panel(panel), canvas(canvas), row(row)
{
    setObjectName(QStringLiteral("sidePanelScroller"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The item's own background shows through, as around the panel before.
    viewport()->setAutoFillBackground(false);
    setWidget(panel);
    panel->setAutoFillBackground(false);
    panel->installEventFilter(this);
    row->addWidget(this);
    // The row's width and the canvas's wishes decide the room.
    if (QWidget* container = row->parentWidget())
        container->installEventFilter(this);
    updateRoom();
}

QSize PGuiItem_SidePanel::sizeHint() const
{
    const QSize wanted = panel->sizeHint().expandedTo(panel->minimumSize());
    const int frame = 2 * frameWidth();
    return QSize(wanted.width() + verticalScrollBar()->sizeHint().width() + frame, wanted.height() + frame);
}

QSize PGuiItem_SidePanel::minimumSizeHint() const
{
    const int bar = verticalScrollBar()->sizeHint().width();
    return QSize(3 * bar, 3 * bar);
}

void PGuiItem_SidePanel::updateRoom()
{
    const QWidget* container = row->parentWidget();
    if (!container)
        return;
    const QMargins margins = row->contentsMargins();
    const int room = container->width() - margins.left() - margins.right() - qMax(0, row->spacing())
                     - canvas->sizeHint().width();
    const int width = qBound(minimumSizeHint().width(), room, sizeHint().width());
    if (width != maximumWidth())
        setMaximumWidth(width);
}

bool PGuiItem_SidePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == panel) {
        if (event->type() == QEvent::ShowToParent)
            show();
        else if (event->type() == QEvent::HideToParent)
            hide();
        else if (event->type() == QEvent::LayoutRequest)
            // Boxes shown or hidden in the panel change its full width.
            updateRoom();
    } else if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
        // The row resized, or the canvas asks for another size: before the
        // row's layout places the two.
        updateRoom();
    }
    return QScrollArea::eventFilter(watched, event);
}
