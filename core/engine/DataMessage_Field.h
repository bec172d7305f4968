#ifndef DATAMESSAGE_FIELD_H
#define DATAMESSAGE_FIELD_H

#include "AbstractTreeItemQObject.h"
#include "Signal_PortOwner.h"
#include "qvkavrio_export.h"

#include <QString>

#include <memory>

class DataItem;
class Signal_PortIn;
class Signal_PortOut;

// One field of a data message: it names a signal and the bit at which the
// signal's value lies in the message's frame. A field of a sent message reads
// its signal through its input port, a field of a received message writes it
// through its output port; the field follows its message's direction and
// moves its connection from one port to the other when that changes.
class QVKAVRIO_EXPORT DataMessage_Field : public AbstractTreeItemQObject, public Signal_PortOwner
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
    // Both refuse the port that does not fit the direction (with a log line)
    // and disconnect only when given null.
    bool connectInput(DataItem* signal) override;
    bool connectOutput(DataItem* signal) override;
    bool disconnectInput(DataItem* signal) override;
    bool disconnectOutput(DataItem* signal) override;
    void reload() override;
    QString name() const override;
    // The "buffer" property, kept within 0..65536 as the editor admits; a
    // larger depth from a file is reported when it is set.
    int inputPortBufferDepth() override;
    Signal_PortIn* inPort() override;
    Signal_PortOut* outPort() override;

    // 0 tx (reads its signal), 1 rx (writes it); a connected field takes its
    // signal over to the port of the new direction.
    void setDirection(int direction);
    int getDirection() const { return direction; }
    void disconnectPorts();

    Signal_PortIn* getInputPort() const { return inputPort.get(); }
    Signal_PortOut* getOutputPort() const { return outputPort.get(); }
    const QString& getName() const { return signalName; }
    int getBufferDepth() const { return bufferDepth; }
    quint32 getBitPos() const { return bitPos; }
    bool isBufferAsPacket() const { return bufferAsPacket; }

signals:
    // Asks the handler to connect the field to the signal of its name.
    void map(DataMessage_Field* field);

private:
    std::unique_ptr<Signal_PortIn> inputPort;
    std::unique_ptr<Signal_PortOut> outputPort;
    int direction = 1;
    // As read from the file; a position outside the frame only makes the
    // field sit out (the fit test is done in 64 bits).
    quint32 bitPos = 0;
    int bufferDepth = 0;
    bool bufferAsPacket = false;
    QString signalName;
};

#endif // DATAMESSAGE_FIELD_H
