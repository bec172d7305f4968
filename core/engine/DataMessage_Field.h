#ifndef DATAMESSAGE_FIELD_H
#define DATAMESSAGE_FIELD_H

#include "AbstractTreeItemQObject.h"
#include "Signal_FieldPortOwner.h"
#include "qvkavrio_export.h"

#include <QString>

class Signal_PortIn;

// One field of a data message: it names a signal and the bit at which the
// signal's value lies in the message's frame. A field of a sent message reads
// its signal through its input port, a field of a received message writes it
// through its output port; the field follows its message's direction and
// moves its connection from one port to the other when that changes.
class QVKAVRIO_EXPORT DataMessage_Field : public AbstractTreeItemQObject, public Signal_FieldPortOwner
{
    Q_OBJECT

public:
    DataMessage_Field();
    // Reports ports that are still connected (they should have been cut when
    // the field left its tree) and deletes both.
    ~DataMessage_Field() override;

    // --- Tree item -----------------------------------------------------------
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    QString getTreeItemUniqueId() const override;
    QString getCaptionText() const override;
    QString getObjectGroup() override;
    AbstractTreeItem* createInstance() override;
    void connectToAll() override;
    // Ends a property edit, cuts both ports from their signals and every Qt
    // connection of the field.
    void disconnectFromAll() override;

    // --- Port owner (rule "no-auto-update": the handler takes the values) ----
    // Connecting, direction 0 tx (reads its signal) or 1 rx (writes it), and
    // the move between the ports come from Signal_FieldPortOwner; refusals
    // go to the log.
    void reload() override;
    QString name() const override;
    // The "buffer" property, kept within 0..65536 as the editor admits; a
    // larger depth from a file is reported when it is set.
    int inputPortBufferDepth() override;

    const QString& getName() const { return signalName; }
    int getBufferDepth() const { return bufferDepth; }
    quint32 getBitPos() const { return bitPos; }
    bool isBufferAsPacket() const { return bufferAsPacket; }

signals:
    // Asks the handler to connect the field to the signal of its name.
    void map(DataMessage_Field* field);

protected:
    void reportConnectionError(const QString& text) override;
    // A new input port buffers as the "buffer-as-pakcet" property says.
    void prepareInputPort(Signal_PortIn* port) override;

private:
    // As read from the file; a position outside the frame only makes the
    // field sit out (the fit test is done in 64 bits).
    quint32 bitPos = 0;
    int bufferDepth = 0;
    bool bufferAsPacket = false;
    QString signalName;
};

#endif // DATAMESSAGE_FIELD_H
