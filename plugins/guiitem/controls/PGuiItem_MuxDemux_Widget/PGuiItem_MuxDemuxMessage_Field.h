#ifndef PGUIITEM_MUXDEMUXMESSAGE_FIELD_H
#define PGUIITEM_MUXDEMUXMESSAGE_FIELD_H

#include "AbstractTreeItemQObject.h"
#include "Signal_FieldPortOwner.h"

#include <QByteArray>
#include <QString>

class PGuiItem_MuxDemuxMessage;
class Signal_PortIn;

// One field of a mux-demux message: the signal its name designates, placed
// at a bit position of the message's payload (or taking the whole payload of
// a stream message). In a mux message the field reads its signal and every
// value it receives sends the message; in a demux message it writes the
// value unpacked for it. The field follows its message's direction, moving
// its signal to the port that fits.
class PGuiItem_MuxDemuxMessage_Field : public AbstractTreeItemQObject, public Signal_FieldPortOwner
{
    Q_OBJECT

public:
    // The bit position of a field that sits out: it fits no payload.
    static constexpr quint64 outsideBitPos = ~quint64(0);

    PGuiItem_MuxDemuxMessage_Field();
    ~PGuiItem_MuxDemuxMessage_Field() override;

    // --- Tree item -----------------------------------------------------------
    // "name" (binds the field once it belongs to an item), "bit-pos" and the
    // row-less "buffer"; other names read as an invalid value.
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    QString getObjectGroup() override;
    QString getTreeItemUniqueId() const override;
    QString getCaptionText() const override;
    AbstractTreeItem* createInstance() override;
    void connectToAll() override;
    // Ends a property edit, cuts both ports and every Qt connection.
    void disconnectFromAll() override;

    // --- Port owner (rule "all-on-new-data", echo off) -----------------------
    // Connecting, direction 0 mux (reads its signal) or 1 demux (writes it),
    // and the move between the ports come from Signal_FieldPortOwner.
    void reload() override;
    int inputPortBufferDepth() override;
    QString name() const override;
    // Every value reaching a mux field sends its message once; a field
    // without a message or item ignores it.
    void receiveValue(Signal_PortIn* port, quint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, qint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, float value, bool direct) override;
    void receiveValue(Signal_PortIn* port, QByteArray bytes) override;

    // The message holding the field (set by the message), or null.
    PGuiItem_MuxDemuxMessage* getMessage() const { return message; }
    void setMessage(PGuiItem_MuxDemuxMessage* owner) { message = owner; }

    const QString& getName() const { return signalName; }
    // outsideBitPos for a negative or unreadably large "bit-pos".
    quint64 getBitPos() const { return bitPos; }
    int getBufferDepth() const { return bufferDepth; }
    // The bytes the input port delivered last: a stream message's payload.
    const QByteArray& getDeliveredBytes() const { return deliveredBytes; }

protected:
    void reportConnectionError(const QString& text) override;

private:
    // Hands the value on to the message's item for packing.
    void sendMessage();

    PGuiItem_MuxDemuxMessage* message = nullptr;
    quint64 bitPos = 0;
    int bufferDepth = 0;
    QString signalName;
    QByteArray deliveredBytes;
};

#endif // PGUIITEM_MUXDEMUXMESSAGE_FIELD_H
