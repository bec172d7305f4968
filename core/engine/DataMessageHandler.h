#ifndef DATAMESSAGEHANDLER_H
#define DATAMESSAGEHANDLER_H

#include "DataHandler.h"
#include "Plugin_Com_Port.h"
#include "qvkavrio_export.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

class DataMessage;
class DataMessage_Field;
class QTimer;

// The data handler of a communication interface: it holds the interface's
// data messages, reads the port when it signals data (finding the received
// message by identifier and writing each field's value into its signal) and
// every millisecond sends the transmitted messages that are due.
//
// Sending is scheduled on a monotonic clock, so neither midnight nor a change
// of the system time stalls or floods the port. A message is sent on the
// first 1 ms tick after its due time. The send timer sleeps until a few
// milliseconds before the earliest due time of the transmit list and ticks
// every millisecond only from there until that message went out; it is
// stopped while the handler is stopped, has no port or has nothing to send.
class QVKAVRIO_EXPORT DataMessageHandler : public DataHandler
{
    Q_OBJECT

public:
    // Size of the buffer a read hands to the port.
    static constexpr int readBufferSize = 16384;
    // Milliseconds before a due time at which the send timer starts ticking:
    // enough for its first tick, which may come up to a millisecond late,
    // to be in step by the due time.
    static constexpr int tickLead = 3;

    DataMessageHandler();
    ~DataMessageHandler() override;

    // --- Tree item -----------------------------------------------------------
    AbstractTreeItem* createTreeItem(QDomNode node) override;
    AbstractTreeItem* createInstance() override;
    void configureTreeItem(AbstractTreeItem* child) override;
    void unconfigureTreeItem(AbstractTreeItem* child) override;
    QString getIconPath() const override;
    QString getDocPath() const override;
    QString getObjectGroup() override;
    QString getChildPropertyDoc(const Version& version) override;

    // --- Data handler ----------------------------------------------------------
    // Connects the port's readyRead to the reader of its kind; the port used
    // before is let go.
    void setPort(Plugin_Com_Port* port) override;
    void stop() override;
    void start() override;
    void mapSignal(DataItem* signal) override;

    Plugin_Com_Port* getPort() const { return port; }
    // True while the send timer is armed (sleeping or ticking).
    bool isSending() const;
    // Arms the send timer for the earliest due time of the transmit list:
    // asleep until shortly before it, then ticking; or stops it. The
    // messages call it when their interval changes.
    void updateSendTimer();

    // --- Messages ------------------------------------------------------------
    void addToTxList(DataMessage* message);
    void removeFromTxList(DataMessage* message);
    const QList<DataMessage*>& getTxMessages() const { return txMessages; }
    void findFieldsBySignalName(QString name, QList<DataMessage_Field*>& out) const;
    DataMessage* findRxMessageById(unsigned int id) const;
    DataMessage* firstRxMessage() const;
    DataMessage* getMessageAt(int index) const;
    // Writes a received frame into the fields' signals; a null message drops it.
    void unpackMessage(const char* data, int length, DataMessage* message);
    // Sends every message of the transmit list that is due at `now`
    // (monotonic milliseconds); the send timer calls it with monotonicNow().
    void sendDueMessages(qint64 now);
    // Builds the frame a transmitted message sends now, taking the values
    // waiting in its fields' input ports.
    const QByteArray& packMessage(DataMessage* message);

    // Milliseconds on the monotonic clock of all handlers.
    static qint64 monotonicNow();
    // A clock read in the monotonic clock's place by every handler, or the
    // monotonic clock again with nullptr: lets a test set the time the
    // schedule sees, whatever the load on the machine. GUI thread only.
    using Clock = qint64 (*)();
    static void setClock(Clock clock);

public slots:
    void onMap(DataMessage_Field* field);
    void onTimer();
    void onReadyReadWithId();
    void onReadyRead();

protected:
    // Only data messages are children of the handler.
    bool insertTreeItemChild(int index, AbstractTreeItem* child) override;
    void removeOneTreeItemChild(AbstractTreeItem* child) override;

private:
    // The children, typed, in child order.
    QList<DataMessage*> messages;
    QList<DataMessage*> txMessages;
    QList<AbstractTreeItem*> childTemplates;
    QTimer* timer;
    QPointer<Plugin_Com_Port> port;
    bool started = true;
    // Set while a read loop runs: a read announced from inside it (a
    // nested event loop) is left to the running loop, which reads on until
    // the port is empty.
    bool reading = false;
    // Reused by every read and every send: no allocation per frame.
    QByteArray readBuffer;
    QByteArray payload;
};

#endif // DATAMESSAGEHANDLER_H
