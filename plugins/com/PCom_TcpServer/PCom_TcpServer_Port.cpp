/*
 * Runs a listening socket and passes bytes between its client and the project. openPrivate() makes
 * the server once and listens; newConnection() wraps an accepted socket in an owner, adds it to
 * socketOwners and pauses accepting. Reads and writes go through that list until the owner's
 * signal reaches disconnected(), which removes and deletes it and, once the list is empty and the
 * server still listens, resumes accepting. A pointer in socketOwners is therefore the test of
 * whether an owner is still alive.
 */
#include "PCom_TcpServer_Port.h"

#include "KavrioProperty.h"
#include "KavrioProperty_RegexValidator.h"
#include "PCom_Conventions.h"
#include "PCom_TcpServer_SockerOwner.h"
#include "Plugin_Com_Device.h"

#include <QIntValidator>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
const QString kind = QStringLiteral("tcpServer");
} // namespace

PCom_TcpServer_Port::PCom_TcpServer_Port(Plugin_Com_Device* device)
    : PCom_NetworkPort(device, kind)
{
    KavrioProperty* plugin = appendNetworkRow(QStringLiteral("plugin"), KavrioProperty::InputType_lineEdit, QString(),
                                              false, true, QStringLiteral("Plugin name"));
    plugin->setWritable(false);
    appendNetworkRow(QStringLiteral("port"), KavrioProperty::InputType_lineEdit, QStringLiteral("0"), true, false,
                     QStringLiteral("Port where the server listen on"), new QIntValidator(0, 65535));
    appendNetworkRow(QStringLiteral("address"), KavrioProperty::InputType_lineEdit, QStringLiteral("127.0.0.1"), true,
                     false, QStringLiteral("IP address where the server listen on"),
                     new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_ipAddress));
    appendNetworkRow(QStringLiteral("connect"), KavrioProperty::InputType_checkBox, QStringLiteral("false"), false,
                     true, QStringLiteral("Enable / disable the server for listening for connection"));
}

PCom_TcpServer_Port::~PCom_TcpServer_Port()
{
    // Owners go before the server, because the sockets they still use are the server's children.
    // Each leaves the list before it is deleted, and its writer ends its loss report while it
    // still exists.
    while (!socketOwners.isEmpty()) {
        PCom_TcpServer_SockerOwner* owner = socketOwners.takeLast();
        owner->getWriter().endLoss(QStringLiteral("the port closed"));
        delete owner;
    }
    if (server) {
        // The server itself is deleted later by the event loop, so its signals are cut now; none
        // may reach a port that is gone.
        server->disconnect();
        server->deleteLater();
        server = nullptr;
    }
}

// Translates Qt's message type into the device log's. Critical and fatal both become error, and
// info is the preset value, so its case changes nothing.
void PCom_TcpServer_Port::report(QtMsgType type, const QString& text) const
{
    QvLog_Interface::Type logType = QvLog_Interface::Type_info;
    switch (type) {
    case QtDebugMsg:
        logType = QvLog_Interface::Type_debug;
        break;
    case QtWarningMsg:
        logType = QvLog_Interface::Type_warning;
        break;
    case QtCriticalMsg:
    case QtFatalMsg:
        logType = QvLog_Interface::Type_error;
        break;
    case QtInfoMsg:
        break;
    }
    Plugin_Com_Device::log(logType, text);
}

int PCom_TcpServer_Port::writeByteStream(const char* data, int length)
{
    if (!data || length <= 0)
        return 0;
    int result = 0;
    // The loop walks a copy, because a socket error reported meanwhile leads to disconnected(),
    // which changes socketOwners. QList shares its data until one side changes, so the copy costs
    // little.
    const QList<PCom_TcpServer_SockerOwner*> owners = socketOwners;
    for (PCom_TcpServer_SockerOwner* owner : owners) {
        const qint64 written = owner->getWriter().write(data, length);
        if (written < 0)
            reportShortWrite(length, written);
        // For a value of 10 bytes this is 10 when the client's queue took it, 0 when it had no
        // room and -1 when the write failed; without a client the initial 0 stands.
        result = int(written);
    }
    return result;
}

