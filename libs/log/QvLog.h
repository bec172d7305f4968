#ifndef QVLOG_H
#define QVLOG_H

#include "QvLog_Interface.h"

class QPlainTextEdit;

// Writes log lines into the log box's text editor. The editor belongs to the
// log box; the sink only borrows it.
class QVLOG_EXPORT QvLog : public QvLog_Interface
{
public:
    explicit QvLog(QPlainTextEdit* editor);
    ~QvLog() override;

    void log(QvLog_Interface::Type type, const QString& text) override;
    // Debug texts are not shown in the log box.
    bool keepsDebug() const override { return false; }

    QPlainTextEdit* editor = nullptr;
    bool muted = false;
};

#endif // QVLOG_H
