/*
 * Adds what TCP needs to the shared client port: the property rows, a socket with its writer, and
 * the connection attempt. createSocket() makes the socket and writer as a pair, onSessionOpened()
 * checks the rows and starts to connect, and the byte stream methods then work on that pair.
 * Without a socket, writing returns 0 and reading returns -1.
 */
#include "PCom_TcpClient_Port.h"

#include "KavrioProperty.h"
#include "KavrioProperty_RegexValidator.h"

#include <QIntValidator>
#include <QTcpSocket>

namespace {
const QString kind = QStringLiteral("tcpClient");
} // namespace

PCom_TcpClient_Port::PCom_TcpClient_Port(Plugin_Com_Device* device)
    : PCom_NetworkClientPort(device, kind)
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

int PCom_TcpClient_Port::writeByteStream(const char* data, int length)
{
    if (!socket || !peerWriter || !data || length <= 0)
        return 0;
    const qint64 written = peerWriter->write(data, length);
    // Only a failure gets its line here; a 0 for a full queue goes back to the caller as it is.
    if (written < 0)
        reportShortWrite(length, written);
    return int(written);
}

int PCom_TcpClient_Port::readByteStream(char* data, int maxLength)
{
    if (!socket || !data || maxLength <= 0 || socket->bytesAvailable() <= 0)
        return -1;
    const qint64 count = socket->read(data, maxLength);
    // A 0 from read() becomes -1 too, so the caller never has to tell "no bytes" from "failed".
    return count <= 0 ? -1 : int(count);
}

QAbstractSocket* PCom_TcpClient_Port::createSocket()
{
    auto* tcpSocket = new QTcpSocket();
    // write() takes only the data, so the writer belongs to this one socket and is replaced along
    // with it.
    peerWriter = std::make_unique<PCom_PeerWriter>(*tcpSocket, QString::fromLatin1(metaObject()->className()),
                                                   peerText(hostAddress, hostPort.number));
    return tcpSocket;
}

QString PCom_TcpClient_Port::remoteHostClosedText() const
{
    return tr("The server closed the connection.");
}

void PCom_TcpClient_Port::onSessionOpened()
{
    report(QtInfoMsg, QStringLiteral("%1: Session opened").arg(kind));
    if (!socket)
        return;
    // Checked when the open began too; as a public slot this may also run
    // on its own.
    if (!checkRows()) {
        // No connection was begun, so no socket signal would come to end the attempt; it is ended
        // by hand.
        onSocketDisconnected();
        return;
    }
    report(QtInfoMsg, QStringLiteral("%1: Connecting to host...").arg(kind));
    socket->connectToHost(hostAddress, hostPort.number, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}
