#ifndef DATAMESSAGE_H
#define DATAMESSAGE_H

#include "AbstractTreeItemQObject.h"
#include "LifeGuard.h"
#include "qvkavrio_export.h"

#include <QList>
#include <QString>
#include <QtEndian>

class DataMessageHandler;
class DataMessage_Field;

// One frame of a communication interface: its identifier, its direction
// (sent or received), its send interval, its length and whether it is a
// bit-field frame or a byte stream. Its children are the fields that place
// signals into the frame. It also holds the frame bit layout that the handler
// packs and unpacks with.
//
// Frame layout: bit n of a frame is bit (n mod 8) of byte (n div 8), counted
// from the least significant bit. A field of width w at bit position p holds
// its value's bit k at frame bit p + k: little-endian in bits and bytes.
class QVKAVRIO_EXPORT DataMessage : public AbstractTreeItemQObject
{
    Q_OBJECT

public:
    // The identifier of a message that has none.
    static constexpr quint32 noId = 0xFFFFFFFFu;
    // The type code of a message whose "type" was never set.
    static constexpr int typeUnset = 65535;

    DataMessage();
    ~DataMessage() override;

    // --- Tree item -----------------------------------------------------------
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    bool hasTreeItemChilds() const override;
    int getTreeItemChildCount() const override;
    AbstractTreeItem* getTreeItemChildAt(int index) const override;
    int indexOfTreeItemChild(AbstractTreeItem* child) const override;
    bool containsTreeItemChild(AbstractTreeItem* child) const override;
    QString getTreeItemUniqueId() const override;
    QString getCaptionText() const override;
    QString getIconPath() const override;
    QString getObjectGroup() override;
    AbstractTreeItem* createInstance() override;
    QString getChildPropertyDoc(const Version& version) override;
    void connectToAll() override;
    // Ends a property edit and cuts every Qt connection of the message.
    void disconnectFromAll() override;

    // --- Identifier --------------------------------------------------------------
    // "0x" hexadecimal, "0b" binary, else decimal. Text that is no number, or
    // a number beyond 32 bits, is logged as an error and gives 0 and false.
    static bool parseId(QString text, quint32* id);
    void setId(QString text);
    quint32 getId() const { return id; }

    // The handler the message belongs to (its scope root), or null.
    DataMessageHandler* getHandler() const;
    void enterTxList();
    void leaveTxList();

    QList<DataMessage_Field*> getFields() const { return fields; }
    const QList<DataMessage_Field*>& fieldList() const { return fields; }
    // Grows with every change of the field list: code that walks a copy of
    // the list while it calls out to receivers tells by it, without a search,
    // whether the copy still matches.
    quint64 fieldListRevision() const { return fieldsRevision; }
    // Code that calls out to receivers while it works on the message (the
    // handler unpacking a frame) watches it with a LifeGuard.
    LifeGuard::Anchor& lifeAnchor() { return anchor; }
    // Appends every field whose signal name equals `name`.
    void findFieldsBySignalName(QString name, QList<DataMessage_Field*>& out) const;

    // 0 tx (sent), 1 rx (received).
    int getDirection() const { return direction; }
    int getTypeCode() const { return typeCode; }
    bool isStream() const { return stream; }
    int getLength() const { return length; }
    // Milliseconds; 0 or less never sends.
    int getInterval() const { return interval; }
    bool isSendOnNewData() const { return sendOnNewData; }
    // Monotonic milliseconds (DataMessageHandler::monotonicNow) at which the
    // message is due next.
    qint64 getNextSendTime() const { return nextSendTime; }
    void setNextSendTime(qint64 time) { nextSendTime = time; }

    // --- Frame layout ----------------------------------------------------------------
    // The n low bits set (n up to 64).
    static quint64 mask(unsigned int bits) { return bits >= 64 ? ~quint64(0) : (quint64(1) << bits) - 1; }
    // True when a field of `width` bits at `bitPos` lies inside a frame of
    // `frameLength` bytes. Decided without a sum that could wrap round, so
    // no position or length from a file slips through. Widths above 64
    // never fit.
    static bool fieldFits(quint64 bitPos, quint64 width, qint64 frameLength)
    {
        if (width > 64 || frameLength < 0)
            return false;
        const quint64 frameBits = quint64(frameLength) * 8;
        return bitPos <= frameBits && width <= frameBits - bitPos;
    }
    // Reads the field's value from the frame; false (and *value untouched)
    // when the field does not fit. Inline: the handler calls it for every
    // field of every received frame.
    static bool unpackBits(const char* frame, int frameLength, quint64 bitPos, unsigned int width, quint64* value);
    // ORs the value, cut to its width, into the frame; false (frame
    // untouched) when the field does not fit.
    static bool packBits(char* frame, int frameLength, quint64 bitPos, unsigned int width, quint64 value);

protected:
    bool insertTreeItemChild(int index, AbstractTreeItem* child) override;
    void removeOneTreeItemChild(AbstractTreeItem* child) override;

private:
    int typeCode = typeUnset;
    bool stream = false;
    int length = 0;
    quint32 id = noId;
    int interval = 0;
    bool sendOnNewData = false;
    qint64 nextSendTime = 0;
    int direction = 1;
    QList<DataMessage_Field*> fields;
    quint64 fieldsRevision = 0;
    QList<AbstractTreeItem*> childTemplates;
    LifeGuard::Anchor anchor;
};

// Hot path: a value is gathered with one little-endian load of 8 frame bytes
// and at most one extra byte, no loop over bits. The load is taken straight
// from the frame (from its last 8 bytes when the field lies near its end), so
// it never waits for bytes just stored into a scratch buffer; only frames
// shorter than 8 bytes are gathered byte by byte.
inline bool DataMessage::unpackBits(const char* frame, int frameLength, quint64 bitPos, unsigned int width,
                                    quint64* value)
{
    if (!fieldFits(bitPos, width, frameLength))
        return false;
    if (width == 0) {
        *value = 0;
        return true;
    }
    const quint64 first = bitPos / 8;
    const unsigned int shift = unsigned(bitPos % 8);
    // Bytes the field touches: 1 to 9, all inside the frame (fit test).
    const unsigned int span = (shift + width + 7) / 8;
    quint64 raw = 0;
    if (frameLength >= 8) {
        // A field that ends within the last 8 bytes lies wholly in them, at
        // most 7 bytes above where they start.
        const quint64 lastStart = quint64(frameLength) - 8;
        const quint64 start = first < lastStart ? first : lastStart;
        raw = qFromLittleEndian<quint64>(frame + start) >> (8 * unsigned(first - start) + shift);
    } else {
        for (unsigned int i = 0; i < span; ++i)
            raw |= quint64(static_cast<unsigned char>(frame[first + i])) << (8 * i);
        raw >>= shift;
    }
    if (span > 8)
        raw |= quint64(static_cast<unsigned char>(frame[first + 8])) << (64 - shift);
    *value = raw & mask(width);
    return true;
}

#endif // DATAMESSAGE_H
