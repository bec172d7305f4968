#include "PCom_TcpClient_Port.h"

#include "KavrioProperty.h"
#include "KavrioProperty_RegexValidator.h"
#include "PCom_Conventions.h"

#include <QDebug>
#include <QIntValidator>
#include <QTcpSocket>

namespace {
const QString kind = QStringLiteral("tcpClient");
} // namespace

PCom_TcpClient_Port::PCom_TcpClient_Port(Plugin_Com_Device* device)
    : PCom_NetworkPort(device, kind)
{
    KavrioProperty* plugin = appendNetworkRow(QStringLiteral("plugin"), KavrioProperty::InputType_lineEdit, QString(),
                                              false, true, QStringLiteral("Plugin name"));
    plugin->setWritable(false);
    appendNetworkRow(QStringLiteral("address"), KavrioProperty::InputType_lineEdit, QStringLiteral("127.0.0.1"), true,
                     false, QStringLiteral("Server IP address to connect to"),
                     new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_ipAddress));
    appendNetworkRow(QStringLiteral("port"), KavrioProperty::InputType_lineEdit, QStringLiteral("0"), true, false,
                     QStringLiteral("Server port to connect to"), new QIntValidator(0, 65535));
    appendNetworkRow(QStringLiteral("connect"), KavrioProperty::InputType_checkBox, QStringLiteral("false"), false,
                     true, QStringLiteral("Enable / disable the connection to the server"));
}

PCom_TcpClient_Port::~PCom_TcpClient_Port()
{
    if (socket) {
        socket->disconnect();
        socket->deleteLater();
        socket = nullptr;
    }
}

void PCom_TcpClient_Port::report(QtMsgType type, const QString& text) const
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

int PCom_TcpClient_Port::writeByteStream(const char* data, int length)
{
    if (!socket || !data || length <= 0)
        return 0;
    const qint64 written = writeBounded(*socket, data, length);
    if (written == length)
        return length;
    reportShortWrite(length, written);
    return int(written);
}

int PCom_TcpClient_Port::readByteStream(char* data, int maxLength)
{
    if (!socket || !data || maxLength <= 0 || socket->bytesAvailable() <= 0)
        return -1;
    const qint64 count = socket->read(data, maxLength);
    return count <= 0 ? -1 : int(count);
}

bool PCom_TcpClient_Port::opened() const
{
    return socket != nullptr;
}

QVariant PCom_TcpClient_Port::setKavrioProperty(QString name, QVariant value)
{
    return writeProperty(name, value, QString(), [&] { applyProperty(name, value); });
}

void PCom_TcpClient_Port::applyProperty(const QString& name, const QVariant& value)
{
    if (name == QLatin1String("port")) {
        takePortNumber(name, value, hostPort);
    } else if (name == QLatin1String("address")) {
        hostAddress = value.toString();
    } else if (name == QLatin1String("connect")) {
        if (value.toBool())
            openPrivate(Plugin_Com_Port::OpenModeFlag_readWrite);
        else
            closePrivate();
    }
}

QVariant PCom_TcpClient_Port::getKavrioProperty(QString name) const
{
    if (name == QLatin1String("plugin"))
        return PCom_Conventions::pluginValue(kind);
    if (name == QLatin1String("address"))
        return hostAddress;
    if (name == QLatin1String("port"))
        return int(hostPort);
    if (name == QLatin1String("connect"))
        return opened();
    return QVariant();
}

bool PCom_TcpClient_Port::openPrivate(QFlags<Plugin_Com_Port::OpenModeFlag>)
{
    if (socket)
        return false;
    socket = new QTcpSocket();
    connect(socket, &QTcpSocket::hostFound, this, &PCom_TcpClient_Port::onHostFound);
    connect(socket, &QTcpSocket::connected, this, &PCom_TcpClient_Port::onSocketConnected);
    connect(socket, &QTcpSocket::disconnected, this, &PCom_TcpClient_Port::onSocketDisconnected);
    connect(socket, &QTcpSocket::readyRead, this, &PCom_TcpClient_Port::readyRead);
    connect(socket, &QTcpSocket::errorOccurred, this, &PCom_TcpClient_Port::onDisplayError);
    session.start(
        this, kind, [this](const QString& text) { report(QtInfoMsg, text); }, [this] { onSessionOpened(); });
    updatePropertiesState();
    // An error reported at once has already dropped the socket.
    return socket != nullptr;
}

void PCom_TcpClient_Port::onSessionOpened()
{
    report(QtInfoMsg, QStringLiteral("%1: Session opened").arg(kind));
    if (!socket)
        return;
    report(QtInfoMsg, QStringLiteral("%1: Connecting to host...").arg(kind));
    socket->connectToHost(hostAddress, hostPort, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void PCom_TcpClient_Port::onHostFound()
{
    report(QtInfoMsg, QStringLiteral("%1: Host found").arg(kind));
}

void PCom_TcpClient_Port::onSocketConnected()
{
    report(QtInfoMsg, QStringLiteral("%1: Connected").arg(kind));
}

void PCom_TcpClient_Port::onSocketDisconnected()
{
    if (socket) {
        report(QtInfoMsg, QStringLiteral("%1: Disconnected").arg(kind));
        // What the server sent before it closed is still read.
        if (socket->bytesAvailable() > 0)
            emit readyRead();
    }
    if (socket) {
        socket->disconnect();
        socket->deleteLater();
        socket = nullptr;
    }
    updatePropertiesState();
    raiseDataChanged();
}

void PCom_TcpClient_Port::onDisplayError(QAbstractSocket::SocketError socketError)
{
    QString text;
    switch (socketError) {
    case QAbstractSocket::RemoteHostClosedError:
        text = tr("The server closed the connection.");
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

void PCom_TcpClient_Port::closePrivate()
{
    if (!socket)
        return;
    socket->disconnectFromHost();
    updatePropertiesState();
}
