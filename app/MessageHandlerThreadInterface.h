#ifndef MESSAGEHANDLERTHREADINTERFACE_H
#define MESSAGEHANDLERTHREADINTERFACE_H

#include <QObject>
#include <QString>

// Carries one formatted message from a thread other than the GUI thread to
// the main window: made in the emitting thread, it hands the text on through
// a queued connection at once.
class MessageHandlerThreadInterface : public QObject
{
    Q_OBJECT

public:
    MessageHandlerThreadInterface(QString text, bool criticalDialog);

signals:
    void message(QString text, bool criticalDialog = false);
};

#endif // MESSAGEHANDLERTHREADINTERFACE_H