int PCom_TcpServer_Port::readByteStream(char* data, int maxLength)
{
    if (!data || maxLength <= 0)
        return -1;
    // One client's bytes per call: a later client's would overwrite them.
    const QList<PCom_TcpServer_SockerOwner*> owners = socketOwners;
    for (PCom_TcpServer_SockerOwner* owner : owners) {
        QTcpSocket* socket = owner->getSocket();
        if (socket->bytesAvailable() <= 0)
            continue;
        // What does not fit stays in the socket for the next call: with 250 bytes waiting and
        // maxLength 100, successive calls return 100, 100 and 50, then -1 if nothing more came.
        const qint64 count = socket->read(data, maxLength);
        if (count > 0)
            return int(count);
    }
    return -1;
}

bool PCom_TcpServer_Port::opened() const
{
    // The server is null until the first open, and after a close it exists without listening; both
    // read as not opened.
    return server && server->isListening();
}

QVariant PCom_TcpServer_Port::setKavrioProperty(QString name, QVariant value)
{
    // The lambda holds name and value by reference, so it may run only while this call lasts.
    return writeProperty(name, value, QStringLiteral("Server"), [&] { applyProperty(name, value); });
}

void PCom_TcpServer_Port::applyProperty(const QString& name, const QVariant& value)
{
    // A new port or address is only stored. A server that already listens keeps its old one until
    // it is closed and opened again, as openPrivate() returns early for it.
    if (name == QLatin1String("port")) {
        takePortNumber(name, value, listenPort);
    } else if (name == QLatin1String("address")) {
        listenAddress = value.toString();
    } else if (name == QLatin1String("connect")) {
        if (value.toBool())
            openPrivate(Plugin_Com_Port::OpenModeFlag_readWrite);
        else
            closePrivate();
    }
}

QVariant PCom_TcpServer_Port::getKavrioProperty(QString name) const
{
    if (name == QLatin1String("plugin"))
        return PCom_Conventions::pluginValue(kind);
    if (name == QLatin1String("port"))
        return listenPort.value();
    if (name == QLatin1String("address"))
        return listenAddress;
    // Reads the real state, not the value last set: after a failed open "connect" is false,
    // although true was written.
    if (name == QLatin1String("connect"))
        return opened();
    return QVariant();
}

void PCom_TcpServer_Port::createServer()
{
    if (serverCreated)
        return;
    // Separate from the server pointer, since sessionOpened() is a public slot and may have made
    // the server already; the address list is still logged once per port. It is set first, so a
    // call that comes back here during the updates returns at once.
    serverCreated = true;
    sessionOpened();

    report(QtInfoMsg, QStringLiteral("%1: The following server addresses are available:").arg(kind));
    report(QtInfoMsg, QStringLiteral("%1: - any").arg(kind));
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress& address : addresses) {
        if (address.toIPv4Address() != 0)
            report(QtInfoMsg, QStringLiteral("%1: - IPv4: %2").arg(kind, address.toString()));
    }
}

void PCom_TcpServer_Port::sessionOpened()
{
    report(QtInfoMsg, QStringLiteral("%1: Session opened").arg(kind));
    if (!server) {
        server = new QTcpServer();
        // Qt accepts no further connection while one waits to be taken by nextPendingConnection();
        // others stay in the system's backlog.
        server->setMaxPendingConnections(1);
        connect(server, &QTcpServer::newConnection, this, &PCom_TcpServer_Port::newConnection);
    }
    updatePropertiesState();
    raiseDataChanged();
}

