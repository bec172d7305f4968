#ifndef PCOM_NETWORKSESSION_H
#define PCOM_NETWORKSESSION_H

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// The network session that the TCP and UDP kinds open before they use the
// network. Only platforms that report a session as required get one; on the
// desktop the start runs its continuation at once. Qt's bearer classes are
// deprecated in 5.15; this pair is the one place that names them.
class PCom_NetworkSession
{
public:
    PCom_NetworkSession() = default;
    // Disconnects a session that was made and leaves it to the event loop.
    ~PCom_NetworkSession();

    PCom_NetworkSession(const PCom_NetworkSession&) = delete;
    PCom_NetworkSession& operator=(const PCom_NetworkSession&) = delete;

    // When the platform needs a session: makes one on the default network
    // configuration (replacing a previous one), calls announce with
    // "%1: Opening network session" filled with kind, and calls opened once
    // the session opens; context ends that connection when it goes. Without
    // that need, calls opened at once.
    void start(QObject* context, const QString& kind, const std::function<void(const QString&)>& announce,
               const std::function<void()>& opened);

private:
    void release();

    // A QNetworkSession; held as a QObject so that the deprecated type stays
    // inside the source file.
    QPointer<QObject> session;
};

#endif // PCOM_NETWORKSESSION_H
