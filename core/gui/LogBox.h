#ifndef LOGBOX_H
#define LOGBOX_H

#include "qvkavrio_export.h"

#include <QDockWidget>

class QPlainTextEdit;

// The dock that shows the program's log: a text area that the log sink and
// the program's message handler write into. Every refusal and every file
// operation is told there, so the area keeps room for a few lines, in the
// font it has, however tall the panel beside it is.
class QVKAVRIO_EXPORT LogBox : public QDockWidget
{
    Q_OBJECT

public:
    explicit LogBox(QWidget* parent);
    ~LogBox() override;

    // The lines the text area always has room for.
    static constexpr int minimumLines = 4;

    // Follows the text area's font (a style sheet sets it) with its minimum.
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPlainTextEdit* textEdit = nullptr;

private:
    void updateMinimumHeight();
};

#endif // LOGBOX_H