bool PCom_TcpServer_Port::openPrivate(QFlags<Plugin_Com_Port::OpenModeFlag>)
{
    // Makes the server on the first open; it then lives as long as the port.
    createServer();
    // Listening again would fail and close the server that listens.
    if (server->isListening()) {
        updatePropertiesState();
        return true;
    }
    QHostAddress address;
    if (listenAddress == QLatin1String("any")) {
        address = QHostAddress::Any;
    } else if (listenAddress.isEmpty()) {
        report(QtCriticalMsg, tr("IP address not set"));
        return false;
    } else {
        address = parseAddress(listenAddress);
        // The null address would listen on every interface.
        if (address.isNull()) {
            report(QtCriticalMsg,
                   tr("Unable to start the server: %1").arg(tr("\"%1\" is not an IP address").arg(listenAddress)));
            updatePropertiesState();
            return false;
        }
    }
    // Port 0 lets the system choose: a refused number must not become that.
    if (!listenPort.valid) {
        report(QtCriticalMsg,
               tr("Unable to start the server: %1").arg(tr("\"%1\" is not a port number").arg(listenPort.refusedText)));
        updatePropertiesState();
        return false;
    }
    const bool listening = server->listen(address, listenPort.number);
    if (listening) {
        // Logs serverPort() and not the row's number, because with port 0 only the server knows
        // which port the system chose.
        report(QtInfoMsg,
               QStringLiteral("%1: Server running on IP %2, port %3").arg(kind, listenAddress).arg(server->serverPort()));
    } else {
        report(QtCriticalMsg, tr("Unable to start the server: %1").arg(server->errorString()));
        // The ordinary close also asks a client left over from an earlier session to disconnect.
        closePrivate();
    }
    updatePropertiesState();
    return listening;
}

void PCom_TcpServer_Port::closePrivate()
{
    // An owner may leave the list (and be deleted) while another is asked;
    // none is touched once it left.
    const QList<PCom_TcpServer_SockerOwner*> owners = socketOwners;
    for (PCom_TcpServer_SockerOwner* owner : owners) {
        if (socketOwners.contains(owner)) {
            // The client may keep its socket until its queue is out: its
            // loss, if any, ends here, as the user closed the port.
            owner->getWriter().endLoss(QStringLiteral("the port closed"));
            owner->disconnectFromHost();
        }
    }
    // Closing comes after the loop: a client with nothing queued can leave during it, and
    // disconnected() then resumes accepting on the server that still listens. The close ends that
    // as well.
    if (server)
        server->close();
    updatePropertiesState();
}

void PCom_TcpServer_Port::newConnection()
{
    report(QtInfoMsg, QStringLiteral("%1: New connection").arg(kind));
    QTcpSocket* socket = server->nextPendingConnection();
    // Taking a connection turns accepting back on, so the pause comes after.
    server->pauseAccepting();
    // Null when no connection waits, as when this public slot is called on its own.
    if (!socket)
        return;
    auto* owner = new PCom_TcpServer_SockerOwner(socket, QString::fromLatin1(metaObject()->className()));
    connect(owner, &PCom_TcpServer_SockerOwner::disconnected, this, &PCom_TcpServer_Port::disconnected);
    connect(owner, &PCom_TcpServer_SockerOwner::readyRead, this, &PCom_TcpServer_Port::readyRead);
    socketOwners.append(owner);
    updatePropertiesState();
    raiseDataChanged();
}

void PCom_TcpServer_Port::disconnected(PCom_TcpServer_SockerOwner* socketOwner)
{
    // The list is searched by pointer value alone, so an owner that was already dropped is never
    // dereferenced here.
    if (socketOwner && socketOwners.contains(socketOwner)) {
        // What the client sent before it left is still read.
        if (socketOwner->getSocket()->bytesAvailable() > 0)
            emit readyRead();
        // Checked again, since the reader may have closed the port while handling readyRead; a
        // nested call here has then already removed and deleted the owner.
        if (socketOwners.removeOne(socketOwner))
            delete socketOwner;
    }
    // A client may leave after the server closed; a closed server has
    // nothing to resume. One reopened meanwhile may already serve another.
    if (server && server->isListening() && socketOwners.isEmpty())
        server->resumeAccepting();
    updatePropertiesState();
    raiseDataChanged();
}
