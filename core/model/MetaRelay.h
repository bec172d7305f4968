#ifndef METARELAY_H
#define METARELAY_H

#include "qvkavrio_export.h"

#include <Qt>

class QMetaObject;
class QObject;

// Connections named by SIGNAL() and SLOT() texts, as Qt's text connections
// take them, so that any receiver offering those members fits, but made by
// method index: the texts are parsed and the two methods checked against
// each other once per pair of classes, not again for every object wired. A
// member that is missing or does not fit is left to Qt's text connection,
// which refuses it in its own words.
class QVKAVRIO_EXPORT MetaRelay
{
public:
    // False when the connection was refused.
    static bool connect(QObject* sender, const char* signal, QObject* receiver, const char* member,
                        Qt::ConnectionType type);
    // Removes the connection if there is one, then connects directly: an
    // object wired again keeps one connection.
    static void reconnect(QObject* sender, const char* signal, QObject* receiver, const char* member);

private:
    // Method indexes; -1 when either class lacks its method or the two do
    // not fit together.
    struct Methods
    {
        int signal = -1;
        int member = -1;
    };
    static Methods methods(const QMetaObject* senderType, const char* signal, const QMetaObject* receiverType,
                           const char* member);
};

#endif // METARELAY_H
