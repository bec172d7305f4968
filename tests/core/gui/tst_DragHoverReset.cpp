// The under-mouse marks around a drag, on a window of three rows with drag
// events made here as Qt delivers them to a window: stale marks go while the
// drag runs, and once it has ended only the widget under the pointer and its
// window keep one. Real drags on an X display are in tst_app_mousedrags.
#include "DragHoverReset.h"
#include "WaitLimits.h"

#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A row that can be told what to do when the pointer leaves it.
class Row : public QWidget
{
public:
    using QWidget::QWidget;
    std::function<void()> onLeave;
    // Whether the row was last drawn marked, as a hover style draws it.
    bool drawnMarked = false;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        drawnMarked = underMouse();
        ++paints;
    }
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }

    void leaveEvent(QEvent* event) override
    {
        if (onLeave)
            onLeave();
        QWidget::leaveEvent(event);
    }
};

class DragHover : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        for (QPointer<Row>& row : rows) {
            row = new Row(&window);
            row->setFixedSize(120, 40);
            layout->addWidget(row);
        }
        window.move(40, 40);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // As Qt leaves them after a drag: every widget the drag entered,
        // and the window, still marked.
        for (QWidget* widget : {static_cast<QWidget*>(&window), static_cast<QWidget*>(rows[0]),
                                static_cast<QWidget*>(rows[1]), static_cast<QWidget*>(rows[2])})
            widget->setAttribute(Qt::WA_UnderMouse);
    }

    QPoint inWindow(int row) const { return rows[row]->geometry().center(); }

    // The drag's event as the window hears it, at the row's middle.
    void sendToWindow(QEvent::Type type, int row)
    {
        QDropEvent event(inWindow(row), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier, type);
        QCoreApplication::sendEvent(window.windowHandle(), &event);
    }

    // Which of the window and its rows are marked, as "w012".
    QString marked() const
    {
        QString marks = window.underMouse() ? "w" : "";
        for (int row = 0; row < 3; ++row) {
            if (rows[row] && rows[row]->underMouse())
                marks += QString::number(row);
        }
        return marks;
    }

    DragHoverReset reset;
    QMimeData mime;
    QWidget window;
    QPointer<Row> rows[3];
};

TEST_F(DragHover, DuringTheDragOnlyTheWidgetsUnderItKeepTheirMark)
{
    sendToWindow(QEvent::DragEnter, 0);
    sendToWindow(QEvent::DragMove, 1);
    ASSERT_TRUE(runPostedEvents(2));
    EXPECT_EQ(marked(), "w1");

    // Off the window: no widget of it is under the drag.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(window.windowHandle(), &leave);
    ASSERT_TRUE(runPostedEvents(2));
    EXPECT_EQ(marked(), "");
}

// Qt marks the row a drag enters and takes the mark with the drag's leave,
// without having the row drawn anew. A row drawn marked meanwhile (under
// the pointer, or under the drag's pixmap) is drawn again once the leave
// that the pointer's way out of the window sends has taken its mark: it
// shows no hover frame that is not there.
TEST_F(DragHover, ARowDrawnMarkedIsDrawnAgainWhenQtTakesItsMark)
{
    // Only what the drag itself marks is marked.
    for (QWidget* widget : {static_cast<QWidget*>(&window), static_cast<QWidget*>(rows[0]),
                            static_cast<QWidget*>(rows[1]), static_cast<QWidget*>(rows[2])})
        widget->setAttribute(Qt::WA_UnderMouse, false);
    rows[1]->setAcceptDrops(true);
    sendToWindow(QEvent::DragEnter, 1);
    sendToWindow(QEvent::DragMove, 1);
    ASSERT_TRUE(runPostedEvents(2));
    ASSERT_TRUE(rows[1]->underMouse());
    rows[1]->repaint();
    ASSERT_TRUE(rows[1]->drawnMarked);

    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(window.windowHandle(), &leave);
    ASSERT_FALSE(rows[1]->underMouse());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !rows[1]->drawnMarked; }, waitLimitMs));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(rows[row]->drawnMarked, rows[row]->underMouse()) << row;
}

// However the drag ends, the marks follow the pointer: a drop, or the mouse
// events that reach the window again once the drag has let them go.
TEST_F(DragHover, AfterTheDragTheWidgetUnderThePointerIsMarked)
{
    struct End
    {
        const char* how;
        std::function<void()> end;
    };
    const End ends[] = {
        {"dropped", [this] { sendToWindow(QEvent::Drop, 0); }},
        {"mouse back",
         [this] {
             QMouseEvent move(QEvent::MouseMove, inWindow(2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
             QCoreApplication::sendEvent(window.windowHandle(), &move);
         }},
    };
    for (const End& end : ends) {
        SCOPED_TRACE(end.how);
        for (const QPointer<Row>& row : rows)
            row->setAttribute(Qt::WA_UnderMouse);
        QCursor::setPos(window.mapToGlobal(inWindow(2)));
        sendToWindow(QEvent::DragEnter, 0);
        sendToWindow(QEvent::DragMove, 0);
        end.end();
        ASSERT_TRUE(runPostedEvents(2));
        EXPECT_EQ(marked(), "w2");
    }

    // Out of the window: nothing of it stays marked.
    QCursor::setPos(window.frameGeometry().bottomRight() + QPoint(50, 50));
    sendToWindow(QEvent::DragEnter, 0);
    sendToWindow(QEvent::Drop, 0);
    ASSERT_TRUE(runPostedEvents(2));
    EXPECT_EQ(marked(), "");
}

// A widget that deletes another when the pointer leaves it: the marks of
// what is left are still set right.
TEST_F(DragHover, LeaveHandlersMayDeleteWidgets)
{
    rows[0]->onLeave = [this] { delete rows[1]; };
    QCursor::setPos(window.mapToGlobal(inWindow(2)));
    sendToWindow(QEvent::Drop, 2);
    ASSERT_TRUE(runPostedEvents(2));
    EXPECT_TRUE(rows[1].isNull());
    EXPECT_EQ(marked(), "w2");
}

// Qt sends the leave events of the pointer's next motion from its own record
// of the widget that had the pointer last, which a drag leaves behind. Once
// the drag is over that record names the widget under the pointer: the next
// motion, however far it goes, takes the mark from it.
TEST_F(DragHover, TheNextMotionTakesTheMarkAlong)
{
    QCursor::setPos(window.mapToGlobal(inWindow(2)));
    sendToWindow(QEvent::DragEnter, 0);
    sendToWindow(QEvent::Drop, 2);
    ASSERT_TRUE(runPostedEvents(5));
    ASSERT_EQ(marked(), "w2");

    QTest::mouseMove(window.windowHandle(), inWindow(0));
    ASSERT_TRUE(runPostedEvents(2));
    EXPECT_EQ(marked(), "w0");
}

} // namespace
