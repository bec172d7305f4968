#ifndef MESSAGECAPTURE_H
#define MESSAGECAPTURE_H

#include <QPair>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

// Records Qt's messages (qCritical, qWarning, qInfo, qDebug) while it lives;
// the item tree and the engine report through them.
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();

    QStringList texts(QtMsgType type) const;
    QStringList texts() const;
    bool contains(const QString& text) const;
    bool contains(QtMsgType type, const QString& text) const;
    void clear() { messages.clear(); }

    QVector<QPair<QtMsgType, QString>> messages;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text);
    QtMessageHandler previous;
    MessageCapture* outer;
};

#endif // MESSAGECAPTURE_H
