#ifndef MOVECLAIMS_H
#define MOVECLAIMS_H

#include "qvkavrio_export.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <Qt>

#include <deque>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QTimer;

// The tickets of this program's item drags, and the answers to the claims
// other programs make on them. An item dragged out of this window leaves it
// only when the program that took the drop claims the drag's ticket and,
// told "yours", says it has taken the item: the drag protocol of the window
// system tells nothing reliable of what the other program did with a drop.
//
// A claim travels over a local socket that the drag's payload names
// (ClaimTicket). On it, one claim a connection, lines of text:
//   taker:  "claim <ticket>"
//   here:   "yours" | "no <why>"
//   taker:  "taken" | "withdraw"     (after "yours" only)
// The item is held for the taker between "yours" and its last word: moves,
// replaces and other claims of it are refused meanwhile. "taken" removes
// it; "withdraw" or a connection that ends first keep it.
//
// A ticket takes claims from the drag's release outside this program until
// AnswerWait is over; every claim is answered once, at any time while the
// program runs, also during another drag. A drag that Qt reported as a move
// but whose ticket nobody claimed ends with one line: the other program may
// hold a copy.
//
// GUI thread only.
class QVKAVRIO_EXPORT MoveClaims : public QObject
{
    Q_OBJECT

public:
    // How a drag of a ticketed item ended.
    struct DragEnd
    {
        // A widget of this program took the drop.
        bool droppedHere = false;
        // The drag ended by its button's release (not by Escape).
        bool released = false;
        // The keys held at the release asked for a move.
        bool askedForMove = false;
        // What Qt's drag reported.
        Qt::DropAction qtAction = Qt::IgnoreAction;
    };

    // What the claims need to know of an item and do with it; the program's
    // own items answer through Plugin_GuiItem_Widget (see defaultItems()).
    struct Items
    {
        // The item's name in lines.
        std::function<QString(const QObject*)> name;
        // The line refusing a move of it, empty when it may move.
        std::function<QString(const QObject*)> busy;
        // What the item is now, to tell whether it changed since its drag.
        std::function<QByteArray(const QObject*)> state;
        // Whether `inner` is `outer` or lies within it.
        std::function<bool(const QObject* outer, const QObject* inner)> within;
        // Removes it: another program has taken it.
        std::function<void(QObject*)> remove;
    };
    static Items defaultItems();

    // The program's claims; its server listens from the first ticket on.
    static MoveClaims& instance();

    // Free-standing, for tests: answers through the connection-independent
    // calls below, and listens only when listen() is called.
    explicit MoveClaims(Items items, QObject* parent = nullptr);
    ~MoveClaims() override;

    // Starts listening; false (with a line, once) where the system gives no
    // local socket.
    bool listen();
    // The full name of the socket the tickets name; empty when not listening.
    QString serverName() const;

    // A drag of `item` starts: its ticket (32 hexadecimal digits), empty
    // when claims can not be answered (no socket could listen). The drag
    // runs until dragEnded(); claims of it that come meanwhile wait for
    // its end.
    QByteArray open(QObject* item);
    void dragEnded(const QByteArray& ticket, const DragEnd& end);

    // The item, one above it or one within it that is held for a program
    // that was told "yours" (its move there is not over yet), or taken by
    // one and about to go; null when none is.
    const QObject* beingTaken(const QObject* item) const;
    // Whether a drag of this item, one above it or one within it runs.
    bool isBeingDragged(const QObject* item) const;

    // The connection-independent side of the protocol: a connection is a
    // number and its words; `say` sends a line back ("yours", "no <why>").
    using Say = std::function<void(const QByteArray& line)>;
    void connectionOpened(quint64 connection, Say say);
    void lineCame(quint64 connection, const QByteArray& line);
    void connectionEnded(quint64 connection);

    // The ticket's wait is over now, as if AnswerWait had passed (tests).
    void expire(const QByteArray& ticket);

    // The longest line either side sends; longer lines end the connection.
    static constexpr int maximumLine = 1024;

private:
    enum class State
    {
        dragging,
        open,
        held,
        closed
    };
    struct Ticket
    {
        QPointer<QObject> item;
        QByteArray stateAtStart;
        State state = State::dragging;
        QByteArray closedWhy;
        bool qtSaidMove = false;
        bool claimed = false;
        std::unique_ptr<QTimer> wait;
    };
    struct Connection
    {
        Say say;
        QByteArray ticket;
        bool answered = false;
        bool holding = false;
    };

    void answer(quint64 connection);
    void close(Ticket& ticket, const QByteArray& why);
    void release(quint64 connection, bool taken);
    void waitOver(const QByteArray& ticket);
    void forgetOldTickets();
    void drop(quint64 connection);
    void onNewConnection();

    Items items;
    std::unique_ptr<QLocalServer> server;
    bool listenFailed = false;
    QHash<QByteArray, std::shared_ptr<Ticket>> tickets;
    // Tickets oldest first, so that the closed ones are forgotten in order.
    std::deque<QByteArray> order;
    QHash<quint64, Connection> connections;
    // Items another program has taken, until they are gone here: their
    // removal may wait for the event loop.
    QList<QPointer<QObject>> givenAway;
    QHash<quint64, QPointer<QLocalSocket>> sockets;
    quint64 nextConnection = 1;
};

#endif // MOVECLAIMS_H
