#ifndef MOVECLAIM_H
#define MOVECLAIM_H

#include "qvkavrio_export.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QLocalSocket;

// The claim a program makes on an item of another program's drag that it
// takes as a move (see MoveClaims for the other side): asked before the
// item is added, then confirmed once it stands here, or withdrawn. The
// waits block without running the event loop, so nothing that the drop
// holds can go meanwhile, and are bounded: a program that does not answer
// in time keeps its item, and this one adds a copy.
//
// GUI thread only.
class QVKAVRIO_EXPORT MoveClaim
{
public:
    // The claim's address as a drag carries it, under "application/kavrio-claim".
    struct Ticket
    {
        QByteArray id;
        QString server;
        bool isNull() const { return id.isEmpty(); }
    };
    static const QString format;
    static QByteArray ticketBytes(const Ticket& ticket);
    // Null for bytes that are no ticket.
    static Ticket readTicket(const QByteArray& bytes);
    // A ticket's id: 32 lowercase hexadecimal digits.
    static bool isTicketId(const QByteArray& text);

    // How long a claim waits for its answer, in milliseconds.
    static constexpr int defaultWaitMs = 5000;
    static int waitMilliseconds();
    // Tests shorten it.
    static void setWaitMilliseconds(int milliseconds);

    enum class Answer
    {
        // The item is this program's once it is added.
        yours,
        // The other program keeps it: why() says why.
        no,
        // No answer came in time.
        silent,
        // The other program could not be reached.
        unreachable
    };

    explicit MoveClaim(const Ticket& ticket);
    // Withdraws a claim answered "yours" and not confirmed.
    ~MoveClaim();
    MoveClaim(const MoveClaim&) = delete;
    MoveClaim& operator=(const MoveClaim&) = delete;

    // Sends the claim and waits for its answer.
    Answer ask();
    // The other program's reason for "no", as it gave it (bounded, one
    // line of printable text).
    QString why() const { return reason; }
    // After "yours": the item stands here (taken) or could not be added.
    void confirm(bool taken);

    // The line of the taker that adds a copy instead, for an answer other
    // than "yours"; `name` names the item.
    QString copyLine(const QString& name, Answer answer) const;

private:
    Ticket ticket;
    std::unique_ptr<QLocalSocket> socket;
    QString reason;
    bool toConfirm = false;
};

#endif // MOVECLAIM_H
