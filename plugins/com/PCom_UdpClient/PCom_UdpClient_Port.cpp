#include "PCom_UdpClient_Port.h"

#include "KavrioProperty.h"
#include "KavrioProperty_RegexValidator.h"
#include "PCom_Conventions.h"

#include <QDebug>
#include <QIntValidator>
#include <QUdpSocket>

namespace {
const QString kind = QStringLiteral("udpClient");
} // namespace

PCom_UdpClient_Port::PCom_UdpClient_Port(Plugin_Com_Device* device)
    : PCom_NetworkPort(device, kind)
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

PCom_UdpClient_Port::~PCom_UdpClient_Port()
{
    if (socket) {
        socket->disconnect();
        socket->deleteLater();
        socket = nullptr;
    }
}

void PCom_UdpClient_Port::report(QtMsgType type, const QString& text) const
{
    switch (type) {
    case QtDebugMsg:
        qDebug().noquote() << text;
        break;
    case QtWarningMsg:
        qWarning().noquote() << text;
        break;
    case QtCriticalMsg:
    case QtFatalMsg:
        qCritical().noquote() << text;
        break;
    case QtInfoMsg:
        qInfo().noquote() << text;
        break;
    }
}

int PCom_UdpClient_Port::writeByteStream(const char* data, int length)
{
    if (!socket || length < 0 || (!data && length > 0))
        return 0;
    const qint64 sent = socket->writeDatagram(data, length, peerAddress, hostPort);
    if (sent == length)
        return length;
    reportShortWrite(length, sent);
    return int(sent);
}

int PCom_UdpClient_Port::readByteStream(char* data, int maxLength)
{
    if (!socket || !data || maxLength < 0)
        return -1;
    // Hot path: the size is -1 when no datagram waits, so it also answers
    // whether one does, and each datagram costs one look less.
    const qint64 size = socket->pendingDatagramSize();
    if (size < 0)
        return -1;
    const qint64 count = socket->readDatagram(data, maxLength);
    if (count >= 0 && count < size)
        report(QtWarningMsg, QStringLiteral("UDP client: packet dropped in received datagram: %1 ").arg(size - count));
    return count <= 0 ? -1 : int(count);
}

bool PCom_UdpClient_Port::opened() const
{
    return socket != nullptr;
}

QVariant PCom_UdpClient_Port::setKavrioProperty(QString name, QVariant value)
{
    return writeProperty(name, value, QString(), [&] { applyProperty(name, value); });
}

void PCom_UdpClient_Port::applyProperty(const QString& name, const QVariant& value)
{
    if (name == QLatin1String("port")) {
        takePortNumber(name, value, hostPort);
    } else if (name == QLatin1String("bind-port")) {
        takePortNumber(name, value, bindPort);
    } else if (name == QLatin1String("bind-address")) {
        bindAddress = value.toString();
    } else if (name == QLatin1String("address")) {
        hostAddress = value.toString();
        peerAddress = parseAddress(hostAddress);
    } else if (name == QLatin1String("connect")) {
        if (value.toBool())
            openPrivate(Plugin_Com_Port::OpenModeFlag_readWrite);
        else
            closePrivate();
    }
}

QVariant PCom_UdpClient_Port::getKavrioProperty(QString name) const
{
    if (name == QLatin1String("plugin"))
        return PCom_Conventions::pluginValue(kind);
    if (name == QLatin1String("bind-address"))
        return bindAddress;
    if (name == QLatin1String("bind-port"))
        return int(bindPort);
    if (name == QLatin1String("address"))
        return hostAddress;
    if (name == QLatin1String("port"))
        return int(hostPort);
    if (name == QLatin1String("connect"))
        return opened();
    return QVariant();
}

