/*
 * Gives items that were dragged out of this program to the program that claims them. A drag opens
 * a ticket, and dragEnded either closes it or leaves it open for claims for a limited time. A
 * socket's lines reach lineCame, which leads to answer for the claim and to release for the word
 * that follows; while one claim holds a ticket, others are refused. Tickets and connections are
 * two tables linked by the ticket's id, and what is done to the items themselves goes through the
 * functions in Items.
 */
#include "MoveClaims.h"

#include "AnswerWait.h"
#include "DragPayload.h"
#include "DropWording.h"
#include "EditRefusals.h"
#include "MoveClaim.h"
#include "Plugin_GuiItem_Widget.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QTimer>
#include <QtDebug>

namespace {

// Closed tickets kept to answer late claims with the right reason.
constexpr int keptTickets = 256;
// Connections served at once; more are turned away at once.
constexpr int maximumConnections = 64;

// The space is part of the word: what follows it is the ticket's id. MoveClaim::ask sends the same
// text.
const QByteArray claimWord = QByteArrayLiteral("claim ");

QByteArray newTicket()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex();
}

QByteArray no(const QString& why)
{
    return QByteArrayLiteral("no ") + why.toUtf8();
}

} // namespace

MoveClaims::Items MoveClaims::defaultItems()
{
    Items items;
    items.name = [](const QObject* item) {
        const auto* widget = qobject_cast<const Plugin_GuiItem_Widget*>(item);
        return widget ? DropWording::itemName(widget) : QString();
    };
    items.busy = [](const QObject* item) {
        const auto* widget = qobject_cast<const Plugin_GuiItem_Widget*>(item);
        return widget ? widget->busyMoveRefusal() : QString();
    };
    // What the drag carried: the item's text. The taker adds what the
    // payload holds, so an item whose text changed since is no longer the
    // one it would add.
    items.state = [](const QObject* item) {
        const auto* widget = qobject_cast<const Plugin_GuiItem_Widget*>(item);
        if (!widget)
            return QByteArray();
        const QString text = const_cast<Plugin_GuiItem_Widget*>(widget)->exportToText(DragPayload::itemVersion());
        return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    };
    // An object counts as within itself, so a test in both directions covers the item, what holds
    // it and what it holds.
    items.within = [](const QObject* outer, const QObject* inner) {
        for (const QObject* up = inner; up; up = up->parent()) {
            if (up == outer)
                return true;
        }
        return false;
    };
    // From the event loop: the socket's word may come inside a menu's or a
    // dialog's loop whose caller still holds the item.
    items.remove = [](QObject* item) {
        if (auto* widget = qobject_cast<Plugin_GuiItem_Widget*>(item))
            QMetaObject::invokeMethod(
                widget, [widget] { widget->emitRemoveMe(); }, Qt::QueuedConnection);
    };
    return items;
}

MoveClaims& MoveClaims::instance()
{
    // Lives as long as the application, which a claim may reach at any time;
    // going with it, its server removes its socket file.
    static QPointer<MoveClaims> claims;
    if (!claims)
        claims = new MoveClaims(defaultItems(), QCoreApplication::instance());
    return *claims;
}

MoveClaims::MoveClaims(Items items, QObject* parent)
    : QObject(parent)
    , items(std::move(items))
{
}

MoveClaims::~MoveClaims()
{
    // The server's connections go with it, and tell nobody any more.
    for (const QPointer<QLocalSocket>& socket : qAsConst(sockets)) {
        // The handler of disconnected would otherwise change the tables while this object is being
        // destroyed.
        if (socket)
            socket->disconnect(this);
    }
    server.reset();
}

bool MoveClaims::listen()
{
    if (server)
        return true;
    // One failure is final for this object, so the warning below comes once and not with each
    // drag.
    if (listenFailed)
        return false;
    auto listening = std::make_unique<QLocalServer>();
    // Only this user's programs may claim.
    listening->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = QStringLiteral("kavrio-claims-%1").arg(QString::fromLatin1(newTicket().left(16)));
    if (!listening->listen(name)) {
        listenFailed = true;
        qCWarning(editRefusals).noquote()
            << QStringLiteral("Items dragged into other programs stay here as copies: no socket for their claims "
                              "could be opened (%1)")
                   .arg(listening->errorString());
        return false;
    }
    connect(listening.get(), &QLocalServer::newConnection, this, &MoveClaims::onNewConnection);
    server = std::move(listening);
    return true;
}

QString MoveClaims::serverName() const
{
    return server ? server->fullServerName() : QString();
}

QByteArray MoveClaims::open(QObject* item)
{
    // Only the shared object needs a socket; any other takes its connections through
    // connectionOpened and lineCame alone. An empty id means that the drag carries no ticket.
    if (!item || (this == &instance() && !listen()))
        return QByteArray();
    QByteArray id = newTicket();
    auto ticket = std::make_shared<Ticket>();
    ticket->item = item;
    ticket->stateAtStart = items.state(item);
    tickets.insert(id, ticket);
    order.push_back(id);
    forgetOldTickets();
    return id;
}

