#ifndef LOGBOX_H
#define LOGBOX_H

#include "qvkavrio_export.h"

#include <QDockWidget>

class QPlainTextEdit;

// The dock that shows the program's log: a text area that the log sink and
// the program's message handler write into. Every refusal and every file
// operation is told there, so the area keeps room for a few lines, in the
// font it has, however tall the panel beside it is, and it shows its newest
// line, through new lines, resizes and being shown, until the user scrolls
// up; scrolled back to the end, it follows again.
class QVKAVRIO_EXPORT LogBox : public QDockWidget
{
    Q_OBJECT

public:
    explicit LogBox(QWidget* parent);
    ~LogBox() override;

    // The lines the text area always has room for.
    static constexpr int minimumLines = 4;

    // Follows the text area's font (a style sheet sets it) with its minimum,
    // and tells the user's own scrolling from the area's.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Whether the area follows its newest line: the user has not scrolled
    // up from it.
    bool followsNewestLine() const { return following; }

    QPlainTextEdit* textEdit = nullptr;

private:
    void updateMinimumHeight();
    // Scrolls to the newest line while the area follows it.
    void keepNewestLineShown();
    void onScrollValueChanged(int value);
    void onScrollActionTriggered(int action);

    bool following = true;
    // A key or mouse event of the user is being handled in the area: what
    // it scrolls decides whether the area follows.
    bool userScrolling = false;
    bool pressedInView = false;
};

#endif // LOGBOX_H
