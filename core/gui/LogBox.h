#ifndef LOGBOX_H
#define LOGBOX_H

#include "qvkavrio_export.h"

#include <QDockWidget>

class QPlainTextEdit;

// The dock that shows the program's log: a text area that the log sink and
// the program's message handler write into.
class QVKAVRIO_EXPORT LogBox : public QDockWidget
{
    Q_OBJECT

public:
    explicit LogBox(QWidget* parent);
    ~LogBox() override;

    QPlainTextEdit* textEdit = nullptr;
};

#endif // LOGBOX_H