void MoveClaims::dragEnded(const QByteArray& id, const DragEnd& end)
{
    const std::shared_ptr<Ticket> ticket = tickets.value(id);
    if (!ticket || ticket->state != State::dragging)
        return;
    // The first reason that fits closes the ticket; only a move released elsewhere leaves it open.
    if (end.droppedHere) {
        close(*ticket, "it was dropped in its own window");
    } else if (!end.released) {
        close(*ticket, "the drag was cancelled");
    } else if (!end.askedForMove) {
        close(*ticket, "it was dragged as a copy");
    } else {
        ticket->state = State::open;
        ticket->qtSaidMove = end.qtAction == Qt::MoveAction;
        ticket->wait = std::make_unique<QTimer>();
        ticket->wait->setSingleShot(true);
        connect(ticket->wait.get(), &QTimer::timeout, this, [this, id] { waitOver(id); });
        ticket->wait->start(AnswerWait::milliseconds());
    }
    // The claims that came while the drag ran are answered now.
    const QList<quint64> waiting = connections.keys();
    for (const quint64 connection : waiting) {
        // Looked up afresh each time, as an answer can end a connection while the loop runs. Of
        // several claims waiting for one ticket, one at most gets "yours".
        auto found = connections.find(connection);
        if (found != connections.end() && found->ticket == id && !found->answered)
            answer(connection);
    }
}

// Looks in both directions, since taking an item takes what is inside it too: for a held item, its
// child and its parent are reported as well. The result is the item being taken, not the one asked
// about.
const QObject* MoveClaims::beingTaken(const QObject* item) const
{
    if (!item)
        return nullptr;
    for (const QPointer<QObject>& gone : givenAway) {
        if (gone && (items.within(gone, item) || items.within(item, gone)))
            return gone.data();
    }
    for (const std::shared_ptr<Ticket>& ticket : tickets) {
        if (ticket->state == State::held && ticket->item
            && (items.within(ticket->item, item) || items.within(item, ticket->item)))
            return ticket->item.data();
    }
    return nullptr;
}

// Covers what holds the item and what it holds, as beingTaken does; a ticket stops counting once
// dragEnded has settled it.
bool MoveClaims::isBeingDragged(const QObject* item) const
{
    if (!item)
        return false;
    for (const std::shared_ptr<Ticket>& ticket : tickets) {
        if (ticket->state == State::dragging && ticket->item
            && (items.within(ticket->item, item) || items.within(item, ticket->item)))
            return true;
    }
    return false;
}

void MoveClaims::connectionOpened(quint64 connection, Say say)
{
    Connection opened;
    opened.say = std::move(say);
    connections.insert(connection, opened);
}

void MoveClaims::lineCame(quint64 connection, const QByteArray& line)
{
    auto found = connections.find(connection);
    if (found == connections.end())
        return;
    if (found->ticket.isEmpty()) {
        const QByteArray id = line.mid(claimWord.size());
        if (!line.startsWith(claimWord) || !MoveClaim::isTicketId(id)) {
            // Said before the drop, as nothing can be sent on a closed connection. The entry is
            // not used after the drop, which may remove it.
            found->say(no(QStringLiteral("that is not a claim")));
            drop(connection);
            return;
        }
        found->ticket = id;
        answer(connection);
        return;
    }
    // Only the connection that got "yours" may decide. After "taken" it holds nothing, so its
    // later end changes no ticket.
    if (found->holding && (line == "taken" || line == "withdraw")) {
        release(connection, line == "taken");
        return;
    }
    // A withdrawn claim not answered yet (its drag still runs) is let go;
    // anything else after the claim is the end of it.
    drop(connection);
}

void MoveClaims::connectionEnded(quint64 connection)
{
    auto found = connections.find(connection);
    if (found == connections.end())
        return;
    // A taker lost before it said "taken" counts as having withdrawn, so the item does not stay
    // held. This comes before the removal, as release looks the connection up.
    if (found->holding)
        release(connection, false);
    connections.remove(connection);
}

void MoveClaims::expire(const QByteArray& id)
{
    waitOver(id);
}

// Settles a claim once. While the drag runs it returns without a word, and dragEnded calls it
// again. Refusals for a passing cause (taken by another, dragged again, busy) leave the ticket as
// it is, so a later claim may succeed; a deleted or changed item closes it for good.
void MoveClaims::answer(quint64 connection)
{
    auto found = connections.find(connection);
    if (found == connections.end())
        return;
    Connection& claim = *found;
    const std::shared_ptr<Ticket> ticket = tickets.value(claim.ticket);
    if (!ticket) {
        claim.answered = true;
        claim.say(no(QStringLiteral("no drag of this program has that ticket")));
        return;
    }
    // Answered once its drag has ended.
    if (ticket->state == State::dragging)
        return;
    claim.answered = true;
    // Set for refused claims too: waitOver then knows that the other program does claim, and does
    // not warn.
    ticket->claimed = true;
    QObject* item = ticket->item.data();
    if (ticket->state == State::closed) {
        claim.say(no(QString::fromUtf8(ticket->closedWhy)));
        return;
    }
    if (ticket->state == State::held || (item && beingTaken(item))) {
        claim.say(no(QStringLiteral("another program is taking it")));
        return;
    }
    if (!item) {
        close(*ticket, "it was moved, replaced or deleted there since the drag");
        claim.say(no(QString::fromUtf8(ticket->closedWhy)));
        return;
    }
    if (isBeingDragged(item)) {
        claim.say(no(QStringLiteral("it is being dragged there")));
        return;
    }
    if (const QString busy = items.busy(item); !busy.isEmpty()) {
        claim.say(no(busy));
        return;
    }
    // The text is exported anew and its digest compared. The ticket stays closed even if the item
    // is changed back later.
    if (items.state(item) != ticket->stateAtStart) {
        close(*ticket, "it changed there since the drag");
        claim.say(no(QString::fromUtf8(ticket->closedWhy)));
        return;
    }
    // Both marks are set before the answer goes out, so if sending ends the connection,
    // connectionEnded finds the hold and lets it go.
    ticket->state = State::held;
    claim.holding = true;
    claim.say(QByteArrayLiteral("yours"));
}