bool PCom_UdpClient_Port::openPrivate(QFlags<Plugin_Com_Port::OpenModeFlag>)
{
    if (socket) {
        updatePropertiesState();
        return false;
    }
    socket = new QUdpSocket();
    connect(socket, &QUdpSocket::hostFound, this, &PCom_UdpClient_Port::onHostFound);
    connect(socket, &QUdpSocket::connected, this, &PCom_UdpClient_Port::onSocketConnected);
    connect(socket, &QUdpSocket::disconnected, this, &PCom_UdpClient_Port::onSocketDisconnected);
    connect(socket, &QUdpSocket::readyRead, this, &PCom_UdpClient_Port::readyRead);
    connect(socket, &QUdpSocket::errorOccurred, this, &PCom_UdpClient_Port::onDisplayError);
    session.start(
        this, kind, [this](const QString& text) { report(QtInfoMsg, text); }, [this] { onSessionOpened(); });
    updatePropertiesState();
    // A bind that failed has dropped the socket.
    return socket != nullptr;
}

QHostAddress PCom_UdpClient_Port::takeAddress(const QString& name, const QString& text)
{
    const QHostAddress address = parseAddress(text);
    if (address.isNull())
        report(QtCriticalMsg, QStringLiteral("%1: %2 \"%3\" is not an IP address").arg(kind, name, text));
    return address;
}

void PCom_UdpClient_Port::onSessionOpened()
{
    report(QtInfoMsg, QStringLiteral("%1: Session opened").arg(kind));
    if (!socket)
        return;
    report(QtInfoMsg, QStringLiteral("%1: Connecting to host...").arg(kind));
    // An empty bind address binds on every interface, as "0" does; other
    // text must name an address: the null address would bind on every
    // interface unasked, and send nowhere.
    const QHostAddress bindTo = bindAddress.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4)
                                                      : takeAddress(QStringLiteral("bind-address"), bindAddress);
    peerAddress = takeAddress(QStringLiteral("address"), hostAddress);
    if (bindTo.isNull() || peerAddress.isNull()) {
        onSocketDisconnected();
        return;
    }
    const bool bound = socket->bind(bindTo, bindPort);
    // A failed bind reports its error from inside bind, and that drops the
    // socket.
    if (!socket)
        return;
    if (!bound) {
        onDisplayError(socket->error());
        return;
    }
    report(QtInfoMsg, QStringLiteral("%1: Bind to IP %2 port %3").arg(kind, bindTo.toString()).arg(bindPort));
}

void PCom_UdpClient_Port::onHostFound()
{
    report(QtInfoMsg, QStringLiteral("%1: Host found").arg(kind));
}

void PCom_UdpClient_Port::onSocketConnected()
{
    report(QtInfoMsg, QStringLiteral("%1: Connected").arg(kind));
}

void PCom_UdpClient_Port::onSocketDisconnected()
{
    if (socket) {
        report(QtInfoMsg, QStringLiteral("%1: Disconnected").arg(kind));
        socket->disconnect();
        socket->deleteLater();
        socket = nullptr;
    }
    updatePropertiesState();
    raiseDataChanged();
}

void PCom_UdpClient_Port::onDisplayError(QAbstractSocket::SocketError socketError)
{
    QString text;
    switch (socketError) {
    case QAbstractSocket::RemoteHostClosedError:
        text = tr("RemoteHostClosedError.");
        break;
    case QAbstractSocket::HostNotFoundError:
        text = tr("The host was not found. Please check the host name and port settings.");
        break;
    case QAbstractSocket::ConnectionRefusedError:
        text = tr("The connection was refused by the peer. Make sure the server is running, and that the host name "
                  "and port settings are correct.");
        break;
    default:
        text = tr("The following error occurred: %1.").arg(socket ? socket->errorString() : QString());
        break;
    }
    report(QtCriticalMsg, text);
    onSocketDisconnected();
}

void PCom_UdpClient_Port::closePrivate()
{
    if (!socket)
        return;
    socket->disconnectFromHost();
    // A socket that was never bound reports no disconnection.
    if (socket)
        onSocketDisconnected();
    updatePropertiesState();
}
