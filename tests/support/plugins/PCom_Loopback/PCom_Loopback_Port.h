#ifndef PCOM_LOOPBACK_PORT_H
#define PCOM_LOOPBACK_PORT_H

#include "Plugin_Com_Port.h"

#include <QByteArray>
#include <QPair>
#include <QQueue>

// A port that hands back what is written to it: frames with their
// identifiers (kind "loopbackId") or bytes (kind "loopbackStream"). Writing
// needs the port open; readyRead follows from the event loop, once for all
// that was written before it runs, as a socket's would. Closing drops what
// waits.
//
// Properties: "plugin" (text, "PCom_Loopback::<kind>"), "device" (text,
// "loop0"; the caption is ".loop0", the port has no "interface" property),
// "connect" (true opens the port for reading and writing, false closes it)
// and "reply-id-offset" (number added to the identifier of every frame
// handed back, 0 by default; a peer that answers under another identifier,
// so that one project can send a frame and receive its answer) and
// "max-frame-size" (the most bytes one write carries, 0 for no bound: 8 by
// default for "loopbackId", as on a CAN bus, 0 for "loopbackStream"; a
// project whose messages are longer than a CAN frame sets 0 so that each
// message stays one frame).
class PCom_Loopback_Port : public Plugin_Com_Port
{
    Q_OBJECT

public:
    PCom_Loopback_Port(Plugin_Com_Device* device, QString kind);
    ~PCom_Loopback_Port() override;

    int writeRawData(const char* data, int length, unsigned int id) override;
    int writeByteStream(const char* data, int length, unsigned int id) override;
    int readRawData(char* data, int maxLength, unsigned int* id) override;
    int readByteStream(char* data, int maxLength, unsigned int* id) override;
    int writeRawData(const char* data, int length) override;
    int writeByteStream(const char* data, int length) override;
    int readRawData(char* data, int maxLength) override;
    int readByteStream(char* data, int maxLength) override;
    bool isIdBased() override;
    void close() override;
    bool open(QFlags<Plugin_Com_Port::OpenModeFlag> mode) override;
    bool opened() const override;
    bool isDataHandlerSupported(QString objectType) override;

    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    AbstractTreeItem* createInstance() override;

private:
    bool accepts(const char* data, int length) const;
    bool hasWaiting() const;
    void announce();

    const bool idBased;
    bool isOpen = false;
    bool readyReadPending = false;
    QString pluginText;
    QString deviceName = QStringLiteral("loop0");
    unsigned int replyIdOffset = 0;
    QQueue<QPair<unsigned int, QByteArray>> frames;
    QByteArray bytes;
};

#endif // PCOM_LOOPBACK_PORT_H
