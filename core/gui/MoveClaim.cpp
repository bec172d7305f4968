/*
 * Asks another program, over a local socket, to give up the item that was dragged here from it.
 * The ticket is packed for the drag by ticketBytes and read back by readTicket; ask then sends the
 * claim and reads one line of answer. After "yours" the socket stays open until confirm sends the
 * outcome, and the destructor withdraws if nobody did. After another answer there is nothing to
 * confirm, and copyLine words why a copy was added.
 */
#include "MoveClaim.h"

#include "MoveClaims.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

namespace {

int waitSetting = MoveClaim::defaultWaitMs;

// The longest server name a ticket may carry.
constexpr int maximumServerLength = 4096;
// The most of another program's reason that a line quotes.
constexpr int maximumReasonLength = 300;

// Another program's words, as one short line of printable text.
QString printable(const QByteArray& bytes)
{
    // UTF-8 takes at most four bytes a character, so cutting a longer reason at 1200 bytes leaves
    // more than the 300 characters kept below, and one cut in half there falls away.
    QString text = QString::fromUtf8(bytes.left(maximumReasonLength * 4));
    for (QChar& c : text) {
        if (!c.isPrint())
            c = QLatin1Char(' ');
    }
    if (text.size() > maximumReasonLength)
        text = text.left(maximumReasonLength) + QStringLiteral("…");
    return text.trimmed();
}

} // namespace

const QString MoveClaim::format = QStringLiteral("application/kavrio-claim");

bool MoveClaim::isTicketId(const QByteArray& text)
{
    if (text.size() != 32)
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

QByteArray MoveClaim::ticketBytes(const Ticket& ticket)
{
    if (ticket.isNull())
        return QByteArray();
    return ticket.id + '\n' + ticket.server.toUtf8() + '\n';
}

MoveClaim::Ticket MoveClaim::readTicket(const QByteArray& bytes)
{
    Ticket ticket;
    // 33 is the 32 digits and their line end, the last 1 the closing line end.
    if (bytes.size() > 33 + maximumServerLength + 1 || !bytes.endsWith('\n'))
        return ticket;
    const int end = bytes.indexOf('\n');
    const QByteArray id = bytes.left(end);
    // For a 5-byte name the size is 39 and end is 32, which leaves 5. With a single line end the
    // name comes out empty and the ticket stays null.
    const QByteArray server = bytes.mid(end + 1, bytes.size() - end - 2);
    if (!isTicketId(id) || server.isEmpty() || server.contains('\n') || server.contains('\0'))
        return ticket;
    ticket.id = id;
    ticket.server = QString::fromUtf8(server);
    return ticket;
}

int MoveClaim::waitMilliseconds()
{
    return waitSetting;
}

void MoveClaim::setWaitMilliseconds(int milliseconds)
{
    waitSetting = milliseconds;
}

MoveClaim::MoveClaim(const Ticket& ticket)
    : ticket(ticket)
{
}

MoveClaim::~MoveClaim()
{
    if (toConfirm)
        confirm(false);
}

MoveClaim::Answer MoveClaim::ask()
{
    if (ticket.isNull())
        return Answer::unreachable;
    // One deadline covers connecting, sending and reading: if connecting takes 2000 of 5000 ms,
    // 3000 are left for the rest. The maximum with 0 keeps a negative time, which Qt takes as no
    // limit, out of the waits.
    const QDeadlineTimer deadline(waitSetting);
    socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(ticket.server);
    if (!socket->waitForConnected(std::max<qint64>(0, deadline.remainingTime())))
        return Answer::unreachable;
    socket->write(QByteArrayLiteral("claim ") + ticket.id + '\n');
    if (!socket->waitForBytesWritten(std::max<qint64>(0, deadline.remainingTime())))
        return Answer::unreachable;
    while (!socket->canReadLine()) {
        if (socket->bytesAvailable() > MoveClaims::maximumLine
            || !socket->waitForReadyRead(std::max<qint64>(0, deadline.remainingTime()))) {
            // Too late: should the other program answer "yours" after
            // all, this word keeps the item there.
            const bool ended = socket->state() != QLocalSocket::ConnectedState;
            socket->write("withdraw\n");
            socket->waitForBytesWritten(100);
            socket->disconnectFromServer();
            // A connection that closed without a full line counts as unreachable; one still open,
            // or with a line come too late, as silent.
            return ended && !socket->canReadLine() ? Answer::unreachable : Answer::silent;
        }
    }
    const QByteArray line = socket->readLine(MoveClaims::maximumLine + 1).trimmed();
    if (line == "yours") {
        // The other side holds the item for this connection and takes its loss as a withdrawal, so
        // the socket is kept open.
        toConfirm = true;
        return Answer::yours;
    }
    reason = line.startsWith("no ") ? printable(line.mid(3)) : QStringLiteral("it gave no reason");
    socket->disconnectFromServer();
    return Answer::no;
}

void MoveClaim::confirm(bool taken)
{
    if (!toConfirm || !socket)
        return;
    toConfirm = false;
    socket->write(taken ? "taken\n" : "withdraw\n");
    socket->waitForBytesWritten(waitSetting);
    socket->disconnectFromServer();
    if (socket->state() != QLocalSocket::UnconnectedState)
        socket->waitForDisconnected(waitSetting);
}

QString MoveClaim::copyLine(const QString& name, Answer answer) const
{
    switch (answer) {
    case Answer::yours:
        return QString();
    case Answer::no:
        return QStringLiteral("%1 was added as a copy: the program it came from kept it (%2)").arg(name, reason);
    case Answer::silent:
        return QStringLiteral("%1 was added as a copy: the program it came from did not answer its claim in time")
            .arg(name);
    case Answer::unreachable:
        break;
    }
    return QStringLiteral("%1 was added as a copy: the program it came from could not be asked for it").arg(name);
}
