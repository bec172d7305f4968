#ifndef LOGCAPTURE_H
#define LOGCAPTURE_H

#include "QvLog_Interface.h"

#include <QPair>
#include <QStringList>
#include <QVector>

// Records every line written to qvLog while it lives, and puts the previous
// sink back when it goes.
class LogCapture : public QvLog_Interface
{
public:
    LogCapture();
    ~LogCapture() override;

    void log(QvLog_Interface::Type type, const QString& text) override;

    // Texts of the lines of one type, in order.
    QStringList texts(QvLog_Interface::Type type) const;
    // All texts, whatever their type.
    QStringList texts() const;
    bool contains(const QString& text) const;
    void clear() { lines.clear(); }

    QVector<QPair<QvLog_Interface::Type, QString>> lines;

private:
    QvLog_Interface* previous;
};

#endif // LOGCAPTURE_H
