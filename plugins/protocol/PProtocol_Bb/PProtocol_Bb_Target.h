#ifndef PPROTOCOL_BB_TARGET_H
#define PPROTOCOL_BB_TARGET_H

#include "AbstractTreeItemQObject.h"
#include "BbLink_Client.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <deque>

class DataItem;
class PProtocol_Bb_Core;

// The element "target" of a Bb core: one client of the core's link, from
// its local port to the remote port on the other side. Values of its input
// signal ("signal-in") leave as messages (one typed value as id 0x1000, a
// byte stream as 0x1001, or under the id its first two bytes give in
// forward mode); messages arriving on its local port are written into its
// output signal ("signal-out"). Values that find the client busy wait in a
// send queue, in order, until the link's time-out.
class PProtocol_Bb_Target : public AbstractTreeItemQObject
{
    Q_OBJECT

public:
    static constexpr std::uint32_t bufferSize = 640;
    static constexpr std::uint16_t valueMessageId = 0x1000;
    static constexpr std::uint16_t bufferMessageId = 0x1001;
    static constexpr int valueMessageSize = 9;

    PProtocol_Bb_Target();
    ~PProtocol_Bb_Target() override;

    // --- Tree item -----------------------------------------------------------------
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    AbstractTreeItem* createInstance() override;
    QString getTreeItemUniqueId() const override;
    QString getCaptionText() const override;
    QString getObjectGroup() override;
    QString getDocPath() const override;
    void connectToAll() override;
    void disconnectFromAll() override;

    // Registers the client again with the current ports; a port of 255 (or
    // 0) leaves it unregistered. A message under way is lost with the old
    // registration and reported with the "dropped" warning.
    virtual void updateClient();

    // --- What the core and the ports use ---------------------------------------------
    void setCore(PProtocol_Bb_Core* newCore);
    PProtocol_Bb_Core* getCore() const { return core; }
    // One typed value: the low `width` bytes of `value` little-endian, the
    // other value bytes 0, the type code in byte 8.
    void sendValue(quint64 value, int width, int typeCode);
    // A byte stream, or in forward mode an id (first two bytes) and data.
    void sendBytes(const QByteArray& bytes);
    // Drops expired entries, then sends the first entry when the client is
    // free. First step of every process tick.
    void processSendQueue();
    // Writes a message the client holds into the output signal and frees
    // the client. Last step of every process tick.
    void deliverMessage();

    const QString& getSignalInPath() const { return signalInPath; }
    const QString& getSignalOutPath() const { return signalOutPath; }
    DataItem* getInputSignal() const { return inputSignal; }
    DataItem* getOutputSignal() const { return outputSignal; }
    void setInputSignal(DataItem* signal) { inputSignal = signal; }
    void setOutputSignal(DataItem* signal) { outputSignal = signal; }
    bool isSendParentValue() const { return sendParentValue; }
    bool isRegistered() const { return registered; }
    bool isForward() const { return forward; }
    int queueSize() const { return int(sendQueue.size()); }
    BbLink_Client& getClient() { return client; }

private:
    struct QueueEntry
    {
        std::int64_t deadline;
        std::uint16_t id;
        // The bytes as they will be sent (without forward-mode id bytes).
        QByteArray data;
    };

    // How a message fared when handed to the client.
    enum class SendStart
    {
        started,
        // The client still sends the previous message, or the id cannot be sent.
        notPrepared,
        // The client is not registered: nothing would ever send it.
        refused
    };

    // Sends at once when nothing waits before it, else queues; a message
    // the client refuses is dropped at once.
    void sendMessage(std::uint16_t id, const char* data, int length);
    SendStart startSend(std::uint16_t id, const char* data, int length);
    void enqueue(std::uint16_t id, const QByteArray& data);
    // The "dropped" warning for data that will not be sent.
    static void warnDropped(std::uint16_t id, const QByteArray& data);
    void writeDelivered(std::uint16_t id, const std::uint8_t* data, std::uint32_t length);

    BbLink_Client client;
    DataItem* inputSignal = nullptr;
    DataItem* outputSignal = nullptr;
    bool sendParentValue = false;
    PProtocol_Bb_Core* core = nullptr;
    std::uint8_t localPort = 255;
    std::uint8_t remotePort = 255;
    QString signalInPath;
    QString signalOutPath;
    bool registered = false;
    bool forward = false;
    std::uint8_t receiveBuffer[bufferSize] = {};
    std::uint8_t sendBuffer[bufferSize] = {};
    std::deque<QueueEntry> sendQueue;
};

#endif // PPROTOCOL_BB_TARGET_H
