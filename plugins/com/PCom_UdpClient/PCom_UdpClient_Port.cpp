#include "PCom_UdpClient_Port.h"

#include "KavrioProperty.h"
#include "KavrioProperty_RegexValidator.h"

#include <QIntValidator>
#include <QSignalBlocker>
#include <QUdpSocket>

namespace {
const QString kind = QStringLiteral("udpClient");
} // namespace

PCom_UdpClient_Port::PCom_UdpClient_Port(Plugin_Com_Device* device)
    : PCom_NetworkClientPort(device, kind)
{
    KavrioProperty* plugin = appendNetworkRow(QStringLiteral("plugin"), KavrioProperty::InputType_lineEdit, QString(),
                                              false, true, QStringLiteral("Plugin name"));
    plugin->setWritable(false);
    appendNetworkRow(QStringLiteral("bind-address"), KavrioProperty::InputType_lineEdit, QStringLiteral("0"), true,
                     false, QStringLiteral("UDP bind IP address (Host to listen from)"),
                     new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_ipAddress));
    appendNetworkRow(QStringLiteral("bind-port"), KavrioProperty::InputType_lineEdit, QStringLiteral("0"), true, false,
                     QStringLiteral("UDP bind IP port (Host to listen from)"), new QIntValidator(0, 65535));
    appendNetworkRow(QStringLiteral("address"), KavrioProperty::InputType_lineEdit, QStringLiteral("127.0.0.1"), true,
                     false, QStringLiteral("IP address to send datagram to"),
                     new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_ipAddress));
    appendNetworkRow(QStringLiteral("port"), KavrioProperty::InputType_lineEdit, QStringLiteral("0"), true, false,
                     QStringLiteral("Port to send datagram to"), new QIntValidator(0, 65535));
    appendNetworkRow(QStringLiteral("connect"), KavrioProperty::InputType_checkBox, QStringLiteral("false"), false,
                     true, QStringLiteral("Enable / disable the connection to the host"));
}

int PCom_UdpClient_Port::writeByteStream(const char* data, int length)
{
    if (!socket || length < 0 || (!data && length > 0))
        return 0;
    // The socket would fail on it and end the connection, taking every
    // later block with it.
    bool ipv4Peer = false;
    peerAddress.toIPv4Address(&ipv4Peer);
    const int maxDatagram = ipv4Peer ? maxDatagramIPv4 : maxDatagramIPv6;
    if (length > maxDatagram) {
        reportShortWrite(length, -1);
        return -1;
    }
    qint64 sent = 0;
    {
        // A datagram that cannot go out (no peer at port 0, a full send
        // buffer) is dropped alone: the error that the socket raises for it
        // would end the port, and receiving with it.
        const QSignalBlocker datagramOnly(socket);
        sent = udpSocket()->writeDatagram(data, length, peerAddress, hostPort.number);
    }
    if (sent == length)
        return length;
    reportShortWrite(length, sent);
    if (sent < 0)
        report(QtWarningMsg, QStringLiteral("%1: datagram to %2 port %3 dropped: %4")
                                 .arg(kind, peerAddress.toString())
                                 .arg(hostPort.number)
                                 .arg(socket->errorString()));
    return int(sent);
}

int PCom_UdpClient_Port::readByteStream(char* data, int maxLength)
{
    if (!socket || !data || maxLength < 0)
        return -1;
    // Hot path: the size is -1 when no datagram waits, so it also answers
    // whether one does, and each datagram costs one look less.
    QUdpSocket* datagrams = udpSocket();
    const qint64 size = datagrams->pendingDatagramSize();
    if (size < 0)
        return -1;
    const qint64 count = datagrams->readDatagram(data, maxLength);
    if (count >= 0 && count < size)
        report(QtWarningMsg, QStringLiteral("UDP client: packet dropped in received datagram: %1 ").arg(size - count));
    return count <= 0 ? -1 : int(count);
}

void PCom_UdpClient_Port::applyProperty(const QString& name, const QVariant& value)
{
    if (name == QLatin1String("bind-port")) {
        takePortNumber(name, value, bindPort);
    } else if (name == QLatin1String("bind-address")) {
        bindAddress = value.toString();
    } else {
        PCom_NetworkClientPort::applyProperty(name, value);
        if (name == QLatin1String("address"))
            peerAddress = parseAddress(hostAddress);
    }
}

QVariant PCom_UdpClient_Port::getKavrioProperty(QString name) const
{
    if (name == QLatin1String("bind-address"))
        return bindAddress;
    if (name == QLatin1String("bind-port"))
        return bindPort.value();
    return PCom_NetworkClientPort::getKavrioProperty(name);
}

QAbstractSocket* PCom_UdpClient_Port::createSocket()
{
    return new QUdpSocket();
}

QUdpSocket* PCom_UdpClient_Port::udpSocket() const
{
    return static_cast<QUdpSocket*>(socket);
}

QString PCom_UdpClient_Port::remoteHostClosedText() const
{
    return tr("RemoteHostClosedError.");
}

bool PCom_UdpClient_Port::checkAddressRow(const QString& name, const QString& text) const
{
    if (!parseAddress(text).isNull())
        return true;
    report(QtCriticalMsg, QStringLiteral("%1: %2 \"%3\" is not an IP address").arg(kind, name, text));
    return false;
}

void PCom_UdpClient_Port::onSessionOpened()
{
    report(QtInfoMsg, QStringLiteral("%1: Session opened").arg(kind));
    if (!socket)
        return;
    report(QtInfoMsg, QStringLiteral("%1: Connecting to host...").arg(kind));
    // Checked when the open began too; as a public slot this may also run
    // on its own.
    if (!checkRows()) {
        onSocketDisconnected();
        return;
    }
    const QHostAddress bindTo =
        bindAddress.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4) : parseAddress(bindAddress);
    peerAddress = parseAddress(hostAddress);
    const bool bound = socket->bind(bindTo, bindPort.number);
    // A failed bind reports its error from inside bind, and that drops the
    // socket.
    if (!socket)
        return;
    if (!bound) {
        onDisplayError(socket->error());
        return;
    }
    report(QtInfoMsg, QStringLiteral("%1: Bind to IP %2 port %3").arg(kind, bindTo.toString()).arg(bindPort.number));
}

bool PCom_UdpClient_Port::checkRows()
{
    // An empty bind address binds on every interface, as "0" does; other
    // text must name an address: the null address would bind on every
    // interface unasked, and send nowhere. Every row is checked, so that
    // each one at fault gets its line.
    bool usable = bindAddress.isEmpty() || checkAddressRow(QStringLiteral("bind-address"), bindAddress);
    usable = checkPortRow(QStringLiteral("bind-port"), bindPort) && usable;
    usable = checkAddressRow(QStringLiteral("address"), hostAddress) && usable;
    usable = checkPortRow(QStringLiteral("port"), hostPort) && usable;
    return usable;
}
