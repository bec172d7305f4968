#ifndef PGUIITEM_SIDEPANEL_H
#define PGUIITEM_SIDEPANEL_H

#include <QScrollArea>

class QBoxLayout;
class QGroupBox;

// Holds the side panel of the graph and the oscilloscope beside their
// canvas, in a frameless scroll area that scrolls the panel's boxes when it
// is narrower or lower than they are. Where the row is short of width the
// panel gives way first: it takes only the room the canvas leaves beyond
// its size hint (a comfortable plot with its legend), down to a strip;
// then the canvas gives way down to its own minimum. It is shown and hidden
// with the panel, so the items go on showing and hiding the panel itself.
class PGuiItem_SidePanel : public QScrollArea
{
    Q_OBJECT

public:
    // Puts the panel in the scroll area and the scroll area into the row,
    // after the canvas.
    PGuiItem_SidePanel(QGroupBox* panel, QWidget* canvas, QBoxLayout* row, QWidget* parent);

    // The panel's full width.
    QSize sizeHint() const override;
    // A strip with the scroll bars: enough to see that there is a panel
    // and to scroll it.
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the row leaves beside the canvas's size hint, between the strip
    // and the panel's full width, becomes the area's maximum width.
    void updateRoom();

    QGroupBox* panel = nullptr;
    QWidget* canvas = nullptr;
    QBoxLayout* row = nullptr;
};

#endif // PGUIITEM_SIDEPANEL_H
