#include "PCom_NetworkClientPort.h"

#include "PCom_Conventions.h"

#include <QDebug>

PCom_NetworkClientPort::PCom_NetworkClientPort(Plugin_Com_Device* device, const QString& kind)
    : PCom_NetworkPort(device, kind)
{
}

PCom_NetworkClientPort::~PCom_NetworkClientPort()
{
    if (peerWriter)
        peerWriter->endLoss(QStringLiteral("the port closed"));
    peerWriter.reset();
    if (socket) {
        socket->disconnect();
        socket->deleteLater();
        socket = nullptr;
    }
}

bool PCom_NetworkClientPort::opened() const
{
    return socket != nullptr;
}

QVariant PCom_NetworkClientPort::setKavrioProperty(QString name, QVariant value)
{
    return writeProperty(name, value, QString(), [&] { applyProperty(name, value); });
}

void PCom_NetworkClientPort::applyProperty(const QString& name, const QVariant& value)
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

QVariant PCom_NetworkClientPort::getKavrioProperty(QString name) const
{
    if (name == QLatin1String("plugin"))
        return PCom_Conventions::pluginValue(kindName);
    if (name == QLatin1String("address"))
        return hostAddress;
    if (name == QLatin1String("port"))
        return hostPort.value();
    if (name == QLatin1String("connect"))
        return opened();
    return QVariant();
}

bool PCom_NetworkClientPort::openPrivate(QFlags<Plugin_Com_Port::OpenModeFlag>)
{
    if (socket) {
        updatePropertiesState();
        return false;
    }
    // A row that names no port or address refuses the open before anything
    // is made, so nothing binds or connects where the user did not ask.
    if (!checkRows()) {
        updatePropertiesState();
        return false;
    }
    socket = createSocket();
    connect(socket, &QAbstractSocket::hostFound, this, &PCom_NetworkClientPort::onHostFound);
    connect(socket, &QAbstractSocket::connected, this, &PCom_NetworkClientPort::onSocketConnected);
    connect(socket, &QAbstractSocket::disconnected, this, &PCom_NetworkClientPort::onSocketDisconnected);
    connect(socket, &QAbstractSocket::readyRead, this, &PCom_NetworkClientPort::readyRead);
    connect(socket, &QAbstractSocket::errorOccurred, this, &PCom_NetworkClientPort::onDisplayError);
    onSessionOpened();
    updatePropertiesState();
    // An error reported at once (a refused bind) has already dropped the
    // socket.
    return socket != nullptr;
}

bool PCom_NetworkClientPort::checkRows()
{
    return checkPortRow(QStringLiteral("port"), hostPort);
}

bool PCom_NetworkClientPort::checkPortRow(const QString& name, const PortNumber& port) const
{
    if (port.valid)
        return true;
    report(QtCriticalMsg, QStringLiteral("%1: %2 \"%3\" is not a port number").arg(kindName, name, port.refusedText));
    return false;
}

void PCom_NetworkClientPort::closePrivate()
{
    if (!socket)
        return;
    // The socket may wait for its queue to go out before it disconnects: the
    // loss, if any, ends here, as the user closed the port.
    if (peerWriter)
        peerWriter->endLoss(QStringLiteral("the port closed"));
    socket->disconnectFromHost();
    // A connected TCP socket reports its disconnection (at once, or once
    // its bytes are out) and a connecting one closes when it connects; a
    // socket that never connected, as a bound UDP socket, reports none.
    if (socket && socket->state() == QAbstractSocket::UnconnectedState)
        onSocketDisconnected();
    updatePropertiesState();
}

void PCom_NetworkClientPort::onHostFound()
{
    report(QtInfoMsg, QStringLiteral("%1: Host found").arg(kindName));
}

void PCom_NetworkClientPort::onSocketConnected()
{
    report(QtInfoMsg, QStringLiteral("%1: Connected").arg(kindName));
}

void PCom_NetworkClientPort::onSocketDisconnected()
{
    if (socket) {
        report(QtInfoMsg, QStringLiteral("%1: Disconnected").arg(kindName));
        // What the peer sent before it left is still read. A TCP socket
        // keeps it in its own buffer; a UDP socket holds datagrams only
        // while bound, and asking an unbound one makes Qt warn.
        const bool readable =
            socket->socketType() == QAbstractSocket::TcpSocket || socket->state() == QAbstractSocket::BoundState;
        if (readable && socket->bytesAvailable() > 0)
            emit readyRead();
    }
    // Goes before its socket; a loss still going on gets its total.
    peerWriter.reset();
    if (socket) {
        socket->disconnect();
        socket->deleteLater();
        socket = nullptr;
    }
    updatePropertiesState();
    raiseDataChanged();
}

void PCom_NetworkClientPort::onDisplayError(QAbstractSocket::SocketError socketError)
{
    report(QtCriticalMsg,
           socketErrorText(socketError, remoteHostClosedText(), socket ? socket->errorString() : QString()));
    onSocketDisconnected();
}

void PCom_NetworkClientPort::report(QtMsgType type, const QString& text) const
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
