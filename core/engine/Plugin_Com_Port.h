#ifndef PLUGIN_COM_PORT_H
#define PLUGIN_COM_PORT_H

#include "AbstractTreeItemQObject.h"
#include "qvkavrio_export.h"

#include <QFlags>
#include <QMetaType>
#include <QString>

class Plugin_Com_Device;

// Base of every port of a communication plug-in: the open channel through
// which bytes or identified frames travel, and the "port" element of a
// project's interface section. The data message handler is its one reader
// and writer in the core; the plug-in class brings the hardware and the
// properties (port name, baud rate, address, ...).
//
// Reading. A port signals readyRead when something waits; the reader then
// calls the read operation of its kind until nothing is left:
// - Ports with identified frames (isIdBased true) use the operations with an
//   identifier. Each read returns one frame: a count of 0 is a valid empty
//   frame (its identifier is set), and only a negative count means that no
//   frame is waiting.
// - Byte ports use the operations without an identifier. Each read returns
//   the bytes waiting, at most maxLength; a count of 0 or less means that
//   nothing is waiting.
//
// Threads. Ports are used on the GUI thread, but a plug-in may emit readyRead
// and error from a thread of its own; both reach receivers on the GUI thread
// through queued connections (Error is a registered meta type).
class QVKAVRIO_EXPORT Plugin_Com_Port : public AbstractTreeItemQObject
{
    Q_OBJECT

public:
    // A fault code of the port. The codes belong to each plug-in; the core
    // defines none and passes them on as they are.
    enum Error : qint32
    {
    };

    enum OpenModeFlag
    {
        OpenModeFlag_read = 1,
        OpenModeFlag_write = 2,
        OpenModeFlag_readWrite = 3
    };
    Q_DECLARE_FLAGS(OpenModeFlags, OpenModeFlag)

    // objectType is the device kind of the port ("com", "canBus", ...).
    Plugin_Com_Port(Plugin_Com_Device* device, QString objectType);
    ~Plugin_Com_Port() override;

    // When set, the data message handler writes all bytes buffered for a
    // stream field at once (at most maxWriteSize); when clear, one value of
    // the field's signal. Clear in the base; the ports of the plug-ins set it.
    bool streamMode = false;
    // Upper bound on the bytes written in one call; -1 for no bound (CAN
    // ports: 8).
    qint32 maxWriteSize = -1;

    // The device that created the port; it takes the port back (deletePort).
    Plugin_Com_Device* getDevice() const { return device; }

    // --- Operations of a port -------------------------------------------------
    // Writes one identified frame; the count written, or -1. Byte ports
    // return 0.
    virtual int writeRawData(const char* data, int length, unsigned int id) = 0;
    // The same for stream use.
    virtual int writeByteStream(const char* data, int length, unsigned int id) = 0;
    // Reads one identified frame into data (at most maxLength bytes) and its
    // identifier into *id: the count read, 0 for an empty frame, negative
    // when no frame waits.
    virtual int readRawData(char* data, int maxLength, unsigned int* id) = 0;
    // The same for stream use.
    virtual int readByteStream(char* data, int maxLength, unsigned int* id) = 0;
    // Writes bytes; the count written, or -1. Ports with identified frames
    // return 0.
    virtual int writeRawData(const char* data, int length) = 0;
    // The same for stream use.
    virtual int writeByteStream(const char* data, int length) = 0;
    // Reads the bytes waiting, at most maxLength: the count read, 0 or less
    // when nothing waits.
    virtual int readRawData(char* data, int maxLength) = 0;
    // The same for stream use.
    virtual int readByteStream(char* data, int maxLength) = 0;
    // True when the port carries identified frames: the reader and writer
    // then use the operations with an identifier.
    virtual bool isIdBased() = 0;
    virtual void close() = 0;
    // True when the channel could be opened in that mode.
    virtual bool open(QFlags<Plugin_Com_Port::OpenModeFlag> mode) = 0;
    virtual bool opened() const = 0;
    // Whether a data handler of that object type may work on the port.
    virtual bool isDataHandlerSupported(QString objectType) = 0;

    // --- Tree item ---------------------------------------------------------------
    QString getObjectGroup() override;
    void onImportPropertyDone() override;
    QString getTreeItemUniqueId() const override;
    // "%1.%2" from the port's properties "interface" and "device"; a port
    // without them gets empty parts.
    QString getCaptionText() const override;
    void connectToAll() override;
    // Ends any property edit, then cuts every connection of the port's
    // signals, readyRead and error included.
    void disconnectFromAll() override;

signals:
    void readyRead();
    void error(Plugin_Com_Port::Error errorCode);

private:
    Plugin_Com_Device* device;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Plugin_Com_Port::OpenModeFlags)
Q_DECLARE_METATYPE(Plugin_Com_Port::Error)

#endif // PLUGIN_COM_PORT_H