void MoveClaims::close(Ticket& ticket, const QByteArray& why)
{
    ticket.state = State::closed;
    ticket.closedWhy = why;
    ticket.wait.reset();
}

void MoveClaims::release(quint64 connection, bool taken)
{
    auto found = connections.find(connection);
    if (found == connections.end() || !found->holding)
        return;
    found->holding = false;
    const std::shared_ptr<Ticket> ticket = tickets.value(found->ticket);
    if (!ticket || ticket->state != State::held)
        return;
    if (taken) {
        close(*ticket, "it was claimed already");
        if (ticket->item) {
            givenAway.removeAll(nullptr);
            // Noted before the removal, which may be queued: until the item is gone, beingTaken
            // still reports it although its ticket is closed.
            givenAway.append(ticket->item);
            items.remove(ticket->item.data());
        }
        return;
    }
    // Let go by the taker: the ticket takes claims again while its wait
    // lasts.
    if (ticket->wait && ticket->wait->isActive())
        ticket->state = State::open;
    else
        close(*ticket, "it was not claimed in time");
}

void MoveClaims::waitOver(const QByteArray& id)
{
    const std::shared_ptr<Ticket> ticket = tickets.value(id);
    if (!ticket)
        return;
    // Stopped even when the ticket is held: release then finds no running wait, and a withdrawal
    // closes the ticket instead of opening it again.
    if (ticket->wait)
        ticket->wait->stop();
    if (ticket->state != State::open)
        return;
    close(*ticket, "it was not claimed in time");
    // Qt said the other program took the drop as a move, and that program
    // never claimed it: it is not a workbench, or not one that gives items
    // back, and may hold a copy.
    if (ticket->qtSaidMove && !ticket->claimed && ticket->item)
        qCWarning(editRefusals).noquote()
            << QStringLiteral("%1 stays in this window: the program it was dropped on took it as a move "
                              "without claiming it, and may hold a copy")
                   .arg(items.name(ticket->item.data()));
}

// Removes the oldest closed tickets and steps over the others, so more than 256 can remain. With
// 257 tickets, the oldest open and the next closed, the next one goes and the oldest stays.
void MoveClaims::forgetOldTickets()
{
    if (static_cast<int>(order.size()) <= keptTickets)
        return;
    for (auto id = order.begin(); id != order.end() && static_cast<int>(order.size()) > keptTickets;) {
        const std::shared_ptr<Ticket> ticket = tickets.value(*id);
        if (ticket && ticket->state != State::closed) {
            ++id;
            continue;
        }
        tickets.remove(*id);
        id = order.erase(id);
    }
}

void MoveClaims::drop(quint64 connection)
{
    const QPointer<QLocalSocket> socket = sockets.value(connection);
    if (socket) {
        // Its end comes back through disconnected().
        socket->disconnectFromServer();
        return;
    }
    connectionEnded(connection);
}

void MoveClaims::onNewConnection()
{
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        if (connections.size() >= maximumConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const quint64 id = nextConnection++;
        sockets.insert(id, socket);
        connectionOpened(id, [socket](const QByteArray& line) {
            socket->write(line + '\n');
            socket->flush();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, id, socket] {
            // A line may have maximumLine bytes and its line end. When more than that wait without
            // a line end, the piece read has none and the connection is dropped, so a sender
            // cannot have bytes pile up here.
            while (socket->canReadLine() || socket->bytesAvailable() > maximumLine) {
                const QByteArray line = socket->readLine(maximumLine + 1);
                if (!line.endsWith('\n')) {
                    drop(id);
                    return;
                }
                lineCame(id, line.chopped(1));
                // The line may have ended the connection; what else was sent on it is then left
                // unread.
                if (!connections.contains(id))
                    return;
            }
        });
        // connectionEnded removes the function that writes to the socket before the socket goes.
        // The deletion is put off because this runs inside the socket's own signal.
        connect(socket, &QLocalSocket::disconnected, this, [this, id, socket] {
            sockets.remove(id);
            connectionEnded(id);
            socket->deleteLater();
        });
    }
}
